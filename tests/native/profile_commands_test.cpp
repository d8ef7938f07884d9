/*
 * Runs the user, data management and storage commands end to end: JSON arguments go into the
 * registry's dispatch, and the answer or the exact error text comes back. Most tests share a
 * fixture that publishes a fresh profile database as the active one and caches its owner as the
 * identity, against which requested user ids are checked. One test goes through the Bridge
 * instead, to see the raw reply text, and the last opens the store through open_local_store rather
 * than publishing a database by hand. Several tests depend on the order of their calls, since
 * later steps read what earlier ones changed or created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "commands/data_management_commands.hpp"
#include "commands/storage_commands.hpp"
#include "commands/user_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "lib/store_init.hpp"
#include "profile_store_support.hpp"
#include "registry/registry.hpp"
#include "repositories/user_repository.hpp"
#include "services/local_identity.hpp"
#include "util/clock.hpp"
#include "util/task_pool.hpp"

using namespace zendaro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The profile commands against one migrated profile database whose product user id is the
// profile made here; the exports folder lives in the test's temporary home.
class ProfileCommandsTest : public ::testing::Test {
 protected:
  // The setup checks use EXPECT because a fatal ASSERT returns from the function, which a
  // constructor does not allow; a failed setup is therefore reported and the test body still runs.
  ProfileCommandsTest()
      : main_thread(),
        app(main_thread, clock, 2, 2),
        owner(store.add_profile("Ada", "ada@example.com")),
        exports(store.home().data_folder() / "profiles" / owner.id / "exports") {
    // The app's store with this database active and the profile as its identity.
    EXPECT_TRUE(app.profiles().publish_active(store.handle()));
    // The identity must carry the owner's id: commands given another id answer with the mismatch
    // error, and "local-user" resolves to this one.
    app.profiles().cache_identity({owner.id, "device", std::nullopt});
    EXPECT_TRUE(register_user_commands(app.registry()));
    EXPECT_TRUE(register_data_management_commands(app.registry()));
    EXPECT_TRUE(register_storage_commands(app.registry()));
  }

  // Turns the callback answer into a plain return value. Blocking on the future keeps `answer`
  // alive while the callback refers to it. There is no timeout, so a command that never answers
  // hangs the test.
  Outcome call(std::string_view name, const json& args) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch(name, args, CommandContext{"main", &app},
                            [&answer](Outcome outcome) { answer.set_value(std::move(outcome)); });
    return future.get();
  }
  // An unexpected success is reported here and returned as an empty string, so the caller never
  // reads an error that is not there.
  std::string error_of(std::string_view name, const json& args) {
    const Outcome outcome = call(name, args);
    EXPECT_FALSE(outcome) << name << " " << args << " answered " << (outcome ? outcome->dump() : "");
    return outcome ? "" : outcome.error();
  }
  // Failure gives a null value after reporting the error. Converting to json sorts object keys, so
  // field order cannot be checked through this helper.
  json value_of(std::string_view name, const json& args) {
    const Outcome outcome = call(name, args);
    EXPECT_TRUE(outcome) << name << " " << args << ": " << (outcome ? "" : outcome.error());
    return outcome ? json(*outcome) : json();
  }

  // Members are built in this order and destroyed in reverse: app takes the executor and clock,
  // owner is added to the store, and exports needs both the store and the owner's id. Moving one
  // can make the constructor use a member that is not built yet.
  test::ProfileDb store;
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app;
  UserProfile owner;
  fs::path exports;
};

}  // namespace

// The steps build on one record, so their order matters. Both "local-user" and an empty id stand
// for the active owner.
TEST_F(ProfileCommandsTest, ProfileCommandsReadAndChangeTheOwnersRecord) {
  const json read = value_of("get_user", {{"id", "local-user"}});
  // Counts the fields of the whole record, so adding or removing a field has to change this
  // number.
  EXPECT_EQ(read.size(), 75u);
  EXPECT_EQ(read["id"], owner.id);

  const json current = value_of("get_current_user", json::object());
  EXPECT_EQ(current["display_name"], "Ada");

  const json updated = value_of("update_user", {{"id", ""}, {"request", {{"theme", "dark"}, {"daily_goal_hours", 6}}}});
  EXPECT_EQ(updated["theme"], "dark");
  // JSON numbers compare by value, so 6 would equal 6.0 here; the kept decimal is checked on the
  // reply text in the next test.
  EXPECT_EQ(updated["daily_goal_hours"], 6.0);
  EXPECT_EQ(updated["sync_version"], 2);

  const json done = value_of("complete_onboarding", {{"id", owner.id}, {"step", "your-time"}});
  EXPECT_EQ(done["onboarding_completed"], true);
  // Still dark from the earlier update, which shows that finishing onboarding leaves other fields
  // alone.
  EXPECT_EQ(done["theme"], "dark");
  EXPECT_EQ(value_of("update_onboarding_step", {{"id", owner.id}, {"step", "welcome"}})["onboarding_step"], "welcome");

  // The count is taken first instead of assumed, so the check is just that creating a user adds
  // one row.
  const std::size_t listed = value_of("get_all_users", json::object()).size();
  const json made = value_of("create_user", {{"request", {{"display_name", "Bo"}, {"timezone", "UTC"}}}});
  EXPECT_NE(made["id"], owner.id);
  EXPECT_EQ(value_of("get_all_users", json::object()).size(), listed + 1);

  // Deleting comes last because it removes the row the identity points to. The identity stays
  // cached, so the next call still resolves the id and fails on the missing row.
  EXPECT_EQ(value_of("delete_user", {{"id", owner.id}}), json(nullptr));
  EXPECT_EQ(error_of("get_current_user", json::object()), "Not found: User with id " + owner.id + " not found");
}

// The page gets the record exactly as its writer lays it out: keys in field order, 8.0 kept.
TEST_F(ProfileCommandsTest, ReplyCarriesTheRecordInFieldOrder) {
  Bridge bridge(app);
  std::promise<std::string> sent;
  bridge.handle("main", R"({"kind":"invoke","id":7,"cmd":"get_user","args":{"id":"local-user"}})",
                [&sent](std::string text) { sent.set_value(std::move(text)); });
  const std::string reply = sent.get_future().get();
  // The expected text is built from the stored row with the record's own writer, so a new field
  // needs no change here.
  auto stored = store.with([&](db::SqliteConnection& c) { return user_repository::find_by_id(c, owner.id); });
  ASSERT_TRUE(stored.has_value());
  auto record = profile_text(*stored);
  ASSERT_TRUE(record.has_value());
  // Compares raw text: parsing the reply first would lose the key order this test is about.
  EXPECT_EQ(reply, R"({"kind":"reply","id":7,"ok":true,"value":)" + *record + "}");
  // The comparison above would still pass if the writer itself dropped the decimal, so it is
  // checked separately.
  EXPECT_NE(reply.find(R"("daily_goal_hours":8.0)"), std::string::npos);
}

TEST_F(ProfileCommandsTest, ProfileCommandErrors) {
  // The rows also fix which error wins. A foreign id together with an empty display name reports
  // the id, so identity is checked before values. Names of white space count as empty, and a daily
  // goal of exactly 0 is refused, so the lower bound is exclusive.
  struct Case {
    const char* command;
    json args;
    std::string error;
  } cases[] = {
      {"get_user", json::object(),
       "invalid args `id` for command `get_user`: command get_user missing required key id"},
      {"get_user",
       {{"id", "someone-else"}},
       "Validation error: Requested user_id does not match the active product identity"},
      {"update_user",
       {{"id", "someone-else"}, {"request", {{"display_name", ""}}}},
       "Validation error: Requested user_id does not match the active product identity"},
      {"update_user",
       {{"id", owner.id}, {"request", {{"idle_threshold_minutes", 30.5}}}},
       "invalid args `request` for command `update_user`: invalid type: floating point `30.5`, expected i32"},
      {"update_user",
       {{"id", owner.id}, {"request", {{"timezone", "CET"}, {"display_name", " "}}}},
       "Validation error: Display name cannot be empty"},
      {"create_user",
       {{"request", {{"display_name", "Bo"}, {"timezone", "UTC"}, {"daily_goal_hours", 0}}}},
       "Validation error: Daily goal must be between 0 and 24 hours"},
      {"create_user",
       {{"request", {{"display_name", "Bo"}}}},
       "invalid args `request` for command `create_user`: missing field `timezone`"},
      {"complete_onboarding",
       {{"id", owner.id}},
       "invalid args `step` for command `complete_onboarding`: command complete_onboarding missing required key step"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command << " " << c.args;
}

TEST_F(ProfileCommandsTest, ExportChecksComeInOrderBeforeAnyFolderIsMade) {
  // The first row is wrong in path, format and table at once, and each following row mends the
  // fault reported before it. That pins the order: path present, then format, then user id.
  struct Case {
    json args;
    std::string error;
  } cases[] = {
      {{{"table", "nope"}, {"format", "xml"}, {"filePath", "   "}}, "Export path is required."},
      {{{"table", "nope"}, {"format", "xml"}, {"filePath", "../x.csv"}}, "Unsupported export format."},
      {{{"table", "nope"}, {"format", "csv"}, {"filePath", "/tmp/x.csv"}, {"userId", "someone-else"}},
       "Validation error: Requested user_id does not match the active product identity"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of("export_table_local", c.args), c.error) << c.args;
  // Must run before the next group, whose calls get far enough to create the folder.
  EXPECT_FALSE(fs::exists(exports));

  // The unknown table in the first two rows shows that the path and its extension are checked
  // before the table name. In "a/../../x.csv" the first ".." cancels "a" and the second climbs out
  // of the folder. Table names are case-sensitive, unlike formats.
  struct Later {
    json args;
    std::string error;
  } later[] = {
      {{{"table", "nope"}, {"format", "csv"}, {"filePath", "a/../../x.csv"}},
       "Relative export paths must stay inside the profile exports folder."},
      {{{"table", "nope"}, {"format", "csv"}, {"filePath", "x.txt"}},
       "Exports must be written as .csv or .json files."},
      {{{"table", "Time_entries"}, {"format", "csv"}, {"filePath", "x.csv"}}, "Unsupported export table."},
      {{{"table", "time_entries"}, {"format", "csv"}},
       "invalid args `filePath` for command `export_table_local`: command export_table_local missing required key "
       "filePath"},
  };
  for (const auto& c : later) EXPECT_EQ(error_of("export_table_local", c.args), c.error) << c.args;

  // A symlink inside the exports folder cannot carry a relative export out of it.
  const fs::path outside = store.home().root() / "outside";
  fs::create_directories(outside);
  // The exports folder is not created here: the refused calls above left it behind, and without it
  // making the link would throw.
  fs::create_directory_symlink(outside, exports / "shared");
  // This path has no "..", so looking at its text alone would accept it; the link has to be
  // resolved to notice that it leads outside.
  EXPECT_EQ(
      error_of("export_table_local", {{"table", "time_entries"}, {"format", "csv"}, {"filePath", "shared/x.csv"}}),
      "Relative export paths must stay inside the profile exports folder.");
  EXPECT_TRUE(fs::is_empty(outside));
}

// A null user id counts as absent, the format is matched without regard to case and answered in
// lower case, and spaces around the path are trimmed.
TEST_F(ProfileCommandsTest, ExportWritesIntoTheExportsFolder) {
  const json reply =
      value_of("export_table_local",
               {{"userId", nullptr}, {"table", "time_entries"}, {"format", "CSV"}, {"filePath", "  report.csv  "}});
  EXPECT_EQ(reply["table"], "time_entries");
  EXPECT_EQ(reply["format"], "csv");
  EXPECT_EQ(reply["rows"], 0);
  EXPECT_EQ(reply["file_path"], (exports / "report.csv").string());
  // With no rows the CSV still gets its header line, of which the first 16 characters are
  // compared.
  EXPECT_EQ(test::read_file(exports / "report.csv").substr(0, 16), "id,user_id,proje");

  // An absolute path may lie outside the exports folder, and its missing parent folders are
  // created.
  const fs::path absolute = store.home().root() / "chosen" / "a" / "b.json";
  const json json_reply = value_of("export_table_local",
                                   {{"table", "project_entries"}, {"format", "Json"}, {"filePath", absolute.string()}});
  EXPECT_EQ(json_reply["format"], "json");
  EXPECT_EQ(test::read_file(absolute), "[]");
}

// The extension check ignores case but the file keeps the name as given. The reply is the full
// path as a plain string, and the missing notes folder is made on the way.
TEST_F(ProfileCommandsTest, WriteExportFile) {
  EXPECT_EQ(value_of("write_export_file", {{"filePath", "notes/day.CSV"}, {"contents", "a,b\n1,2\n"}}),
            json((exports / "notes/day.CSV").string()));
  EXPECT_EQ(test::read_file(exports / "notes/day.CSV"), "a,b\n1,2\n");
  EXPECT_EQ(error_of("write_export_file", {{"filePath", ""}, {"contents", "x"}}), "Export path is required.");
  EXPECT_EQ(error_of("write_export_file", {{"filePath", "day.txt"}, {"contents", "x"}}),
            "Exports must be written as .csv or .json files.");
  EXPECT_EQ(error_of("write_export_file", {{"filePath", "../day.csv"}, {"contents", "x"}}),
            "Relative export paths must stay inside the profile exports folder.");
  // The name is 300 + 4 = 304 bytes, past the limit of 255 for a single path component.
  EXPECT_EQ(error_of("write_export_file", {{"filePath", std::string(300, 'n') + ".csv"}, {"contents", "x"}}),
            "Export file and folder names must be at most 255 bytes long.");
}

namespace {

// Every path below the folder, so a test can see that nothing at all was made.
std::vector<std::string> tree_of(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.push_back(entry.path().string());
  // Directory iteration has no fixed order, so without sorting two listings of the same tree could
  // differ.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TEST_F(ProfileCommandsTest, PathTextsHoldingNulAreRefusedAndNothingIsWritten) {
  using namespace std::string_literals;
  const fs::path root = store.home().root();
  const std::string absolute = (root / "chosen").string();
  constexpr const char* kPathNul = "Export path must not contain NUL characters.";
  // The s suffix keeps the text after the NUL; a plain literal would end there, and "day\0.csv"
  // would become just "day". The names carry an accepted extension after the NUL, so the extension
  // check alone would let them through, while a system call reading a C string would stop at the
  // NUL and use another path.
  struct Case {
    const char* command;
    json args;
    std::string error;
  } cases[] = {
      {"write_export_file", {{"filePath", absolute + "\0.csv"s}, {"contents", "page text"}}, kPathNul},
      {"write_export_file", {{"filePath", "day\0.csv"s}, {"contents", "page text"}}, kPathNul},
      {"write_export_file", {{"filePath", "\0"s}, {"contents", "page text"}}, kPathNul},
      {"export_table_local", {{"table", "time_entries"}, {"format", "json"}, {"filePath", "name\0.json"s}}, kPathNul},
      {"export_table_local",
       {{"table", "time_entries"}, {"format", "csv"}, {"filePath", absolute + "/sub\0/x.csv"s}},
       kPathNul},
      {"get_profile_storage_dir", {{"kind", "icons\0/../.."s}},
       "Validation error: Storage kind must not contain NUL characters"},
  };
  // Taken after the fixture is set up, so the database files are in both listings and only what
  // the commands make would show.
  const auto before = tree_of(root);
  for (const auto& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command << " " << c.args;
  EXPECT_EQ(tree_of(root), before);
  EXPECT_FALSE(fs::exists(exports));
  // The first row's path, cut at its NUL, would name exactly this file.
  EXPECT_FALSE(fs::exists(absolute));
}

// A retention of 0 days is raised to 1 rather than refused, and the reply reports the value used.
// A fractional number is refused, not rounded.
TEST_F(ProfileCommandsTest, CleanupRetention) {
  const json reply = value_of("cleanup_retention_local", {{"userId", "local-user"}, {"retentionDays", 0}});
  EXPECT_EQ(reply["retention_days"], 1);
  EXPECT_EQ(reply["deleted_time_entries"], 0);
  EXPECT_EQ(reply["recalculated_projects"], 0);
  EXPECT_TRUE(time::parse_rfc3339(reply["cutoff_iso"].get<std::string>()));
  // The cutoff writes UTC as an offset, not as "Z", so its text differs from that of times ending
  // in "Z".
  EXPECT_NE(reply["cutoff_iso"].get<std::string>().find("+00:00"), std::string::npos);

  EXPECT_EQ(error_of("cleanup_retention_local", {{"retentionDays", 1.5}}),
            "invalid args `retentionDays` for command `cleanup_retention_local`: type must be integer, but is number");
  EXPECT_EQ(error_of("cleanup_retention_local", {{"userId", "x"}, {"retentionDays", 3}}),
            "Validation error: Requested user_id does not match the active product identity");
}

// The commands on the process's own store: the active identity picks the row and the folder.
TEST(ProfileCommandsOnTheStoreTest, ActiveIdentityPicksTheProfileAndItsExportsFolder) {
  test::TempHome home;
  log::Capture quiet;
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app(main_thread, clock, 1, 1);
  // Opening the store comes first, because the identity and the commands below read the active
  // profile from it.
  ASSERT_TRUE(open_local_store(app.profiles(), clock));
  ASSERT_TRUE(register_user_commands(app.registry()));
  ASSERT_TRUE(register_data_management_commands(app.registry()));
  // Same blocking dispatch as the fixture's `call`, repeated because this test builds its own app
  // and does not use the fixture.
  const auto call = [&](std::string_view name, const json& args) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch(name, args, CommandContext{"main", &app},
                            [&answer](Outcome outcome) { answer.set_value(std::move(outcome)); });
    return future.get();
  };

  // The owner is read from the opened store instead of chosen by the test, so the expected ids and
  // folder below follow from it.
  const auto identity = LocalIdentity::active(app.profiles());
  ASSERT_TRUE(identity) << identity.error().display();
  const auto owner = std::optional<std::string>(std::string(identity->product_user_id()));
  const Outcome current = call("get_current_user", json::object());
  ASSERT_TRUE(current) << current.error();
  EXPECT_EQ((*current)["id"], *owner);

  const Outcome same = call("update_user", {{"id", "local-user"}, {"request", {{"theme", "light"}}}});
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ((*same)["theme"], "light");
  // The prefix guarantees an id different from the owner's, whatever that id is.
  EXPECT_EQ(call("get_user", {{"id", "not-" + *owner}}).error(),
            "Validation error: Requested user_id does not match the active product identity");

  const Outcome exported =
      call("export_table_local", {{"table", "app_entries"}, {"format", "csv"}, {"filePath", "a.csv"}});
  ASSERT_TRUE(exported) << exported.error();
  // The relative name lands under the folder named after the active id, which ties the export to
  // the same profile as the row read above.
  EXPECT_EQ((*exported)["file_path"], (home.data_folder() / "profiles" / *owner / "exports" / "a.csv").string());
}
