/*
 * Checks how a signed-in account is joined to a profile on this device, first as plain rules fed
 * from tables, then through the registered commands against database files in a temporary home.
 * The fixture builds an app context without opening its store, so start() has to run before any
 * command that needs the root database. Tests then link and unlink accounts and compare the root
 * rows, the file behind the active profile connection and the captured log lines. The last ones
 * look at the moments around the commit, at commands running during switches and at a failed
 * reopen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "commands/identity_commands.hpp"
#include "commands/user_commands.hpp"
#include "database/connection.hpp"
#include "lib/app_context.hpp"
#include "lib/store_init.hpp"
#include "services/account_link.hpp"
#include "services/local_identity.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using nlohmann::json;
using zendaro::test::exec_ok;
using zendaro::test::rows_of;
namespace fs = std::filesystem;

namespace {

// Lower-case UUIDs, the only form link_auth_user accepts. The first eight characters differ, so
// the shortened ids in the log lines tell the two accounts apart.
const std::string kAccountA = "aaaaaaaa-1111-4111-8111-111111111111";
const std::string kAccountB = "bbbbbbbb-2222-4222-8222-222222222222";
// The error store().active() shows while no profile database is open, as happens in the middle of
// a link.
const std::string kNotInitialized = "Internal error: Active profile database not initialized";

// Keeps a null pointer (absent) apart from "" (present but empty), so the tables can hold both as
// plain literals.
std::optional<std::string> opt(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

// The order of the rules matters: a profile already linked to the account wins over everything
// else, then an active profile linked to any account leads to a new one, then a last account other
// than this one does too. Only what remains may claim the active profile.
TEST(AccountLinkRules, DecisionTableFirstMatchingRowWins) {
  // Just its presence varies between the rows; no expected action depends on the values inside.
  const std::optional<LinkedIdentity> found = LinkedIdentity{7, "p-other"};
  struct Case {
    bool existing;
    const char* active_auth;
    const char* last;
    LinkAction expected;
  } cases[] = {
      {true, "other-account", "third", LinkAction::ActivateExisting},
      {true, nullptr, nullptr, LinkAction::ActivateExisting},
      {false, "other-account", nullptr, LinkAction::CreateNewProfile},
      {false, "other-account", "acct", LinkAction::CreateNewProfile},
      {false, nullptr, nullptr, LinkAction::LinkActiveProfile},
      {false, " \t", "", LinkAction::LinkActiveProfile},
      {false, nullptr, "  ", LinkAction::LinkActiveProfile},
      {false, nullptr, "acct", LinkAction::LinkActiveProfile},
      {false, "", " acct\n", LinkAction::LinkActiveProfile},
      {false, nullptr, "someone-else", LinkAction::CreateNewProfile},
      // Ids compare byte for byte after trimming.
      {false, nullptr, "ACCT", LinkAction::CreateNewProfile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.existing << " " << (c.active_auth ? c.active_auth : "<none>") << " "
                                    << (c.last ? c.last : "<none>"));
    // The incoming id has spaces around it, so the rows that hold "acct" match only if it is
    // trimmed as well. A blank active or last id counts as none.
    EXPECT_EQ(decide_link_action(c.existing ? found : std::nullopt, opt(c.active_auth), opt(c.last), " acct "),
              c.expected);
  }
  // These names are part of the "[AUTH_LINK] action=" log lines that later tests search for.
  EXPECT_EQ(link_action_name(LinkAction::ActivateExisting), "ActivateExisting");
  EXPECT_EQ(link_action_name(LinkAction::LinkActiveProfile), "LinkActiveProfile");
  EXPECT_EQ(link_action_name(LinkAction::CreateNewProfile), "CreateNewProfile");
}

// Trimming covers Unicode spaces too: the second row has a no-break space before the address and
// an ideographic space after it. Its literal is split because a hex escape takes in every hex
// digit that follows, so the A would otherwise become part of the escape.
TEST(AccountLinkRules, EmailIsTrimmedAndLowerCasedBeyondAscii) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"  Jane.DOE@Example.COM \n", "jane.doe@example.com"},
      {"\xC2\xA0" "A@B.C" "\xE3\x80\x80", "a@b.c"},
      {"\xC3\x89LODIE@EXAMPLE.COM", "\xC3\xA9lodie@example.com"},
      {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D@x.ru", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD@x.ru"},
      // Dotted capital I keeps its dot as a combining mark.
      {"\xC4\xB0Z@x.tr", "i\xCC\x87z@x.tr"},
      // Sigma is final at the end of a word, medial inside one.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3@x.gr", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82@x.gr"},
      {"\xCE\xA3\xCE\x91@x.gr", "\xCF\x83\xCE\xB1@x.gr"},
      {"   ", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "<absent>");
    EXPECT_EQ(normalize_link_email(opt(c.given)), opt(c.expected));
  }
}

// A placeholder or blank name gives way to the part of the address before the "@", itself trimmed.
// When that part is empty, as in "@x.com", the name is absent.
TEST(AccountLinkRules, DisplayNameDropsPlaceholdersAndFallsBackToTheEmailLocalPart) {
  const std::string e_acute = "\xC3\xA9";
  std::string seventy, sixty_four;
  // Each letter takes two bytes, so the input is 140 bytes and the expected result 128. A cap of
  // 64 bytes would leave only 32 letters and fail the row.
  for (int i = 0; i < 70; ++i) seventy += e_acute;
  for (int i = 0; i < 64; ++i) sixty_four += e_acute;
  // Shows that a name taken from the address is capped as well: 80 letters become 64.
  const std::string long_local = std::string(80, 'x') + "@example.com";
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> expected;
  } cases[] = {
      {"  Jane Doe \t", "jane@x.com", "Jane Doe"},
      {" local USER ", "jane.doe@x.com", "jane.doe"},
      {"ZENDARO user", "bob@x.com", "bob"},
      {"Local User", std::nullopt, std::nullopt},
      {"   ", "  sam @x.com", "sam"},
      {std::nullopt, "nobody-at-all", "nobody-at-all"},
      {std::nullopt, "@x.com", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      // Not a placeholder: only the exact words in another ASCII case are.
      {"Local  User", std::nullopt, "Local  User"},
      // The cap counts characters, not bytes.
      {seventy, std::nullopt, sixty_four},
      {std::nullopt, long_local, std::string(64, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("<absent>") + " / " + c.email.value_or("<absent>"));
    EXPECT_EQ(normalize_link_display_name(c.name, c.email), c.expected);
  }
  // The fallback reads the normalised address.
  EXPECT_EQ(normalize_link_fields(" JANE@X.COM ", "Local User", std::nullopt).display_name, "jane");
}

// The scheme is tested after trimming, and an address that is too long is cut to 2048 characters,
// not refused.
TEST(AccountLinkRules, AvatarKeptOnlyForSecureUrlsUpTo2048Characters) {
  // The prefix is 24 characters long, so the filler brings the whole to exactly 3000, which the
  // next assertion confirms.
  const std::string long_url = "https://cdn.example.com/" + std::string(3000 - 24, 'a');
  ASSERT_EQ(long_url.size(), 3000u);
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> expected;
  } cases[] = {
      {"https://cdn.example.com/a.png", "https://cdn.example.com/a.png"},
      {"  https://cdn.example.com/a.png\n", "https://cdn.example.com/a.png"},
      {"http://cdn.example.com/a.png", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"https:/", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
      {long_url, long_url.substr(0, 2048)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.value_or("<absent>").substr(0, 40));
    EXPECT_EQ(normalize_link_avatar_url(c.given), c.expected);
  }
}

namespace {

// Member order matters: the temporary home, the executor and the clock are constructed before the
// app context that is built with them, and destroyed after it. The initial context has its
// commands registered but its store is not open yet.
struct AccountLinkTest : ::testing::Test {
  zendaro::test::TempHome home;
  ManualExecutor main_thread;
  ManualClock clock;
  std::unique_ptr<AppContext> app = new_app();

  // A new process: its own app context and store.
  std::unique_ptr<AppContext> new_app() {
    auto made = std::make_unique<AppContext>(main_thread, clock, 2, 2);
    EXPECT_TRUE(register_identity_commands(made->registry()));
    EXPECT_TRUE(register_user_commands(made->registry()));
    return made;
  }
  db::ProfileStore& store() { return app->profiles(); }

  // Records the owner before any account is linked, which is the local profile's own id. Tests
  // need it later, because owner() answers with the account id once a link is made. A failed
  // assertion here returns from this helper only, not from the test.
  void start() {
    auto started = open_local_store(store(), clock);
    ASSERT_TRUE(started.has_value()) << started.error().display();
    local_profile = owner();
  }

  // Turns the callback answer into a return value by blocking on a future. The callback refers to
  // the local promise, so this function must not return before the answer has come.
  Outcome call(std::string_view name, const json& args = json::object()) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    EXPECT_TRUE(app->registry().invoke(name, args, CommandContext{"main", app.get()},
                                      [&answer](Outcome o) { answer.set_value(std::move(o)); }));
    return future.get();
  }

  // The account id is written last and so replaces any authUserId in `extra`.
  Outcome link(const std::string& account, const json& extra = json::object()) {
    json args = extra;
    args["authUserId"] = account;
    return call("link_auth_user", args);
  }

  // Answers the account id while the active profile is linked and the profile id otherwise. On
  // failure it records the error and returns an empty string, so the test carries on.
  std::string owner() {
    auto answer = call("get_canonical_user_id");
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer ? answer->get<std::string>() : "";
  }

  // Runs `work` with the root connection locked and lets go of the lock when it returns. If the
  // root is not open, `work` is skipped and the test is marked as failed.
  template <class F>
  void on_root(F&& work) {
    auto root = store().root();
    ASSERT_TRUE(root.has_value());
    auto locked = (*root)->lock();
    ASSERT_TRUE(locked.has_value());
    work(**locked);
  }
  void root_exec(const std::string& sql) {
    on_root([&](db::SqliteConnection& root) { exec_ok(root, sql); });
  }
  // Each row comes back as one string with its columns joined by "|" and an SQL null written as
  // NULL. The result is also empty when the root could not be locked.
  std::vector<std::string> root_rows(const std::string& sql) {
    std::vector<std::string> rows;
    on_root([&](db::SqliteConnection& root) { rows = rows_of(root, sql); });
    return rows;
  }
  // The root database as text, for showing that a refused command changed nothing.
  std::string root_dump() {
    std::string text;
    on_root([&](db::SqliteConnection& root) { text = zendaro::test::dump(root); });
    return text;
  }

  // The same for the active profile's connection. It fails the test when no profile is open, so it
  // cannot be used in the middle of a switch.
  template <class F>
  void on_active(F&& work) {
    auto active = store().active();
    ASSERT_TRUE(active.has_value()) << active.error().display();
    auto locked = (*active)->lock();
    ASSERT_TRUE(locked.has_value());
    work(**locked);
  }
  // The file the shared profile connection has open.
  std::string active_file() {
    std::string file;
    on_active([&](db::SqliteConnection& db) {
      // SQLite reports the path it opened for the main database, so this checks the real file and
      // not what the store believes is active.
      file = zendaro::test::text_of(db, "SELECT file FROM pragma_database_list WHERE name = 'main'").value_or("");
    });
    return file;
  }
  // Under whichever temporary home the test runs in now.
  fs::path profile_file(const std::string& key) const {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Zendaro" / "profiles" / key / "data.db";
  }

  // An entry with no end time, marked active and RUNNING: the state that blocks a switch to
  // another profile but not a repeated link of the same account.
  static std::string open_entry_sql(const std::string& id, const std::string& user) {
    return "INSERT INTO time_entries (id, user_id, start_time, is_active, status, created_at, updated_at) VALUES ('" +
           id + "', '" + user + "', '2024-05-01T09:00:00Z', 1, 'RUNNING', 'c', 'u')";
  }

  // Set by start(); empty before that.
  std::string local_profile;
};

}  // namespace

// The local profile keeps its id and takes on the account. The input is untidy on purpose: spaces
// around the id, address and name are trimmed, and the avatar is dropped for not being https,
// hence the NULL.
TEST_F(AccountLinkTest, FirstSignInClaimsTheLocalProfile) {
  start();
  log::Capture capture;
  ASSERT_EQ(link(" " + kAccountA + "\n", {{"email", "  Jane.Doe@Example.COM "}, {"displayName", " Jane "},
                                          {"avatarUrl", "http://insecure.example/a.png"}})
                .value(),
            json(nullptr));

  // Both account columns are filled. auth_user_id is the current link, while last_auth_user_id
  // stays behind after an unlink.
  EXPECT_EQ(root_rows("SELECT profile_id, auth_user_id, last_auth_user_id, is_active FROM canonical_identity"),
            std::vector<std::string>{local_profile + "|" + kAccountA + "|" + kAccountA + "|1"});
  EXPECT_EQ(root_rows("SELECT id, auth_user_id, email, display_name, avatar_url FROM user_profile"),
            std::vector<std::string>{local_profile + "|" + kAccountA + "|jane.doe@example.com|Jane|NULL"});
  // The cache was cleared and the account-keyed file is the active one.
  EXPECT_EQ(owner(), kAccountA);
  EXPECT_EQ(active_file(), profile_file(kAccountA).string());

  const std::string a8 = kAccountA.substr(0, 8), p8 = local_profile.substr(0, 8);
  for (const std::string& line :
       {"[AUTH_LINK] start auth=" + a8 + " email_present=true",
        "[AUTH_LINK] resolved active profile=" + p8 + " active_auth=none",
        std::string("[AUTH_LINK] action=LinkActiveProfile existing_profile=none"),
        "[AUTH_LINK] link_active_profile profile=" + p8,
        std::string("[AUTH_LINK] committing root identity changes"),
        std::string("[AUTH_LINK] reopening active profile database"), "[AUTH_LINK] complete auth=" + a8}) {
    // The newline is part of the search, so nothing may follow the expected text on its line.
    EXPECT_TRUE(capture.contains(line + "\n")) << line << "\n" << capture.out();
  }
  // The link's own lines cut account ids and never carry the address.
  std::istringstream lines(capture.out());
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("[AUTH_LINK]")) continue;
    EXPECT_EQ(line.find(kAccountA), std::string::npos) << line;
    EXPECT_EQ(line.find(local_profile), std::string::npos) << line;
    // Searching for "@" catches the address in its raw and its normalised form alike.
    EXPECT_EQ(line.find("@"), std::string::npos) << line;
  }
}

TEST_F(AccountLinkTest, SameAccountAgainReactivatesItsRowWithoutOverwritingAName) {
  start();
  ASSERT_TRUE(link(kAccountA, {{"displayName", "Jane"}}).has_value());
  // An open entry does not block: the profile stays the same.
  on_active([&](db::SqliteConnection& db) { exec_ok(db, open_entry_sql("t-open", kAccountA)); });
  // Spoils the stored value first, so the later check proves that the second link writes it and
  // does not merely leave it alone.
  root_exec("UPDATE canonical_identity SET last_auth_user_id = 'stale'");
  log::Capture capture;
  ASSERT_EQ(link(kAccountA, {{"displayName", "Someone Else"}, {"avatarUrl", "https://cdn.example/x.png"}}).value(),
            json(nullptr));
  EXPECT_TRUE(capture.contains("[AUTH_LINK] action=ActivateExisting existing_profile=" + local_profile.substr(0, 8)));
  EXPECT_TRUE(capture.contains("[AUTH_LINK] activate_existing target_profile=" + local_profile.substr(0, 8)));
  EXPECT_EQ(root_rows("SELECT last_auth_user_id, is_active FROM canonical_identity"),
            std::vector<std::string>{kAccountA + "|1"});
  // The name was already set and stays "Jane"; the avatar was empty and is filled in.
  EXPECT_EQ(root_rows("SELECT display_name, avatar_url FROM user_profile"),
            std::vector<std::string>{"Jane|https://cdn.example/x.png"});
}

TEST_F(AccountLinkTest, SecondAccountGetsAProfileOfItsOwn) {
  start();
  ASSERT_TRUE(link(kAccountA, {{"email", "jane@example.com"}}).has_value());
  // Kept to show that both profiles carry the same device id.
  const std::string device =
      root_rows("SELECT device_id FROM canonical_identity WHERE profile_id = '" + local_profile + "'").at(0);

  // The address already belongs to the linked profile: the new profile starts without one
  // instead of failing on the unique address.
  log::Capture capture;
  ASSERT_EQ(link(kAccountB, {{"email", " JANE@example.com"}}).value(), json(nullptr));
  EXPECT_TRUE(capture.contains("[AUTH_LINK] action=CreateNewProfile existing_profile=none"));
  EXPECT_TRUE(capture.contains("[AUTH_LINK] create_or_activate_new_profile"));
  EXPECT_TRUE(capture.contains("[AUTH_LINK] target_profile=" + kAccountB.substr(0, 8)));
  // The comparison inside the query yields 1 when the device ids match, which keeps the generated
  // id out of the expected rows. The new profile uses the account id as its profile id, and the
  // first row is no longer active.
  EXPECT_EQ(root_rows("SELECT profile_id, device_id = '" + device +
                      "', auth_user_id, last_auth_user_id, is_active FROM canonical_identity ORDER BY id"),
            (std::vector<std::string>{local_profile + "|1|" + kAccountA + "|" + kAccountA + "|0",
                                      kAccountB + "|1|" + kAccountB + "|" + kAccountB + "|1"}));
  // The address is left out as already taken, yet the name "jane" still comes from it. The other
  // columns are the starting values of a new profile.
  EXPECT_EQ(root_rows("SELECT auth_user_id, email, display_name, idle_threshold_minutes, onboarding_completed, "
                      "timezone, synced, sync_version FROM user_profile WHERE id = '" + kAccountB + "'"),
            std::vector<std::string>{kAccountB + "|NULL|jane|120|0|UTC|0|1"});
  EXPECT_EQ(owner(), kAccountB);
  EXPECT_EQ(active_file(), profile_file(kAccountB).string());

  // Without any name or address the profile gets the default name.
  const std::string account_c = "cccccccc-3333-4333-8333-333333333333";
  ASSERT_EQ(link(account_c).value(), json(nullptr));
  EXPECT_EQ(root_rows("SELECT display_name, email FROM user_profile WHERE id = '" + account_c + "'"),
            std::vector<std::string>{"Zendaro User|NULL"});

  // Back to the first account: its own profile comes back.
  ASSERT_EQ(link(kAccountA).value(), json(nullptr));
  // The list has one entry, so this also proves that no second row stayed active.
  EXPECT_EQ(root_rows("SELECT profile_id FROM canonical_identity WHERE is_active = 1"),
            std::vector<std::string>{local_profile});
  EXPECT_EQ(owner(), kAccountA);
}

TEST_F(AccountLinkTest, UnlinkedProfileWithTheSameAddressIsReused) {
  start();
  // The active profile has to be taken, or the second account would simply claim it and the search
  // by address would not run.
  ASSERT_TRUE(link(kAccountA).has_value());
  // Only p-old qualifies. p-older has a dot at the end and so is another address; p-linked has the
  // same address and a newer date but is given to another account by the next statement.
  root_exec(
      "INSERT INTO user_profile (id, display_name, email, work_schedule, timezone, created_at, updated_at) VALUES "
      "('p-old', 'Bob', 'Bob@Example.COM', '{}', 'UTC', 'c', '2024-01-01'), "
      "('p-older', 'Bob', 'bob@example.com.', '{}', 'UTC', 'c', '2023-01-01'), "
      "('p-linked', 'Bob', 'BOB@example.COM', '{}', 'UTC', 'c', '2025-01-01')");
  root_exec("UPDATE user_profile SET auth_user_id = 'someone' WHERE id = 'p-linked'");
  ASSERT_EQ(link(kAccountB, {{"email", "  BOB@example.com "}, {"displayName", "Robert"}}).value(), json(nullptr));
  // The insert above filled only user_profile, so the identity row for p-old comes from the link
  // itself.
  EXPECT_EQ(root_rows("SELECT profile_id, auth_user_id, last_auth_user_id, is_active FROM canonical_identity "
                      "WHERE profile_id = 'p-old'"),
            std::vector<std::string>{"p-old|" + kAccountB + "|" + kAccountB + "|1"});
  // The stored address takes the normalised form; the real name stays.
  EXPECT_EQ(root_rows("SELECT auth_user_id, email, display_name FROM user_profile WHERE id = 'p-old'"),
            std::vector<std::string>{kAccountB + "|bob@example.com|Bob"});
  // No extra profile was made under the account id.
  EXPECT_EQ(root_rows("SELECT COUNT(*) FROM user_profile WHERE id = '" + kAccountB + "'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(owner(), kAccountB);
}

TEST_F(AccountLinkTest, LinkUnlinkLinkBringsTheSameProfileBackWithItsData) {
  start();
  ASSERT_TRUE(link(kAccountA).has_value());
  on_active([&](db::SqliteConnection& db) {
    // Stored under the account id, in the account's own file. The entry is finished, so it does
    // not stand in the way of later switches.
    exec_ok(db, "INSERT INTO time_entries (id, user_id, start_time, end_time, is_active, status, created_at, "
                "updated_at) VALUES ('t-done', '" + kAccountA + "', 's', 'e', 0, 'FINALIZED', 'c', 'u')");
  });

  ASSERT_EQ(call("unlink_auth_user").value(), json(nullptr));
  // The link is cleared but the last account is remembered, and the profile stays active. That
  // memory decides below who may claim the profile again.
  EXPECT_EQ(root_rows("SELECT auth_user_id, last_auth_user_id, is_active FROM canonical_identity"),
            std::vector<std::string>{"NULL|" + kAccountA + "|1"});
  EXPECT_EQ(root_rows("SELECT auth_user_id FROM user_profile"), std::vector<std::string>{"NULL"});
  EXPECT_EQ(owner(), local_profile);
  EXPECT_EQ(active_file(), profile_file(local_profile).string());
  // Still true after unlinking, so the answer does not depend on a current link.
  EXPECT_EQ(call("device_has_linked_account").value(), json(true));

  log::Capture capture;
  ASSERT_EQ(link(kAccountA).value(), json(nullptr));
  // Not ActivateExisting: the unlink cleared auth_user_id, so no linked row is found, and the
  // matching last account lets the active profile be claimed again.
  EXPECT_TRUE(capture.contains("[AUTH_LINK] action=LinkActiveProfile")) << capture.out();
  EXPECT_EQ(owner(), kAccountA);
  on_active([&](db::SqliteConnection& db) {
    EXPECT_EQ(rows_of(db, "SELECT id, user_id FROM time_entries"), std::vector<std::string>{"t-done|" + kAccountA});
  });

  // Unlinked again, another account may not claim the profile.
  ASSERT_EQ(call("unlink_auth_user").value(), json(nullptr));
  ASSERT_EQ(link(kAccountB).value(), json(nullptr));
  EXPECT_EQ(root_rows("SELECT profile_id FROM canonical_identity WHERE is_active = 1"),
            std::vector<std::string>{kAccountB});
  // The first account's profile is left exactly as the unlink put it, still reserved for that
  // account.
  EXPECT_EQ(root_rows("SELECT auth_user_id, last_auth_user_id FROM canonical_identity WHERE profile_id = '" +
                      local_profile + "'"),
            std::vector<std::string>{"NULL|" + kAccountA});
}

TEST_F(AccountLinkTest, NamesTheUserSetOutliveRestartsAndLinkingStillCarriesTheAccount) {
  start();
  // Reads the copy in the active profile's own file, not the row in the root database, since a
  // name the user sets has to last there.
  const auto profile_row = [&] {
    std::vector<std::string> rows;
    on_active([&](db::SqliteConnection& db) {
      rows = rows_of(db, "SELECT display_name, email, avatar_url FROM user_profile");
    });
    return rows;
  };
  // A new process: its own store, opened as start-up does.
  const auto restart = [&] {
    // The new context is built first, then the assignment destroys the old one, and only after
    // that is the store opened. local_profile is left alone because the checks after the unlink
    // still need the first id.
    app = new_app();
    auto started = open_local_store(store(), clock);
    ASSERT_TRUE(started.has_value()) << started.error().display();
  };
  const auto set_own = [&](const std::string& name, const std::string& email) {
    // Sends the current owner id, so the same helper works both linked and unlinked. No avatar is
    // given, which is why it stays the same in the rows below.
    auto answer = call("update_user", {{"id", owner()}, {"request", {{"display_name", name}, {"email", email}}}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
  };
  const json account = {{"email", "jane@example.com"}, {"displayName", "Jane"},
                        {"avatarUrl", "https://cdn.example/jane.png"}};

  // The first sign-in replaces the placeholder name and fills the blanks with the account's.
  ASSERT_TRUE(link(kAccountA, account).has_value());
  EXPECT_EQ(profile_row(), std::vector<std::string>{"Jane|jane@example.com|https://cdn.example/jane.png"});

  set_own("MARKER-1", "me@example.com");
  restart();
  EXPECT_EQ(profile_row(), std::vector<std::string>{"MARKER-1|me@example.com|https://cdn.example/jane.png"});
  // A signed-in start links the same account again, which rewrites the root row.
  ASSERT_TRUE(link(kAccountA, account).has_value());
  // The account's details fill blanks only, so the name and address the user chose survive another
  // link.
  EXPECT_EQ(profile_row(), std::vector<std::string>{"MARKER-1|me@example.com|https://cdn.example/jane.png"});

  // Unlinked, the profile's own file opens again and takes the account's details it lacks.
  ASSERT_EQ(call("unlink_auth_user").value(), json(nullptr));
  EXPECT_EQ(active_file(), profile_file(local_profile).string());
  // MARKER-1 was written to the account's file, so this file shows the account's name instead.
  EXPECT_EQ(profile_row(), std::vector<std::string>{"Jane|jane@example.com|https://cdn.example/jane.png"});
  set_own("MARKER-2", "own@example.com");
  restart();
  EXPECT_EQ(owner(), local_profile);
  EXPECT_EQ(profile_row(), std::vector<std::string>{"MARKER-2|own@example.com|https://cdn.example/jane.png"});
}

TEST_F(AccountLinkTest, OpenEntryAnywhereBlocksASwitchAndChangesNothing) {
  struct Case {
    const char* where;
  } cases[] = {{"active file"}, {"profile id file"}, {"root"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Each round gets a home of its own. It must come before start(), so that the store is opened
    // inside it and the profile file paths point there.
    zendaro::test::TempHome fresh;
    start();
    ASSERT_TRUE(link(kAccountA).has_value());
    const std::string where = c.where;
    if (where == "active file") {
      on_active([&](db::SqliteConnection& db) { exec_ok(db, open_entry_sql("t1", kAccountA)); });
    } else if (where == "profile id file") {
      // The file kept under the profile id from before the link.
      auto file = zendaro::test::open_file(profile_file(local_profile));
      // This file dates from before the link, so its entry belongs to the profile id and not to
      // the account.
      exec_ok(file, open_entry_sql("t1", local_profile));
    } else {
      root_exec(open_entry_sql("t1", local_profile));
    }
    // Taken after the entry is planted, because in the "root" case the entry is itself part of the
    // dump.
    const std::string before = root_dump();
    auto handle_before = store().active();
    ASSERT_TRUE(handle_before.has_value());

    EXPECT_EQ(link(kAccountB).error(), "identity/switch-blocked-active-session");
    EXPECT_EQ(root_dump(), before);
    // The identity did not change, so the same connection is back in place.
    auto handle_after = store().active();
    ASSERT_TRUE(handle_after.has_value());
    // Compares the connection objects by address: opening the same file a second time would not
    // pass.
    EXPECT_EQ(handle_after->get(), handle_before->get());
    EXPECT_EQ(owner(), kAccountA);
    // The next round needs a store that has not been started. Replacing the context here also
    // destroys the old one while this round's folder still exists.
    app = new_app();
  }
}

// An upper-case id is refused, not lowered, and text that could form a path is refused too, which
// matters because the id names a folder under profiles. The last row has a valid id and so gets as
// far as the missing root database.
TEST_F(AccountLinkTest, BadAccountIdsFailBeforeAnythingIsRead) {
  // Not started: a bad id is refused before the missing root could be noticed.
  struct Case {
    json id;
    std::string expected;
  } cases[] = {
      {"", "auth_user_id is required"},
      {" \t\n", "auth_user_id is required"},
      {"local-user", "Validation error: auth_user_id must be a lower-case UUID"},
      {"../../escape", "Validation error: auth_user_id must be a lower-case UUID"},
      {"AAAAAAAA-1111-4111-8111-111111111111", "Validation error: auth_user_id must be a lower-case UUID"},
      {kAccountA + "/x", "Validation error: auth_user_id must be a lower-case UUID"},
      {kAccountA, "Internal error: Root database not initialized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.dump());
    EXPECT_EQ(call("link_auth_user", {{"authUserId", c.id}}).error(), c.expected);
  }
  // An absent argument is reported under its JSON name, unlike an empty one, which gets the "is
  // required" message.
  EXPECT_TRUE(call("link_auth_user", json::object())
                  .error()
                  .starts_with("invalid args `authUserId` for command `link_auth_user`"));
  EXPECT_EQ(call("unlink_auth_user").error(), "Internal error: Root database not initialized");
  // The refused calls must not have created the data folder either.
  EXPECT_FALSE(fs::exists(home.data_folder()));
}

TEST_F(AccountLinkTest, NoCommandPairsTheNewOwnerWithTheOldFile) {
  start();
  const std::string old_file = active_file();
  std::vector<std::string> seen;
  // Log lines are written on the linking thread at fixed points, so a sink can act as a command
  // running at exactly that moment.
  auto previous = log::set_sink([&](log::Stream, std::string_view line) {
    // The sink receives the line without its newline, so whole lines are compared.
    if (line == "[AUTH_LINK] committing root identity changes") {
      auto got = store().active();
      seen.push_back("before commit: " + (got ? std::string("connection") : got.error().display()));
    } else if (line == "[AUTH_LINK] reopening active profile database") {
      // A command arriving after the commit with an empty identity cache resolves the new owner.
      store().clear_identity_cache();
      // After the commit the new owner can already be resolved, but no connection may be handed
      // out until the new file is open.
      auto resolved = LocalIdentity::owner_id(store(), std::nullopt);
      auto got = store().active();
      seen.push_back("after commit: " + resolved.value_or("?") + " " +
                     (got ? std::string("connection") : got.error().display()));
    }
  });
  auto linked = link(kAccountA);
  // Restored before the assertion: the sink refers to locals of this test, and a failing ASSERT
  // would return with it still in place.
  log::set_sink(previous);
  ASSERT_TRUE(linked.has_value()) << linked.error();
  // At both moments a command gets an error instead of the old connection, so it cannot write
  // under the new owner into the old file.
  EXPECT_EQ(seen, (std::vector<std::string>{"before commit: " + kNotInitialized,
                                            "after commit: " + kAccountA + " " + kNotInitialized}));
  EXPECT_NE(active_file(), old_file);
  EXPECT_EQ(active_file(), profile_file(kAccountA).string());
}

// Two workers resolve the owner and query the active profile without pause while the main thread
// links and unlinks. The one error they may see is the closed database in the middle of a switch.
TEST_F(AccountLinkTest, CommandsKeepRunningWhileAccountsSwitch) {
  start();
  std::atomic<bool> done{false};
  std::atomic<int> ran{0};
  // Guards `unexpected`, which both workers append to.
  std::mutex unexpected_mutex;
  std::vector<std::string> unexpected;
  auto worker = [&] {
    while (!done) {
      auto owner_id = LocalIdentity::owner_id(store(), std::nullopt);
      // Resolving the owner has to succeed at every moment, even during a switch, so any failure
      // here is recorded.
      if (!owner_id) {
        std::lock_guard lock(unexpected_mutex);
        unexpected.push_back(owner_id.error().display());
        continue;
      }
      auto handle = store().active();
      if (!handle) {
        if (handle.error().display() != kNotInitialized) {
          std::lock_guard lock(unexpected_mutex);
          unexpected.push_back(handle.error().display());
        }
        continue;
      }
      // The profile may be switched between getting the handle and locking it, so a failed lock or
      // query is neither counted nor reported.
      auto locked = (*handle)->lock();
      if (locked && (*locked)->query_int("SELECT COUNT(*) FROM time_entries")) ++ran;
    }
  };
  std::thread first(worker), second(worker);
  // The accounts alternate and each round ends unlinked, so every round after the first links a
  // different account from the one before.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(link(i % 2 == 0 ? kAccountA : kAccountB).has_value());
    EXPECT_TRUE(call("unlink_auth_user").has_value());
  }
  // Must be set before the joins, as the workers loop until they see it.
  done = true;
  first.join();
  second.join();
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  // Without this the test would also pass if no worker had ever reached a query.
  EXPECT_GT(ran.load(), 0);
  // The last round ends with an unlink, so the owner is the active profile's own id.
  EXPECT_EQ(owner(), root_rows("SELECT profile_id FROM canonical_identity WHERE is_active = 1").at(0));
}

TEST_F(AccountLinkTest, FailedReopenKeepsTheCommittedLinkUntilALaterReopen) {
  start();
  ASSERT_TRUE(link(kAccountA).has_value());
  // A plain file where the account's folder belongs makes its database impossible to open.
  const fs::path blocker = profile_file(kAccountB).parent_path();
  { std::ofstream(blocker.string()) << "not a folder"; }
  // The failure comes while the file is reopened, after the root changes are committed, so the
  // switch is not rolled back.
  auto failed = link(kAccountB);
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(failed.error().empty());
  EXPECT_EQ(root_rows("SELECT profile_id FROM canonical_identity WHERE is_active = 1"),
            std::vector<std::string>{kAccountB});
  // The first account's connection is not put back either, since it no longer belongs to the
  // active profile.
  EXPECT_EQ(store().active().error().display(), kNotInitialized);

  fs::remove(blocker);
  // The account is already linked in the root, so the same call now only has to open the file that
  // failed before.
  ASSERT_EQ(link(kAccountB).value(), json(nullptr));
  EXPECT_EQ(active_file(), profile_file(kAccountB).string());
}
