/*
 * Checks the SQLite triggers that turn changes in synced tables into rows of sync_outbox and
 * sync_tombstones. Every test starts from its own Store, a freshly migrated database file; tests
 * then write rows with plain SQL and read back what the triggers queued. Two kinds of upsert key
 * run through the expectations: a plain one that folds repeated saves into one pending event, and
 * one ending in the row's clock, the text column that dates its latest version. Inserts queue
 * events too, so tests about a later write empty the outbox in between.
 */
#include <gtest/gtest.h>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// A fully migrated file with its placeholder profile and identity, the outbox emptied.
struct Store {
  // Declared before db, so the folder exists when the file is opened and outlives the connection
  // when the members are destroyed in reverse order.
  TempHome home;
  SqliteConnection db;
  std::string owner;
  std::string device;

  Store() {
    db = test::open_file(home.root() / "data.db");
    // A failed migration is only recorded here, because the ASSERT macros return from the function
    // and cannot be used in a constructor. The test body still runs, with owner and device falling
    // back to empty text if the identity cannot be read.
    auto ran = run_migrations_for(db, false, false);
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().display());
    owner = test::text_of(db, "SELECT profile_id FROM canonical_identity").value_or("");
    device = test::text_of(db, "SELECT device_id FROM canonical_identity").value_or("");
    test::exec_ok(db, "DELETE FROM sync_outbox");
  }

  // Takes the SQL by value because it is rewritten in place: each pass swaps one "$owner" (6
  // characters) for the profile id, until none is left. The id is pasted in as it is, so it must
  // hold neither a quote, which would end the SQL literal, nor "$owner" itself, which would keep
  // the loop running.
  void exec(std::string sql) {
    for (auto at = sql.find("$owner"); at != std::string::npos; at = sql.find("$owner")) sql.replace(at, 6, owner);
    test::exec_ok(db, sql);
  }
  // Outbox rows of one entity as "operation|status|key|payload|created_at", oldest first;
  // the device id in keys reads as D.
  std::vector<std::string> events(const std::string& entity_id) {
    // The filter is on entity_id alone, so within one test rows of different entity types need
    // different ids or their events would be mixed. Swapping the device id for D lets whole keys
    // be compared although the id comes from the migrated file and is not known beforehand.
    auto rows = test::rows_of(db, "SELECT operation, status, replace(idempotency_key, '" + device +
                                      "', 'D'), payload_json, created_at FROM sync_outbox WHERE entity_id = '" +
                                      entity_id + "' ORDER BY rowid");
    return rows;
  }
  // Takes any query that yields one integer, not just COUNT: one test reads an attempt_count
  // through it.
  std::int64_t count(const std::string& sql) { return test::int_of(db, sql); }
};

// The "$owner" mark is filled in only by Store::exec, so this text must not go straight to db. The
// insert itself queues an upsert event for p1 with the clock 09:00.
constexpr const char* kProject =
    "INSERT INTO projects (id, user_id, name, created_at, updated_at) "
    "VALUES ('p1', '$owner', 'P', '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z');";
// Refers to project p1, so kProject has to run first. Its own insert queues the first upsert event
// of t1, with the clock 10:00, and later saves in the tests build on that event.
constexpr const char* kEntry =
    "INSERT INTO time_entries (id, user_id, project_id, start_time, created_at, updated_at) "
    "VALUES ('t1', '$owner', 'p1', '2024-05-01T10:00:00.000Z', '2024-05-01T10:00:00.000Z', "
    "'2024-05-01T10:00:00.000Z');";
}  // namespace

// The list is compared whole and in name order, so a trigger that is missing, renamed or added
// fails the test. A new trigger has to be entered at its sorted place.
TEST(ChangeCaptureTest, EveryTriggerOfTheCatalogueIsInstalled) {
  Store s;
  const std::vector<std::string> expected = {
      "sync_delete_activity_entries",       "sync_delete_app_category_map",
      "sync_delete_app_entries",            "sync_delete_app_icons",
      "sync_delete_clients",                "sync_delete_focus_templates",
      "sync_delete_projects",               "sync_delete_time_entries",
      "sync_outbox_activity_entries_insert", "sync_outbox_activity_entries_update",
      "sync_outbox_app_category_insert",    "sync_outbox_app_category_update",
      "sync_outbox_app_entries_insert",     "sync_outbox_app_entries_update",
      "sync_outbox_app_icons_insert",       "sync_outbox_app_icons_update",
      "sync_outbox_autostart_delete",       "sync_outbox_autostart_insert",
      "sync_outbox_autostart_update",       "sync_outbox_clients_insert",
      "sync_outbox_clients_update",         "sync_outbox_focus_templates_insert",
      "sync_outbox_focus_templates_update", "sync_outbox_onboarding_response_insert",
      "sync_outbox_onboarding_response_update", "sync_outbox_privacy_consent_insert",
      "sync_outbox_privacy_consent_update", "sync_outbox_projects_insert",
      "sync_outbox_projects_update",        "sync_outbox_time_entries_insert",
      "sync_outbox_time_entries_update",    "sync_outbox_user_profile_insert",
      "sync_outbox_user_profile_update",
  };
  EXPECT_EQ(test::rows_of(s.db, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"), expected);
  // No trigger body may trip the runner's marker test, and every one stamps in one form.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND (sql LIKE '%BEGIN;%' "
                    "OR sql LIKE '%PRAGMA%' OR sql LIKE '%datetime(%')"),
            0);
}

// The insert and the ten saves share the plain key D:time_entry:t1:upsert. Each save rewrites the
// pending row instead of adding one, so eleven writes end as a single event.
TEST(ChangeCaptureTest, RunningEntrySavedTenTimesLeavesOnePendingEvent) {
  Store s;
  s.exec(kProject);
  s.exec(kEntry);
  for (int i = 1; i <= 10; ++i) {
    // Each save moves updated_at, since a write that keeps the clock queues nothing. The minute is
    // padded to two digits: i = 9 gives 10:09 and i = 10 gives 10:10.
    s.exec("UPDATE time_entries SET productive_time = " + std::to_string(i * 25) +
           ", updated_at = '2024-05-01T10:" + (i < 10 ? "0" : "") + std::to_string(i) + ":00.000Z' WHERE id = 't1'");
  }
  // The payload and created_at both carry the last clock, 10:10, not the 10:00 of the insert that
  // first made the row. The payload holds the id and the version but not the changed
  // productive_time.
  EXPECT_EQ(s.events("t1"),
            std::vector<std::string>{"upsert|pending|D:time_entry:t1:upsert|"
                                     "{\"id\":\"t1\",\"updated_at\":\"2024-05-01T10:10:00.000Z\",\"sync_version\":1}|"
                                     "2024-05-01T10:10:00.000Z"});
}

// While a row is 'syncing', a save must not rewrite it, or the push would finish for content it
// never sent. The save goes to a second key instead, made of the plain key and the clock, and the
// held row stays as it was.
TEST(ChangeCaptureTest, SaveWhileAPushHoldsTheEventGetsAStampedKey) {
  Store s;
  s.exec(kProject);
  s.exec(kEntry);
  // Puts the row in the state of a push under way. The attempt count of 2 is there to be found
  // again below, which shows that the later saves left this row alone.
  s.exec("UPDATE sync_outbox SET status = 'syncing', attempt_count = 2 WHERE entity_id = 't1'");
  // The plain key is held, so this save makes an event ending in 10:01 and the next one an event
  // ending in 10:02. Stamped events do not fold into each other.
  s.exec("UPDATE time_entries SET updated_at = '2024-05-01T10:01:00.000Z' WHERE id = 't1'");
  s.exec("UPDATE time_entries SET updated_at = '2024-05-01T10:02:00.000Z' WHERE id = 't1'");
  // Back to the second event's clock: that event is re-armed, nothing new.
  s.exec("UPDATE sync_outbox SET status = 'failed', attempt_count = 3, last_error = 'offline' "
         "WHERE idempotency_key LIKE '%:upsert:2024-05-01T10:01:00.000Z'");
  // Produces the key ending in 10:01 again, which already exists as a failed row. The trigger sets
  // that row back to pending in place, so it keeps its rowid and is still listed before the 10:02
  // event; a delete and a new insert would have moved it to the end.
  s.exec("UPDATE time_entries SET updated_at = '2024-05-01T10:01:00.000Z' WHERE id = 't1'");
  EXPECT_EQ(s.events("t1"), (std::vector<std::string>{
                                "upsert|syncing|D:time_entry:t1:upsert|{\"id\":\"t1\",\"updated_at\":\"2024-05-01T10:00:"
                                "00.000Z\",\"sync_version\":1}|2024-05-01T10:00:00.000Z",
                                "upsert|pending|D:time_entry:t1:upsert:2024-05-01T10:01:00.000Z|{\"id\":\"t1\","
                                "\"updated_at\":\"2024-05-01T10:01:00.000Z\",\"sync_version\":1}|2024-05-01T10:01:00.000Z",
                                "upsert|pending|D:time_entry:t1:upsert:2024-05-01T10:02:00.000Z|{\"id\":\"t1\","
                                "\"updated_at\":\"2024-05-01T10:02:00.000Z\",\"sync_version\":1}|2024-05-01T10:02:00.000Z",
                            }));
  EXPECT_EQ(s.count("SELECT attempt_count FROM sync_outbox WHERE entity_id = 't1' AND status = 'syncing'"), 2);
  // Both stamped events must look untried. The 10:02 one never failed, while the 10:01 one had 3
  // attempts and the error 'offline', which re-arming has to wipe.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 't1' AND status = 'pending' AND "
                    "attempt_count = 0 AND last_error IS NULL AND last_attempt_at IS NULL AND synced_at IS NULL"),
            2);
}

// The triggers react to a moved clock, not to changed columns. Without that rule, marking a row as
// synced after a push would queue the same row for another push.
TEST(ChangeCaptureTest, WritesThatKeepTheClockQueueNothing) {
  Store s;
  s.exec(kProject);
  s.exec(kEntry);
  // Drops the upserts queued by the two inserts above, so that the final count speaks only of
  // writes that keep the clock.
  s.exec("DELETE FROM sync_outbox");
  s.exec("UPDATE time_entries SET synced = 1, sync_version = 7 WHERE id = 't1'");
  s.exec("UPDATE projects SET synced = 1 WHERE id = 'p1'");
  // The rule covers real settings as well as the synced flag: whoever changes such a column must
  // also move updated_at if the change is to be sent.
  s.exec("UPDATE user_profile SET synced = 1, widget_coach_enabled = 0, project_check_in_interval_minutes = 45");
  s.exec("INSERT INTO autostart_rules (id, user_id, app_name, created_at, updated_at) "
         "VALUES ('r1', '$owner', 'Editor', 'c', '2024-05-01T09:00:00.000Z')");
  // The insert of a new rule is a change of its own and may queue an event; only the update that
  // follows is being tested.
  s.exec("DELETE FROM sync_outbox");
  s.exec("UPDATE autostart_rules SET project_id = 'p1' WHERE id = 'r1'");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox"), 0);
}

// In these tables the clock is part of every upsert key, even when no push is under way, so two
// saves with different clocks stay two events instead of folding into one.
TEST(ChangeCaptureTest, VersionedTablesQueueOneEventPerClockValue) {
  Store s;
  s.exec("INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) "
         "VALUES ('c1', '$owner', 'Editor', 'Work', '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z')");
  s.exec("UPDATE app_category_map SET category = 'Play', updated_at = '2024-05-01T09:05:00.000Z' WHERE id = 'c1'");
  // Marks both events of c1, those of 09:00 and 09:05, as done. The next write goes back to 09:00,
  // and the check after it shows that a taken key is neither queued again nor set back to pending,
  // unlike the failed time entry event above.
  s.exec("UPDATE sync_outbox SET status = 'synced' WHERE entity_id = 'c1'");
  // Back to a clock that already has an event, even a synced one: nothing new.
  s.exec("UPDATE app_category_map SET updated_at = '2024-05-01T09:00:00.000Z' WHERE id = 'c1'");
  EXPECT_EQ(s.events("c1"),
            (std::vector<std::string>{
                "upsert|synced|D:app_category:c1:upsert:2024-05-01T09:00:00.000Z|{\"id\":\"c1\",\"updated_at\":"
                "\"2024-05-01T09:00:00.000Z\",\"sync_version\":1}|2024-05-01T09:00:00.000Z",
                "upsert|synced|D:app_category:c1:upsert:2024-05-01T09:05:00.000Z|{\"id\":\"c1\",\"updated_at\":"
                "\"2024-05-01T09:05:00.000Z\",\"sync_version\":1}|2024-05-01T09:05:00.000Z",
            }));

  // The profile's own id is the owner id, so it serves as the entity id in the events and in the
  // expected key.
  const std::string owner = s.owner;
  s.exec("UPDATE user_profile SET display_name = 'Ada', updated_at = '2024-05-02T08:00:00.000Z'");
  // The name changes but the clock stays at 08:00, so the single event expected below is the one
  // from the statement before.
  s.exec("UPDATE user_profile SET display_name = 'Ada L', updated_at = '2024-05-02T08:00:00.000Z'");
  EXPECT_EQ(s.events(owner), std::vector<std::string>{"upsert|pending|D:profile:" + owner +
                                                      ":upsert:2024-05-02T08:00:00.000Z|{\"id\":\"" + owner +
                                                      "\",\"updated_at\":\"2024-05-02T08:00:00.000Z\",\"sync_"
                                                      "version\":1}|2024-05-02T08:00:00.000Z"});

  // This table and the consent table below have no updated_at in their events. The clock is
  // answered_at here and accepted_at there; it ends the key, and the payload names it by its own
  // column and carries no sync_version.
  s.exec("INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
         "VALUES ('a1', '$owner', 'goal', '\"focus\"', '2024-05-01T09:00:00.000Z')");
  // Moves answered_at by a minute, so the changed answer gets an event of its own and the first
  // one is kept beside it.
  s.exec("UPDATE onboarding_responses_local SET response_value = '\"calm\"', answered_at = "
         "'2024-05-01T09:01:00.000Z' WHERE id = 'a1'");
  s.exec("INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
         "VALUES ('k1', '$owner', 'v2', '2024-05-01T09:00:00.000Z', 'abc')");
  EXPECT_EQ(s.events("a1"),
            (std::vector<std::string>{
                "upsert|pending|D:onboarding_response:a1:upsert:2024-05-01T09:00:00.000Z|{\"id\":\"a1\","
                "\"answered_at\":\"2024-05-01T09:00:00.000Z\"}|2024-05-01T09:00:00.000Z",
                "upsert|pending|D:onboarding_response:a1:upsert:2024-05-01T09:01:00.000Z|{\"id\":\"a1\","
                "\"answered_at\":\"2024-05-01T09:01:00.000Z\"}|2024-05-01T09:01:00.000Z",
            }));
  EXPECT_EQ(s.events("k1"), std::vector<std::string>{"upsert|pending|D:privacy_consent:k1:upsert:2024-05-01T09:00:"
                                                     "00.000Z|{\"id\":\"k1\",\"accepted_at\":\"2024-05-01T09:00:"
                                                     "00.000Z\"}|2024-05-01T09:00:00.000Z"});
}

// An upsert runs its trigger under the outer statement's conflict rule, so a taken key must be
// skipped by the trigger itself, not left to OR IGNORE: set back to a clock with an event, the
// write stands and queues nothing.
TEST(ChangeCaptureTest, VersionedUpsertBackToAClockWithAnEventKeepsTheWrite) {
  Store s;
  // The conflict is on owner and app name, not on id. A second insert for 'Editor' with the id c2
  // therefore updates the row c1, and since DO UPDATE leaves the id alone, c2 is never stored.
  const std::string upsert =
      "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) "
      "VALUES ('{id}', '$owner', 'Editor', '{category}', '2024-05-01T09:00:00.000Z', '{at}') "
      "ON CONFLICT(user_id, app_name) DO UPDATE SET category = excluded.category, updated_at = excluded.updated_at";
  // Works on a copy, so the template can be filled again. Each mark is replaced once and must be
  // present: find would otherwise give npos and replace would throw.
  auto with = [&](std::string sql, const std::string& id, const std::string& category, const std::string& at) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{id}", id}, {"{category}", category}, {"{at}", at}})
      sql.replace(sql.find(key), key.size(), value);
    return sql;
  };
  s.exec(with(upsert, "c1", "Work", "2024-05-01T09:00:00.000Z"));
  // Moves the row off 09:00, which queues an event with the clock 'old'. Only then is the upsert
  // below a real change of clock whose key is already taken by the first insert.
  s.exec("UPDATE app_category_map SET updated_at = 'old', synced = 1 WHERE id = 'c1'");
  s.exec(with(upsert, "c2", "Play", "2024-05-01T09:00:00.000Z"));
  // Had the taken key raised a constraint error inside the trigger, the whole upsert would have
  // been undone and the category would still be 'Work'.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM app_category_map WHERE id = 'c1' AND category = 'Play' AND "
                    "updated_at = '2024-05-01T09:00:00.000Z'"),
            1);
  // The first set's event and the one of the clock 'old'; none for the way back.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'c1'"), 2);
}

TEST(ChangeCaptureTest, DeleteWritesTombstoneThenDeleteEvent) {
  Store s;
  s.exec(kProject);
  // Removes the upsert queued by the insert, so that the delete event is the only row left for p1.
  s.exec("DELETE FROM sync_outbox");
  s.exec("DELETE FROM projects WHERE id = 'p1'");
  auto events = s.events("p1");
  ASSERT_EQ(events.size(), 1u);
  // Only the start is compared, because deleted_at is the time of the test run. The key instead
  // ends in the row's last updated_at, 09:00, so it can be known in advance.
  EXPECT_TRUE(events[0].starts_with("delete|pending|D:project:p1:delete:2024-05-01T09:00:00.000Z|{\"id\":\"p1\","
                                    "\"deleted\":1,\"deleted_at\":\""))
      << events[0];
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones WHERE entity_type = 'project' AND entity_id = 'p1' "
                    "AND synced = 0 AND local_profile_id = '" + s.owner + "' AND device_id = '" + s.device + "'"),
            1);
  // Tombstone and event come from one statement and share its "now".
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones t JOIN sync_outbox o ON o.entity_id = t.entity_id "
                    "WHERE o.created_at = t.deleted_at AND json_extract(o.payload_json, '$.deleted_at') = t.deleted_at"),
            1);

  // The same id made again and deleted again: the first tombstone stays, a new clock gives a
  // new delete event.
  s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at) "
         "VALUES ('p1', '$owner', 'P', '2024-05-03T09:00:00.000Z', '2024-05-03T09:00:00.000Z')");
  // The row now carries the clock of 2024-05-03, so this key differs from that of the first delete
  // and is not taken as a repeat. The insert just before queues an upsert, which is why the count
  // below filters on the operation.
  s.exec("DELETE FROM projects WHERE id = 'p1'");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones"), 1);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'p1' AND operation = 'delete'"), 2);
}

// Only t1 is deleted by hand. Its counters a1 and its segment e1 go through the foreign key
// cascade, and their own delete triggers must still fire for the removal to be queued.
TEST(ChangeCaptureTest, DeletingAnEntryCascadesItsCountersAndSegments) {
  Store s;
  s.exec(kProject);
  s.exec(kEntry);
  // The numeric created_at is 2024-05-01T10:00 UTC in epoch milliseconds, whereas updated_at is
  // text. The delete key of a1 is later expected to use the text one.
  s.exec("INSERT INTO activity_entries (id, time_entry_id, user_id, created_at, updated_at) "
         "VALUES ('a1', 't1', '$owner', 1714557600000, '2024-05-01T10:00:00.000Z');"
         "INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, created_at, updated_at) "
         "VALUES ('e1', '$owner', 't1', 'Editor', '2024-05-01T10:00:00.000Z', '2024-05-01T10:00:00.000Z', "
         "'2024-05-01T10:00:00.000Z');"
         "INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at) "
         "VALUES ('i1', '$owner', 'Editor', 'editor', 'c', '2024-05-01T10:00:00.000Z');");
  s.exec("DELETE FROM sync_outbox");
  s.exec("DELETE FROM time_entries WHERE id = 't1'");
  // The icon belongs to the owner and an app name, not to the entry, so the cascade does not reach
  // it and it needs its own delete.
  s.exec("DELETE FROM app_icons WHERE id = 'i1'");

  // Takes out deleted_at, which depends on when the test runs, so that the rest of the payload can
  // be compared exactly.
  const auto payload = [&](const char* id) {
    return test::text_of(s.db, std::string("SELECT json_remove(payload_json, '$.deleted_at') FROM sync_outbox "
                                           "WHERE operation = 'delete' AND entity_id = '") + id + "'");
  };
  EXPECT_EQ(payload("t1"), "{\"id\":\"t1\",\"deleted\":1}");
  // Two types send more than their id on deletion: an activity entry also names its time entry,
  // and an icon its app. Both values must be taken from the old row, which is gone afterwards.
  EXPECT_EQ(payload("a1"), "{\"id\":\"a1\",\"time_entry_id\":\"t1\",\"deleted\":1}");
  EXPECT_EQ(payload("e1"), "{\"id\":\"e1\",\"deleted\":1}");
  EXPECT_EQ(payload("i1"), "{\"id\":\"i1\",\"app_name\":\"Editor\",\"deleted\":1}");
  EXPECT_TRUE(s.events("a1")[0].starts_with("delete|pending|D:activity_entry:a1:delete:2024-05-01T10:00:00.000Z|"));
  // One tombstone for each of the four deleted rows. Project p1 still exists and so has none.
  EXPECT_EQ(test::rows_of(s.db, "SELECT entity_type FROM sync_tombstones ORDER BY entity_type"),
            (std::vector<std::string>{"activity_entry", "app_entry", "app_icon", "time_entry"}));
}

TEST(ChangeCaptureTest, RowsWithoutAnIdentityOrOwnerQueueNothing) {
  Store s;
  // The profile 'stranger' is not the one named in canonical_identity, so the changes to its
  // project are not this device's to send.
  s.exec("INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
         "VALUES ('stranger', 'S', '{}', 'UTC', 'c', '2024-05-01T09:00:00.000Z');"
         "INSERT INTO projects (id, user_id, name, created_at, updated_at) "
         "VALUES ('p2', 'stranger', 'P', 'c', '2024-05-01T09:00:00.000Z');"
         "UPDATE projects SET updated_at = '2024-05-01T09:01:00.000Z' WHERE id = 'p2';"
         "DELETE FROM projects WHERE id = 'p2';");
  s.exec(kProject);
  s.exec(kEntry);
  s.exec("DELETE FROM sync_outbox");
  // This row has no user_id. It is inserted, changed with a moved clock and deleted, so each of
  // the three activity entry triggers meets a row without an owner.
  s.exec("INSERT INTO activity_entries (id, time_entry_id, created_at) VALUES ('a0', 't1', 1714557600000);"
         "UPDATE activity_entries SET keystrokes = 5, updated_at = '2024-05-01T10:05:00.000Z' WHERE id = 'a0';"
         "DELETE FROM activity_entries WHERE id = 'a0';");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox"), 0);
  // The tombstones were never emptied in this test, so the zero covers the deletion of p2 as well
  // as that of a0.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones"), 0);
}

TEST(ChangeCaptureTest, ActivityCountersCoalesceOnTheirTextClock) {
  Store s;
  s.exec(kProject);
  s.exec(kEntry);
  // Leaves updated_at out, so the row has only its numeric creation time. The event then has a
  // null clock in its payload and needs another source for created_at.
  s.exec("INSERT INTO activity_entries (id, time_entry_id, user_id, created_at) VALUES ('a1', 't1', '$owner', "
         "1714557600000)");
  auto first = s.events("a1");
  ASSERT_EQ(first.size(), 1u);
  // No text clock yet: the event is stamped now, never with the numeric creation time.
  EXPECT_TRUE(first[0].starts_with("upsert|pending|D:activity_entry:a1:upsert|{\"id\":\"a1\",\"updated_at\":null,"
                                   "\"sync_version\":1}|20"))
      << first[0];
  // The first save with a text clock lands on the same plain key. It replaces the null in the
  // payload and the stamped created_at with 10:05, leaving one event.
  s.exec("UPDATE activity_entries SET keystrokes = 9, updated_at = '2024-05-01T10:05:00.000Z' WHERE id = 'a1'");
  EXPECT_EQ(s.events("a1"), std::vector<std::string>{"upsert|pending|D:activity_entry:a1:upsert|{\"id\":\"a1\","
                                                     "\"updated_at\":\"2024-05-01T10:05:00.000Z\",\"sync_version\":"
                                                     "1}|2024-05-01T10:05:00.000Z"});
}

TEST(ChangeCaptureTest, ClientsCoalesceAndDeleteLikeProjects) {
  Store s;
  // The insert at 09:00 and the update at 09:30 run as one batch and still fold into one event,
  // which carries the later clock.
  s.exec("INSERT INTO clients (id, user_id, name, created_at, updated_at) "
         "VALUES ('c1', '$owner', 'Acme', '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z');"
         "UPDATE clients SET notes = 'n', updated_at = '2024-05-01T09:30:00.000Z' WHERE id = 'c1';");
  EXPECT_EQ(s.events("c1"), std::vector<std::string>{"upsert|pending|D:client:c1:upsert|{\"id\":\"c1\",\"updated_"
                                                     "at\":\"2024-05-01T09:30:00.000Z\",\"sync_version\":1}|2024-"
                                                     "05-01T09:30:00.000Z"});
  s.exec("DELETE FROM clients WHERE id = 'c1'");
  // Queries the table directly, so the key starts with the real device id and not with the D that
  // events() shows. It ends in 09:30, the clock at the time of deletion.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'c1' AND idempotency_key = '" + s.device +
                    ":client:c1:delete:2024-05-01T09:30:00.000Z'"),
            1);
}

// created_at is sorted as text. A time with a space between date and hour would sort before one
// with a T on the same day, so a delete stamped that way would come ahead of an upsert made five
// minutes earlier.
TEST(ChangeCaptureTest, DeleteSortsAfterAnEarlierUpsertOfTheSameDay) {
  Store s;
  // The row's created_at is the letter 'c', which sorts after any digit. The upsert comes first
  // only because its event is dated by updated_at.
  s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p1', '$owner', 'P', 'c', "
         "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-5 minutes'))");
  s.exec("DELETE FROM projects WHERE id = 'p1'");
  EXPECT_EQ(test::rows_of(s.db, "SELECT operation FROM sync_outbox WHERE entity_id = 'p1' ORDER BY created_at"),
            (std::vector<std::string>{"upsert", "delete"}));
}

TEST(ChangeCaptureTest, OutboxRefusesUnknownStatusAndDuplicateKeys) {
  Store s;
  const std::string insert =
      "INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json, "
      "idempotency_key, status, created_at) VALUES ";
  // Goes to db directly, because the refusal itself is the expected result. A refused insert
  // leaves no row, so x1 and k1 can be used again in the next statements.
  EXPECT_FALSE(s.db.exec(insert + "('x1', '" + s.owner + "', 'd', 'project', 'p', 'upsert', '{}', 'k1', 'deferred', "
                                                            "'c')")
                   .has_value());
  EXPECT_FALSE(s.db.exec(insert + "('x1', '" + s.owner + "', 'd', 'project', 'p', 'merge', '{}', 'k1', 'pending', "
                                                            "'c')")
                   .has_value());
  // The same values with a known operation and status are accepted, which shows that nothing else
  // in the row caused the two refusals before.
  EXPECT_TRUE(s.db.exec(insert + "('x1', '" + s.owner + "', 'd', 'project', 'p', 'upsert', '{}', 'k1', 'pending', "
                                                           "'c')")
                  .has_value());
  // The id is new and only the key k1 repeats, so it is the key that must be unique.
  EXPECT_FALSE(s.db.exec(insert + "('x2', '" + s.owner + "', 'd', 'project', 'p', 'upsert', '{}', 'k1', 'pending', "
                                                            "'c')")
                   .has_value());
}
