/*
 * Exercises two read commands against a test store: one returns a snapshot of the owner's tables
 * and outbox counters, the other the cursors that a cloud pull resumes from. The tests share a
 * fixture that holds the store, sets the active identity and inserts rows with raw SQL. Identity
 * comes first, because the commands work out the owner from it and the expectations depend on that
 * owner. Results are read as ordered JSON, so key order can be checked as well as values. Two
 * tests also go below the commands and call the snapshot repository's functions directly on a
 * connection.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "commands/sync_commands.hpp"
#include "repositories/sync_snapshot_repository.hpp"
#include "store_commands_support.hpp"
#include <cctype>

using namespace zendaro;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The same instant in two spellings: this one sets the clock, while kNowStamp, with its numeric
// offset, is how the commands write it in generated_at.
constexpr const char* kNow = "2026-01-05T12:00:00Z";
constexpr const char* kNowStamp = "2026-01-05T12:00:00+00:00";

// Compared as a whole with the snapshot's entity types, so adding, dropping or moving a table
// there means changing this list too.
const std::vector<std::string> kTableOrder = {"profile",       "onboarding_response", "privacy_consent", "client",
                                              "project",       "time_entry",          "activity_entry",  "app_entry",
                                              "app_icon",      "app_category",        "focus_template",  "autostart_rule"};

// A store with a second owner's profile beside the case's, the clock held at kNow.
struct SnapshotStore {
  // With tick off the clock does not advance between calls, which is what lets generated_at be
  // compared for equality.
  SnapshotStore()
      : s({.families = test::record_families({register_sync_commands}), .start = test::instant(kNow), .tick = false,
           .other_profile = true}) {}

  // The active identity: which profile, linked to which hosted id (as stored).
  void identity(const std::string& profile_id, std::optional<std::string> auth) {
    // Can be called again on the same store: the case loops switch identity this way, and the
    // latest call is the one the next command sees.
    s.app.profiles().cache_identity({profile_id, "device-1", std::move(auth)});
  }
  ordered_json snapshot() { return s.ordered_of("get_sync_snapshot_local", json::object()); }
  // Returns a reference into the snapshot passed in, so keep that snapshot in a named variable for
  // as long as the rows are used. An unknown type records a failure and yields an empty array, so
  // the caller carries on instead of crashing.
  static const ordered_json& rows_of(const ordered_json& snapshot, const std::string& type) {
    for (const auto& table : snapshot["tables"])
      if (table["entity_type"] == type) return table["rows"];
    ADD_FAILURE() << "no table " << type;
    static const ordered_json none = ordered_json::array();
    return none;
  }
  // The last character of the id picks the day of updated_at: "mine-2" gets January 2, "mine-1"
  // and "theirs" get January 1. The id must therefore not be empty. Extra columns and values are
  // spliced in as raw SQL, so both strings must begin with a comma and list the same number of
  // items.
  void project_of(const std::string& id, const std::string& owner, const std::string& more_columns = "",
                  const std::string& more_values = "") {
    s.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at{}) VALUES ('{}', '{}', 'P', "
                       "'2026-01-01T00:00:00Z', '2026-01-0{}T00:00:00Z'{})",
                       more_columns, id, owner, id.back() == '2' ? 2 : 1, more_values));
  }

  test::StoreCommands s;
};

}  // namespace

TEST(SyncSnapshotTest, TheOwnerFollowsTheActiveIdentity) {
  struct Case {
    const char* what;
    bool linked_profile;          // the identity's profile id is another one than the owner's
    std::optional<std::string> auth;  // "{}" stands for the owner id
    json auth_shown;              // the snapshot's auth_user_id, "{}" the owner id
  } cases[] = {
      {"never linked", false, std::nullopt, nullptr},
      {"linked", true, "{}", "{}"},
      {"linked, stored with spaces around it", true, "  {} ", "  {} "},
      {"spaces only", false, "   ", "   "},
  };
  SnapshotStore store;
  auto& s = store.s;
  store.project_of("mine-1", s.owner);
  store.project_of("mine-2", s.owner);
  store.project_of("theirs", s.other);
  // One store serves all the cases; only the identity changes between them. When linked, the
  // profile id is "local-profile", so the owner can only come from the hosted id, matched without
  // its surrounding spaces. With no hosted id or a blank one, the profile id itself is the owner.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> auth;
    // fmt::runtime is needed because the pattern is a run-time value. Text without a placeholder,
    // such as the blank id, comes out unchanged.
    if (c.auth) auth = fmt::format(fmt::runtime(*c.auth), s.owner);
    store.identity(c.linked_profile ? "local-profile" : s.owner, auth);
    const ordered_json snapshot = store.snapshot();

    std::vector<std::string> keys;
    for (const auto& item : snapshot.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"localCacheProfileId", "auth_user_id", "localDeviceId", "generated_at",
                                               "outbox", "tables"}));
    EXPECT_EQ(snapshot["localCacheProfileId"], s.owner);
    // The hosted id is shown exactly as stored, spaces included, although the owner is found
    // without them. Null gets its own branch because get<std::string>() throws on a null value.
    EXPECT_EQ(json(snapshot["auth_user_id"]),
              c.auth_shown.is_null() ? json(nullptr) : json(fmt::format(fmt::runtime(c.auth_shown.get<std::string>()), s.owner)));
    EXPECT_EQ(snapshot["localDeviceId"], "device-1");
    EXPECT_EQ(snapshot["generated_at"], kNowStamp);

    // Every table is listed in its order, the empty ones with no rows; another owner's never appear.
    std::vector<std::string> types;
    for (const auto& table : snapshot["tables"]) {
      types.push_back(table["entity_type"]);
      for (const auto& row : table["rows"]) {
        // A profile row is the owner itself, so its own id is compared; rows of the other tables
        // point to the owner through user_id.
        if (table["entity_type"] == "profile") EXPECT_EQ(row["id"], s.owner);
        else EXPECT_EQ(row["user_id"], s.owner);
      }
    }
    EXPECT_EQ(types, kTableOrder);
    const auto& projects = SnapshotStore::rows_of(snapshot, "project");
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0]["id"], "mine-1");  // by updated_at
    EXPECT_EQ(projects[1]["id"], "mine-2");
    EXPECT_EQ(SnapshotStore::rows_of(snapshot, "profile").size(), 1u);
    EXPECT_EQ(SnapshotStore::rows_of(snapshot, "time_entry"), ordered_json::array());
  }
}

TEST(SyncSnapshotTest, StoredValuesBecomeJsonAndKeysComeInByteOrder) {
  SnapshotStore store;
  auto& s = store.s;
  store.identity(s.owner, std::nullopt);
  // Columns keep what they are given: a blob, an infinity in a REAL column, text that is not UTF-8.
  store.project_of("mine-1", s.owner, ", description, rate, icon, color",
                   ", x'00ab', 9e999, CAST(x'41ff42' AS TEXT), x''");
  const ordered_json snapshot = store.snapshot();
  const auto& projects = SnapshotStore::rows_of(snapshot, "project");
  ASSERT_EQ(projects.size(), 1u);
  const auto& row = projects[0];
  // A blob becomes lowercase hex, two digits a byte, so x'00ab' reads "00ab" and the empty blob an
  // empty string.
  EXPECT_EQ(row["description"], "00ab");
  EXPECT_EQ(row["color"], "");
  // 9e999 is too large for a double, so SQLite reads it as infinity, which JSON has no number for;
  // the snapshot gives null.
  EXPECT_TRUE(row["rate"].is_null());
  // The bytes are 41 ff 42, and the invalid ff is replaced by U+FFFD, encoded EF BF BD. The
  // literal is split because B is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(row["icon"], "A\xEF\xBF\xBD" "B");
  EXPECT_TRUE(row["synced"].is_number_integer());  // flags stay numbers
  EXPECT_EQ(row["name"], "P");

  // One key per column, in ascending byte order rather than column order.
  const auto columns = s.rows("SELECT name FROM pragma_table_info('projects') ORDER BY cid");
  std::vector<std::string> keys;
  for (const auto& item : row.items()) keys.push_back(item.key());
  auto sorted = columns;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  // Makes sure the check above means something: if the columns were declared in sorted order
  // already, it could not tell the two orders apart.
  EXPECT_NE(keys, columns);

  // The converter alone, on values a table cannot keep (SQLite stores a NaN as NULL).
  s.store.with([](db::SqliteConnection& c) {
    auto statement = c.prepare("SELECT ?1, ?2, ?3, 7, 2.5, NULL");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->bind(1, std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(statement->bind(2, std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(statement->bind(3, -std::numeric_limits<double>::infinity()));
    // value_or(false) treats an error and a missing row alike, since either leaves nothing to
    // convert.
    ASSERT_TRUE(statement->step().value_or(false));
    const std::vector<ordered_json> expected = {nullptr, nullptr, nullptr, 7, 2.5, nullptr};
    // Result columns count from 0, while the bound parameters above count from 1.
    for (int column = 0; column < 6; ++column) {
      SCOPED_TRACE(column);
      EXPECT_EQ(sync_snapshot_repository::sqlite_value_to_json(*statement, column), expected[column]);
    }
  });
}

TEST(SyncSnapshotTest, OutboxCountersAreThoseOfTheStatusCommand) {
  SnapshotStore store;
  auto& s = store.s;
  store.identity(s.owner, std::nullopt);
  // Projects made through their command queue events as the app does; one event failed once.
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    ASSERT_TRUE(s.call("create_project_local", {{"userId", nullptr}, {"name", name}}));
  // The lowest rowid picks exactly one of the owner's events, so failed_count must be 1. Three
  // projects queued at least three events, which leaves two or more pending.
  s.exec("UPDATE sync_outbox SET status = 'failed', attempt_count = 1, last_attempt_at = '2026-01-05T11:59:00+00:00' "
         "WHERE rowid = (SELECT MIN(rowid) FROM sync_outbox WHERE local_profile_id = '" + s.owner + "')");
  const ordered_json status = s.ordered_of("get_sync_outbox_status", json::object());
  const ordered_json snapshot = store.snapshot();
  EXPECT_EQ(snapshot["outbox"], status);
  EXPECT_EQ(snapshot["outbox"]["failed_count"], 1);
  EXPECT_GE(snapshot["outbox"]["pending_count"], 2);
}

TEST(SyncSnapshotTest, AQueryMustTakeTheOwnerAsItsOnlyParameter) {
  SnapshotStore store;
  auto& s = store.s;
  s.store.with([&](db::SqliteConnection& c) {
    // The first query has no parameter and the second has two. Both are valid SQL, so the refusal
    // comes from the parameter count.
    for (const char* sql : {"SELECT * FROM projects", "SELECT * FROM projects WHERE user_id = ?1 AND id = ?2"}) {
      SCOPED_TRACE(sql);
      auto table = sync_snapshot_repository::table_snapshot(c, "project", sql, s.owner);
      ASSERT_FALSE(table);
      EXPECT_EQ(table.error().kind(), ErrorKind::Database);
    }
    // This one has the single parameter but names a missing table, and SQLite's own message must
    // come through unchanged.
    auto broken = sync_snapshot_repository::table_snapshot(c, "project", "SELECT * FROM no_such_table WHERE x = ?1",
                                                           s.owner);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(), "no such table: no_such_table");
  });
}

TEST(CloudPullStateTest, OnlyTheLinkedAccountReadsTheCursors) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;  // "{}" stands for the owner id
    std::string requested;
    std::string error;  // "{0}" the owner id, "{1}" the requested id
  } cases[] = {
      {"never linked", std::nullopt, "{}", "local profile is not linked to a Supabase account"},
      {"another account", "{}", "someone-else",
       "active local auth user does not match pull request: expected {0}, got {1}"},
      {"an id differing in letter case", "{}", "UPPER",
       "active local auth user does not match pull request: expected {0}, got {1}"},
      {"a stored id with spaces, asked for as stored", " {} ", " {} ",
       "active product user does not match Supabase account: expected {1}, got {0}"},
      {"a stored id with spaces, asked for trimmed", " {} ", "{}",
       "active local auth user does not match pull request: expected  {0} , got {1}"},
  };
  SnapshotStore store;
  auto& s = store.s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> stored;
    if (c.stored) stored = fmt::format(fmt::runtime(*c.stored), s.owner);
    store.identity("local-profile", stored);
    // Without a hosted id the profile id has to be the owner's, so the identity is set again.
    if (!c.stored) store.identity(s.owner, std::nullopt);
    std::string requested = fmt::format(fmt::runtime(c.requested), s.owner);
    // "UPPER" is a marker replaced by the owner id in capitals. The ASSERT_NE below stops the test
    // if the id has no letters to change.
    if (c.requested == "UPPER") {
      requested = s.owner;
      for (char& ch : requested) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      ASSERT_NE(requested, s.owner);
    }
    EXPECT_EQ(s.error_of("get_cloud_pull_state_local", {{"authUserId", requested}}),
              fmt::format(fmt::runtime(c.error), s.owner, requested));
  }
}

TEST(CloudPullStateTest, AFreshStoreAnswersItsSeededCursorsAndABatchMovesItsOwn) {
  SnapshotStore store;
  auto& s = store.s;
  store.identity("local-profile", s.owner);
  const ordered_json fresh = s.ordered_of("get_cloud_pull_state_local", {{"authUserId", s.owner}});
  std::vector<std::string> keys;
  for (const auto& item : fresh.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"productUserId", "auth_user_id", "generated_at", "cursors"}));
  EXPECT_EQ(fresh["productUserId"], s.owner);
  EXPECT_EQ(fresh["auth_user_id"], s.owner);
  EXPECT_EQ(fresh["generated_at"], kNowStamp);
  // The store seeds one row per type with no stamps: the pull reads that as "from the start".
  std::vector<std::string> types;
  for (const auto& cursor : fresh["cursors"]) {
    types.push_back(cursor["entity_type"]);
    EXPECT_EQ(cursor, (ordered_json{{"entity_type", cursor["entity_type"]},
                                    {"last_pulled_at", nullptr},
                                    {"last_pulled_id", nullptr},
                                    {"last_pulled_xid", nullptr},
                                    {"last_pulled_seq", nullptr}}));
  }
  EXPECT_EQ(types, s.rows("SELECT entity_type FROM sync_state ORDER BY entity_type"));
  EXPECT_FALSE(types.empty());

  // The server_xid is 2^64 - 1, beyond a signed 64-bit integer, so it travels as a string and must
  // return digit for digit.
  const json row = {{"id", "p1"}, {"user_id", s.owner}, {"name", "Pulled"}, {"updated_at", "2026-01-05T09:00:00Z"},
                    {"server_xid", "18446744073709551615"}, {"server_seq", 42}};
  // The request's own cursor, "100" and 1, differs from the row's values, so the checks below show
  // that the stored cursor takes the row's.
  auto applied = s.call("apply_cloud_sync_batch", {{"authUserId", s.owner}, {"entityType", "project"},
                                                   {"rows", json::array({row})}, {"cursorXid", "100"}, {"cursorSeq", 1}});
  ASSERT_TRUE(applied) << applied.error();
  const ordered_json after = s.ordered_of("get_cloud_pull_state_local", {{"authUserId", s.owner}});
  // Without this flag the loop would pass silently if no project cursor came back.
  bool found = false;
  for (const auto& cursor : after["cursors"]) {
    if (cursor["entity_type"] != "project") continue;
    found = true;
    EXPECT_EQ(cursor["last_pulled_at"], "2026-01-05T09:00:00Z");
    EXPECT_EQ(cursor["last_pulled_id"], "p1");
    EXPECT_EQ(cursor["last_pulled_xid"], "18446744073709551615");
    EXPECT_EQ(cursor["last_pulled_seq"], 42);
  }
  EXPECT_TRUE(found);
  // The batch updates the seeded row in place; a second cursor for the same type would raise the
  // count.
  EXPECT_EQ(after["cursors"].size(), fresh["cursors"].size());
}
