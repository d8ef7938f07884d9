/*
 * Calls `apply_cloud_sync_batch` on a linked store and checks its answer against what it leaves
 * behind: the rows, the tombstones, the outbox events and the pull cursor. Each test builds its
 * own LinkedStore and puts local state in place with plain SQL or the fixture's helpers. It then
 * sends rows through `apply()` where a refusal is expected, or through `applied()`, which fails
 * the test on an error. Refusals are mostly checked by comparing `s.everything()` from before and
 * after the call, so a stray write in a table nobody thought of also shows. The mapping tests hand
 * tables of cases to `check_mapping`, which clears the store for each case, applies one row and
 * compares the stored columns as SQL literals.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cloud_apply_support.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace zendaro::test::cloud;
using nlohmann::json;

// Pits one local project against one remote row per case. A tie goes to the remote row when the
// project still exists, but to the delete when it was deleted here. Stamps are compared as
// instants: 11:00:00+02:00 is 09:00Z, so the remote 09:30Z is newer although its text sorts lower.
// Only a stamp that can't be parsed falls back to text, where "yesterday" sorts after "2026" and
// the local row wins.
TEST(CloudApplyTest, LastWriterWinsAndALocalDeleteIsNotBroughtBack) {
  struct Case {
    const char* what;
    const char* local;      // the local project's updated_at; "" none, "-" a row deleted here at `deleted_at`
    const char* deleted_at;
    const char* remote;
    bool applied;
    const char* line;       // on standard error; "" none
  } cases[] = {
      {"equal stamps", "2026-01-05T09:30:12Z", "", "2026-01-05T09:30:12Z", true, ""},
      {"a space form against a fraction", "2026-01-05 09:30:12", "", "2026-01-05T09:30:12.5+00:00", true, ""},
      {"offsets compared as instants", "2026-01-05T11:00:00+02:00", "", "2026-01-05T09:30:00Z", true, ""},
      {"a newer local row", "2026-01-05T10:00:00Z", "", "2026-01-05T09:30:00Z", false,
       "[SYNC_PULL] Skipping older remote projects:p1; local unsynced row is newer (2026-01-05T10:00:00Z > "
       "2026-01-05T09:30:00Z)\n"},
      {"an unparsable local stamp is compared as text", "yesterday", "", "2026-01-05T09:30:00Z", false,
       "[SYNC_PULL] Skipping older remote projects:p1; local unsynced row is newer (yesterday > "
       "2026-01-05T09:30:00Z)\n"},
      {"no local row", "", "", "2026-01-05T09:30:00Z", true, ""},
      {"deleted here after the remote edit", "-", "2026-01-05T10:00:00.000Z", "2026-01-05T09:30:00Z", false,
       "[SYNC_PULL] Skipping remote projects:p1; deleted here at 2026-01-05T10:00:00.000Z\n"},
      {"deleted here at the remote stamp", "-", "2026-01-05T09:30:00.000Z", "2026-01-05T09:30:00Z", false,
       "[SYNC_PULL] Skipping remote projects:p1; deleted here at 2026-01-05T09:30:00.000Z\n"},
      {"deleted here before the remote edit", "-", "2026-01-05T09:00:00.000Z", "2026-01-05T09:30:00Z", true, ""},
  };
  LinkedStore store;
  auto& s = store.s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.clear();
    const std::string local = c.local;
    if (!local.empty()) {
      // The row to be deleted gets a stamp a day older than the remote ones, so in the "-" cases
      // the outcome hangs on the time of the delete and not on the row's last edit.
      s.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p1', '{}', 'Here', "
                         "'c0', '{}')", s.owner, local == "-" ? "2026-01-04T08:00:00Z" : local));
    }
    // The plain DELETE itself leaves a tombstone and an open delete event, which the ASSERT
    // confirms before the pull. The tombstone takes its time from the clock at 12:00, later than
    // each remote stamp here, so it is rewritten to the case's time; otherwise the case deleted
    // before the remote edit would be skipped too.
    if (local == "-") {
      s.exec("DELETE FROM projects WHERE id = 'p1'");
      s.exec(fmt::format("UPDATE sync_tombstones SET deleted_at = '{}'", c.deleted_at));
      ASSERT_EQ(store.open_events("project", "p1", "delete"), 1);
    }
    // Made after the setup and anew for each case, so the text compared below holds only what this
    // one apply wrote. An applied row must write nothing at all.
    log::Capture capture;
    const json answer = store.applied("project", json::array({store.owned(project("p1", c.remote))}));
    EXPECT_EQ(answer["applied_count"], c.applied ? 1 : 0);
    EXPECT_EQ(answer["skipped_count"], c.applied ? 0 : 1);
    EXPECT_EQ(capture.err(), c.line);
    // "none" is the answer for a query without a row: a skipped remote row must not bring the
    // deleted project back, and a skipped one over a living project must leave its local name.
    EXPECT_EQ(s.row("SELECT name FROM projects WHERE id = 'p1'"),
              c.applied ? "Project p1" : (local == "-" ? "none" : "Here"));
    if (local == "-") {
      // The delete waits for its push, or the later edit won and the delete is forgotten.
      EXPECT_EQ(store.open_events("project", "p1", "delete"), c.applied ? 0 : 1);
      // Two events are open after a skip: the one from the insert and the one from the delete.
      // When the remote row wins, both are settled, since pushing either would undo or repeat what
      // was just pulled.
      EXPECT_EQ(store.open_events("project", "p1"), c.applied ? 0 : 2);
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones"), c.applied ? 0 : 1);
    } else {
      // A skipped remote row leaves the local insert's event open, because the newer local version
      // still has to reach the cloud. An applied one settles it; with no local row there was no
      // event to begin with.
      EXPECT_EQ(store.open_events("project", "p1"), c.applied ? 0 : 1);
    }
    // The cursor moves past a skipped row as well.
    EXPECT_EQ(answer["cursor_updated_at"], c.remote);
    EXPECT_EQ(answer["cursor_id"], "p1");
  }
}

// Follows one id through delete, return and second delete. The tombstone must carry the time of
// the latest delete: the edit of 11:00 loses to 12:00, but would win against the first delete's
// 09:00 and bring the project back.
TEST(CloudApplyTest, ADeleteHereAfterARowCameBackIsHonouredByTheNextPull) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p1', '{}', 'Here', 'c0', "
                     "'2026-01-05T08:00:00Z')", s.owner));
  s.exec("DELETE FROM projects WHERE id = 'p1'");
  // Puts the first delete at 09:00 and marks it as pushed, so the edit of 10:00 is later and is
  // applied. With the clock's own 12:00 the row would stay out and the second delete would have
  // nothing to delete.
  s.exec("UPDATE sync_tombstones SET deleted_at = '2026-01-05T09:00:00.000Z', synced = 1");
  // Another device's later edit brings it back, then it is deleted here again (now: 12:00).
  EXPECT_EQ(store.applied("project", json::array({store.owned(project("p1", "2026-01-05T10:00:00Z"))}))["applied_count"], 1);
  s.exec("DELETE FROM projects WHERE id = 'p1'");
  EXPECT_EQ(s.row("SELECT deleted_at FROM sync_tombstones"), "2026-01-05T12:00:00.000Z");
  // An edit from before that delete, pulled before the delete is pushed, stays out.
  EXPECT_EQ(store.applied("project", json::array({store.owned(project("p1", "2026-01-05T11:00:00Z"))}))["skipped_count"], 1);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM projects"), 0);
  // Only the second delete's event is open. Those of the first insert and the first delete were
  // settled when the edit of 10:00 was applied.
  EXPECT_EQ(store.open_events("project", "p1"), 1);
}

// Checks that a refused batch changes no table and answers the text of its first fault, the
// database's own constraint message included. The cases share one store without clearing it, which
// works only because each failure leaves it as it was.
TEST(CloudApplyTest, AFailedBatchKeepsNothingAndAnswersItsText) {
  LinkedStore store;
  auto& s = store.s;
  // Gives the cursor values that differ in each column, so a cursor that was reset, moved on or
  // half written shows up in the snapshot. It has to come before `before` is taken.
  s.exec("UPDATE sync_state SET last_pulled_at = '2026-01-01T00:00:00Z', last_pulled_id = 'old', "
         "last_pulled_xid = '7', last_pulled_seq = 3 WHERE entity_type = 'project'");
  const std::string before = s.everything();
  const json pair = {{"cursorXid", "10"}, {"cursorSeq", 1}};
  // Builds a row that is valid under the cursor pair (10, 1): the default xid 11 lies past it.
  // Cases then break one thing only, such as the missing `id` of a third row behind two good ones,
  // or the xid "1x".
  auto stamped = [&](json row, int seq, const char* xid = "11") {
    row = store.owned(std::move(row));
    row["server_xid"] = xid;
    row["server_seq"] = seq;
    return row;
  };
  struct Case {
    const char* what;
    json rows;
    json extra;
    std::string error;
  } cases[] = {
      {"the third row without id",
       json::array({stamped(project("a", kNow), 1), stamped(project("b", kNow), 2), stamped({{"name", "C"}}, 3)}), pair,
       "cloud sync row missing required field `id`"},
      {"a row that is not an object", json::array({store.owned(project("a", kNow)), "b"}), json::object(),
       "cloud sync row must be a JSON object"},
      {"a row without its owner", json::array({project("a", kNow)}), json::object(),
       "cloud sync row missing required field `user_id`"},
      {"a row of another owner", json::array({project("a", kNow, {{"user_id", "someone"}})}), json::object(),
       "cloud sync row owner mismatch for `user_id`: expected " + s.owner + ", got someone"},
      {"a project without its name", json::array({store.owned({{"id", "a"}})}), json::object(),
       "cloud sync row missing required field `name`"},
      {"a status the table refuses", json::array({store.owned(project("a", kNow, {{"status", "gone"}}))}),
       json::object(), "CHECK constraint failed: status IN ('active', 'archived', 'system', 'completed')"},
      {"a row without server_xid under a cursor", json::array({store.owned(project("a", kNow))}), pair,
       "cloud sync row missing required field `server_xid`"},
      {"a row without server_seq under a cursor",
       json::array({store.owned(project("a", kNow, {{"server_xid", "12"}}))}), pair,
       "cloud sync row missing required field `server_seq`"},
      {"a server_xid that is no number", json::array({stamped(project("a", kNow), 1, "1x")}), pair,
       "cloud sync row field `server_xid` must be decimal digits, got 1x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = store.apply("project", c.rows, c.extra);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(s.everything(), before);
  }
  // Spells out the cursor once in readable form. `quote()` shows the types as well: the xid is
  // stored as text, '7', and the sequence as an integer, 3.
  EXPECT_EQ(store.cursor("project"), "'2026-01-01T00:00:00Z' 'old' '7' 3");
}

// Walks through the identity checks in the order they answer: no link, a link to another account,
// then an account that matches the request but not the product user. The rows are valid
// throughout, so it is the identity alone that refuses them.
TEST(CloudApplyTest, TheIdentityMustBeTheLinkedAccount) {
  LinkedStore store;
  auto& s = store.s;
  const json rows = json::array({store.owned(project("a", kNow))});
  store.link(std::nullopt);
  EXPECT_EQ(store.apply("project", rows).error(), "local profile is not linked to a Supabase account");
  store.link("someone-else");
  EXPECT_EQ(store.apply("project", rows).error(),
            "active local auth user does not match pull request: expected someone-else, got " + s.owner);
  // Linked with white space around the id: the product user id is the trimmed one.
  store.link(" " + s.owner + " ");
  // Called directly because `apply()` sends the bare owner id. Padding the argument just like the
  // link gets it past the comparison of the two, and the next check then compares the padded
  // account with the trimmed product user. The padding is kept in the message, hence the two
  // spaces after "expected".
  auto padded = s.call("apply_cloud_sync_batch",
                       {{"authUserId", " " + s.owner + " "}, {"entityType", "project"}, {"rows", rows}});
  EXPECT_EQ(padded.error(), "active product user does not match Supabase account: expected  " + s.owner + " , got " +
                                s.owner);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM projects"), 0);
  // The registry refuses a mistyped argument before the body runs.
  store.link(s.owner);
  // The link is restored first, so the answer can't come from the identity checks. An object in
  // place of the array is turned down by its type alone.
  EXPECT_EQ(store.apply("project", json::object()).error(),
            "invalid args `rows` for command `apply_cloud_sync_batch`: type must be array, but is object");
}

// Mixes deletes and writes in one batch to pin down how they are counted and which project totals
// are rebuilt. A delete that removes a row counts as applied as well as deleted, so the two counts
// overlap and must not be added together.
TEST(CloudApplyTest, CountsDeletesAndTouchedProjects) {
  LinkedStore store;
  auto& s = store.s;
  s.project("A");
  s.project("B");
  s.entry("e1", "A", "600");
  s.entry("e2", "B", "60");
  s.entry("running", "A", "30", "2026-01-05T11:00:00Z", true);
  store.age_local_rows();
  // A wrong total on purpose: 999 can only disappear if the project is rebuilt from its entries,
  // so the later checks tell a rebuild from a total that happened to be right already.
  s.exec("UPDATE project_entries SET duration = 999");
  // A delete of an id not here still settles that id's echo.
  s.exec(fmt::format("INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, "
                     "payload_json, idempotency_key, status, created_at) VALUES ('ev', '{0}', 'device-1', "
                     "'time_entry', 'gone', 'delete', '{{}}', 'k-gone', 'failed', 'c'); "
                     "INSERT INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, deleted_at) "
                     "VALUES ('t', 'time_entry', 'gone', '{0}', 'device-1', '2026-01-05T01:00:00Z')",
                     s.owner));

  // The flag counts as a delete when it is "TRUE", 1 or true, but not when it is "yes". `e1` is
  // removed and `e3` written, which makes two applied; `gone` has no local row and `running` is
  // still being timed here, which makes two skipped. `e1` names project B while the local row
  // belongs to A, so both projects are affected by its delete.
  const json rows = json::array({
      store.owned({{"id", "e1"}, {"deleted", "TRUE"}, {"project_id", "B"}, {"updated_at", kNow}}),
      store.owned({{"id", "gone"}, {"deleted", 1}, {"updated_at", kNow}}),
      store.owned({{"id", "running"}, {"deleted", true}, {"updated_at", kNow}}),
      store.owned({{"id", "e3"}, {"deleted", "yes"}, {"start_time", "2026-01-05T08:00:00Z"},
                   {"end_time", "2026-01-05T08:05:00Z"}, {"project_id", "B"}, {"productive_time", 5},
                   {"updated_at", kNow}}),
  });
  const json answer = store.applied("time_entry", rows);
  EXPECT_EQ(answer, json({{"entity_type", "time_entry"}, {"applied_count", 2}, {"skipped_count", 2},
                          {"deleted_count", 1}, {"cursor_updated_at", kNow}, {"cursor_id", "e3"},
                          {"cursor_xid", nullptr}, {"cursor_seq", nullptr}}));
  EXPECT_EQ(s.rows("SELECT id FROM time_entries ORDER BY id"), (std::vector<std::string>{"e2", "e3", "running"}));
  // The tombstone of an id that isn't here is kept and marked as synced, not dropped, while its
  // failed delete event stops being open: the cloud already knows of this delete.
  EXPECT_EQ(s.row("SELECT COUNT(*) || ' ' || MIN(synced) FROM sync_tombstones WHERE entity_id = 'gone'"), "1 1");
  EXPECT_EQ(store.open_events("time_entry", "gone"), 0);
  // e1's delete rebuilt A (its former project: the running entry is all that is left) and B (the
  // row's); the "yes" flag is no delete, so e3 was written.
  EXPECT_EQ(s.rows("SELECT project_id || ' ' || duration FROM project_entries ORDER BY project_id"),
            (std::vector<std::string>{"A 30", "B 65"}));

  // A deleted project is gone with its totals; the projects written beside it are rebuilt.
  s.exec("UPDATE project_entries SET duration = 999");
  // The deleted row has neither a name nor a stamp and is still applied, so the required fields of
  // a write don't hold for a delete. B goes from 999 back to 65, the 60 of `e2` and the 5 of `e3`,
  // although no entry is in this batch.
  const json projects = store.applied("project", json::array({store.owned({{"id", "A"}, {"deleted", true}}),
                                                              store.owned(project("B", kNow))}));
  EXPECT_EQ(projects["deleted_count"], 1);
  EXPECT_EQ(projects["applied_count"], 2);
  EXPECT_EQ(s.rows("SELECT project_id || ' ' || duration FROM project_entries ORDER BY project_id"),
            (std::vector<std::string>{"B 65"}));
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM projects WHERE id = 'A'"), 0);
}

// Holds the counts to their rule: applied and skipped add up to the number of rows, and deletes
// are part of applied. Of the nine rows seven are written; `newer` loses to its local stamp of
// 2027, and the delete of `missing` finds nothing to remove.
TEST(CloudApplyTest, EveryRowIsAppliedOrSkipped) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('newer', '{}', 'n', "
                     "'c', '2027-01-01T00:00:00Z')", s.owner));
  json rows = json::array();
  for (int i = 0; i < 7; ++i) rows.push_back(store.owned(project("p" + std::to_string(i), kNow)));
  rows.push_back(store.owned(project("newer", kNow)));
  rows.push_back(store.owned({{"id", "missing"}, {"deleted", true}}));
  log::Capture quiet;
  const json answer = store.applied("project", rows);
  EXPECT_EQ(answer["applied_count"].get<int>() + answer["skipped_count"].get<int>(), 9);
  EXPECT_EQ(answer["applied_count"], 7);
  EXPECT_LE(answer["deleted_count"].get<int>(), answer["applied_count"].get<int>());
}

TEST(CloudApplyTest, UnsupportedTypesAreRefusedOnlyWithARow) {
  LinkedStore store;
  for (const char* type : {"nonsense"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(store.apply(type, json::array({store.owned({{"id", "x"}})})).error(),
              std::string("unsupported cloud sync entity type: ") + type);
  }
  // No row, no refusal: the cursor is stored under that name.
  store.applied("nonsense", json::array(), {{"cursorUpdatedAt", kNow}, {"cursorXid", "5"}, {"cursorSeq", 2}});
  // The time and the pair come from the arguments, since there is no row to take them from. The id
  // stays NULL because no argument gave one.
  EXPECT_EQ(store.cursor("nonsense"), std::string("'") + kNow + "' NULL '5' 2");
}

TEST(CloudApplyTest, TheServerPairMovesThroughTheRowsAndIsStoredWithTheBatch) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('b', '{}', 'n', 'c', "
                     "'2027-01-01T00:00:00Z')", s.owner));
  // The xid is passed as text and the sequence as a number. The stamp is the same for each row, so
  // the order of the rows shows only in the server pair and the id.
  auto row = [&](const std::string& id, const std::string& xid, int seq) {
    json r = store.owned(project(id, kNow));
    r["server_xid"] = xid;
    r["server_seq"] = seq;
    return r;
  };
  log::Capture quiet;
  // In row order, also past the skipped middle row.
  const json answer = store.applied("project", json::array({row("a", "20", 5), row("b", "21", 1), row("c", "21", 2)}),
                                    {{"cursorXid", "19"}, {"cursorSeq", 9}});
  // The pairs run (20, 5), (21, 1), (21, 2), and the batch ends on the last one as a whole. Taking
  // the maximum of each column instead would give (21, 5) and pass over rows 3 to 5 of xid 21 on
  // the next pull.
  EXPECT_EQ(answer["skipped_count"], 1);
  EXPECT_EQ(answer["cursor_xid"], "21");
  EXPECT_EQ(answer["cursor_seq"], 2);
  EXPECT_EQ(store.cursor("project"), std::string("'") + kNow + "' 'c' '21' 2");

  // Without the pair (a push's read-back) the server cursor is neither read nor stored.
  const json readback = store.applied("project", json::array({store.owned(project("d", "2026-01-05T12:30:00Z"))}));
  EXPECT_EQ(readback["cursor_xid"], nullptr);
  EXPECT_EQ(readback["cursor_seq"], nullptr);
  // Time and id move on to `d` while the pair stays at (21, 2) from the batch before. A read-back
  // that touched the pair could make the next pull miss changes from other devices.
  EXPECT_EQ(store.cursor("project"), "'2026-01-05T12:30:00Z' 'd' '21' 2");

  // An empty batch stores the pair it was given; the largest xid8 round-trips as text.
  const json empty = store.applied("client", json::array(),
                                   {{"cursorXid", "18446744073709551615"}, {"cursorSeq", 9223372036854775807LL}});
  // The xid is 2^64 - 1, beyond SQLite's signed 64-bit integers, so it has to travel and be stored
  // as text. The sequence is 2^63 - 1, the largest value that still fits an integer column.
  EXPECT_EQ(empty, json({{"entity_type", "client"}, {"applied_count", 0}, {"skipped_count", 0}, {"deleted_count", 0},
                         {"cursor_updated_at", nullptr}, {"cursor_id", nullptr},
                         {"cursor_xid", "18446744073709551615"}, {"cursor_seq", 9223372036854775807LL}}));
  EXPECT_EQ(store.cursor("client"), "NULL NULL '18446744073709551615' 9223372036854775807");
  // Here the largest xid comes from a row and not from the arguments, and the sequence is the text
  // "3", which is read as a number: the answer holds the integer 3.
  const json largest = store.applied("client", json::array({store.owned({{"id", "c1"}, {"name", "Acme"},
                                                                         {"server_xid", "18446744073709551615"},
                                                                         {"server_seq", "3"}})}),
                                     {{"cursorXid", "1"}, {"cursorSeq", 0}});
  EXPECT_EQ(largest["cursor_xid"], "18446744073709551615");
  EXPECT_EQ(largest["cursor_seq"], 3);
}

TEST(CloudApplyTest, ABadCursorIsRefusedBeforeAnythingIsRead) {
  LinkedStore store;
  auto& s = store.s;
  // Unlinked: a cursor that got as far as the identity would answer the link's text instead.
  store.link(std::nullopt);
  const std::string before = s.everything();
  // Each case breaks the pair in one way: an xid that isn't plain digits, one that is too large,
  // or half a pair. 18446744073709551616 is 2^64, one past the largest xid, and gets the same text
  // as a non-number. A null `cursorSeq` counts as missing, so it doesn't quietly turn the batch
  // into one without a server cursor.
  struct Case {
    json extra;
    std::string error;
  } cases[] = {
      {{{"cursorXid", "12a"}, {"cursorSeq", 1}}, "cloud sync cursor `cursorXid` must be decimal digits, got 12a"},
      {{{"cursorXid", "-1"}, {"cursorSeq", 1}}, "cloud sync cursor `cursorXid` must be decimal digits, got -1"},
      {{{"cursorXid", ""}, {"cursorSeq", 1}}, "cloud sync cursor `cursorXid` must be decimal digits, got "},
      {{{"cursorXid", "18446744073709551616"}, {"cursorSeq", 1}},
       "cloud sync cursor `cursorXid` must be decimal digits, got 18446744073709551616"},
      {{{"cursorXid", "12"}}, "cloud sync cursor needs both `cursorXid` and `cursorSeq`"},
      {{{"cursorSeq", 4}}, "cloud sync cursor needs both `cursorXid` and `cursorSeq`"},
      {{{"cursorXid", "12"}, {"cursorSeq", nullptr}}, "cloud sync cursor needs both `cursorXid` and `cursorSeq`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    EXPECT_EQ(store.apply("project", json::array({store.owned(project("a", kNow))}), c.extra).error(), c.error);
  }
  EXPECT_EQ(s.everything(), before);
}

// Applying a row writes to the same tables as a local edit, so it could queue that row for a push
// back to the cloud. The test leaves local events in several states, applies rows of five types
// over them and expects no open event for any of them.
TEST(CloudApplyTest, NoEchoOfAnAppliedRowIsLeftToPush) {
  LinkedStore store(true);
  auto& s = store.s;
  // Local changes of the same entities: an open upsert, a leased one, a failed one; one synced stays.
  s.project("p1");
  s.client("c1");
  store.age_local_rows();
  s.exec("UPDATE sync_outbox SET status = 'syncing' WHERE entity_id = 'p1'");
  s.exec("UPDATE sync_outbox SET status = 'failed' WHERE entity_id = 'c1'");
  // An event that is already synced lies outside the three open states. It stands in for history
  // that the clean-up must leave alone.
  s.exec(fmt::format("INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, "
                     "payload_json, idempotency_key, status, created_at) VALUES ('old', '{}', 'device-1', 'project', "
                     "'p1', 'upsert', '{{}}', 'k-old', 'synced', 'c')", s.owner));
  // Shows that the status command does count the failed event before the pull, so the zeros
  // further down mean that it was settled and not that it was never seen.
  EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object())["failed_count"], 1);
  store.applied("project", json::array({store.owned(project("p1", kNow)), store.owned(project("p2", kNow))}));
  store.applied("client", json::array({store.owned({{"id", "c1"}, {"name", "Acme"}})}));
  // Comes after the batch that brings `p2`, because an entry whose project isn't in the store is
  // written with a NULL project.
  store.applied("time_entry", json::array({store.owned({{"id", "e1"}, {"start_time", kNow}, {"end_time", kNow},
                                                        {"project_id", "p2"}})}));
  store.applied("focus_template", json::array({store.owned({{"id", "f1"}, {"name", "Deep"}, {"template_type", "pomodoro"}})}));
  store.applied("autostart_rule", json::array({store.owned({{"id", "r1"}, {"app_name", "Editor"}})}));
  // The profile event of the store's first profile (not the owner's) is no echo.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type <> 'profile' AND status IN ('pending', "
                    "'syncing', 'failed')"),
            0);
  // The table is read without a filter on status: the settled events are gone, not merely marked
  // as synced, and `old` is the only one left.
  EXPECT_EQ(s.rows("SELECT id FROM sync_outbox WHERE entity_type <> 'profile'"), std::vector<std::string>{"old"});
  // The push's count of what waits sees none of them.
  const json status = s.value_of("get_sync_outbox_status", json::object());
  EXPECT_EQ(status["pending_count"], 0);
  EXPECT_EQ(status["failed_count"], 0);
  EXPECT_EQ(status["deferred_count"], 0);
  // Six rows: two projects and one of each other type. UNION ALL keeps the equal values apart; a
  // plain UNION would fold them into a single "1" and hide how many rows were checked.
  EXPECT_EQ(s.rows("SELECT synced FROM projects UNION ALL SELECT synced FROM clients UNION ALL SELECT synced FROM "
                   "time_entries UNION ALL SELECT synced FROM focus_templates UNION ALL SELECT synced FROM "
                   "autostart_rules"),
            (std::vector<std::string>{"1", "1", "1", "1", "1", "1"}));
}

// Breaks a batch in the middle, after a delete and many inserts have gone through, and expects the
// rows, totals, events and cursor to be as before. The same batch is then sent again to show that
// a failed pull can simply be repeated.
TEST(CloudApplyTest, NothingOfABatchStaysWhenItsFiftiethRowFails) {
  LinkedStore store;
  auto& s = store.s;
  for (int p = 0; p < 5; ++p) s.project("P" + std::to_string(p));
  s.entry("old-1", "P0", "100");
  s.entry("old-2", "P1", "200");
  store.age_local_rows();
  // A total that no rebuild would give, so a rebuild that outlived the failure would show in the
  // snapshot.
  s.exec("UPDATE project_entries SET duration = 7");
  s.exec("UPDATE sync_state SET last_pulled_at = 'before', last_pulled_id = 'x', last_pulled_xid = '3', "
         "last_pulled_seq = 4 WHERE entity_type = 'time_entry'");
  json rows = json::array();
  // The delete is the first row, which makes `e49` the fiftieth. It puts a removal among the
  // changes to be undone, next to the inserts.
  rows.push_back(store.owned({{"id", "old-1"}, {"deleted", true}, {"updated_at", kNow}, {"server_xid", "9"}, {"server_seq", 0}}));
  for (int i = 1; i <= 60; ++i) {
    rows.push_back(store.owned({{"id", "e" + std::to_string(i)}, {"start_time", kNow}, {"end_time", kNow},
                                {"project_id", "P" + std::to_string(i % 5)}, {"productive_time", i},
                                {"server_xid", "9"}, {"server_seq", i}}));
  }
  // RAISE(ABORT) undoes only the statement it stops and leaves the surrounding transaction open.
  // The 49 rows before it therefore disappear only if the batch rolls back its own transaction.
  s.exec("CREATE TEMP TRIGGER stop_at_fifty BEFORE INSERT ON time_entries WHEN NEW.id = 'e49' "
         "BEGIN SELECT RAISE(ABORT, 'stopped at the fiftieth row'); END");
  const std::string before = s.everything();
  EXPECT_EQ(store.apply("time_entry", rows, {{"cursorXid", "8"}, {"cursorSeq", 0}}).error(), "stopped at the fiftieth row");
  EXPECT_EQ(s.everything(), before);
  EXPECT_EQ(store.cursor("time_entry"), "'before' 'x' '3' 4");
  s.exec("DROP TRIGGER temp.stop_at_fifty");
  // With the trigger gone the same rows and the same cursor go through: one delete and sixty
  // inserts make 61.
  EXPECT_EQ(store.applied("time_entry", rows, {{"cursorXid", "8"}, {"cursorSeq", 0}})["applied_count"], 61);
}

TEST(CloudApplyMappingTest, TimeEntries) {
  LinkedStore store;
  const json base = {{"id", "e1"}, {"start_time", "2026-01-05T08:00:00Z"}, {"end_time", "2026-01-05T09:00:00Z"},
                     {"updated_at", "2026-01-05T09:00:00Z"}};
  // Lays changes over the base row. A discarded value removes the key, which a null could not
  // express: an absent key and a null are different input, as the `client_id` cases of the
  // projects show.
  auto row = [&](json more) {
    json r = base;
    for (auto& [key, value] : more.items()) {
      if (value.is_discarded()) r.erase(key);
      else r[key] = value;
    }
    return r;
  };
  const json gone(json::value_t::discarded);
  // `check_mapping` passes setup text through `fmt::format` with the owner's id, so `{}` marks the
  // place of the user id, and a literal brace in such a text would have to be doubled.
  const std::string project_a =
      "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('A', '{}', 'A', 'c', 'u')";
  // When the parts are given, duration is their sum: 600 + 60 + 0 = 660, and the row's own 1 is
  // ignored. The text " 5" isn't taken as an integer, so that row counts as having no parts and
  // "+7" is used as its duration. A project id is trimmed before it is looked up, and an unknown
  // one becomes NULL instead of failing the batch.
  check_mapping(store, "time_entry", "time_entries", "duration, productive_time, idle_time, break_time, project_id",
                {
                    {"the parts win over duration", row({{"productive_time", 600}, {"idle_time", 60}, {"break_time", 0},
                                                         {"duration", 1}}),
                     "660|600|60|0|NULL"},
                    {"no parts: duration as given", row({{"duration", 5}}), "5|0|0|0|NULL"},
                    {"no parts, no duration", row({}), "NULL|0|0|0|NULL"},
                    {"numeric text with a space is no integer", row({{"productive_time", " 5"}, {"duration", "+7"}}),
                     "7|0|0|0|NULL"},
                    {"an unknown project", row({{"project_id", "nowhere"}}), "NULL|0|0|0|NULL"},
                    {"a project here", row({{"project_id", " A "}}), "NULL|0|0|0|'A'", project_a},
                });
  // Shows the fallbacks: `created_at` takes `updated_at`, and both take the current time when
  // neither is there. A new row starts at `sync_version` 1, while an update keeps the local 4;
  // either way the row ends up synced.
  check_mapping(store, "time_entry", "time_entries",
                "tags, entry_type, is_active, end_time, status, created_at, updated_at, synced, sync_version",
                {
                    {"tags as an array", row({{"tags", json::array({"a", "b"})}}),
                     "'[\"a\",\"b\"]'|'work'|0|'2026-01-05T09:00:00Z'|NULL|'2026-01-05T09:00:00Z'|"
                     "'2026-01-05T09:00:00Z'|1|1"},
                    {"tags as a string stay JSON", row({{"tags", "x"}, {"created_at", "2026-01-04T00:00:00Z"}}),
                     "'\"x\"'|'work'|0|'2026-01-05T09:00:00Z'|NULL|'2026-01-04T00:00:00Z'|'2026-01-05T09:00:00Z'|1|1"},
                    {"an open entry from the cloud", row({{"is_active", "true"}, {"end_time", gone}, {"status", "RUNNING"},
                                                          {"entry_type", "break"}}),
                     "'[]'|'break'|1|NULL|'RUNNING'|'2026-01-05T09:00:00Z'|'2026-01-05T09:00:00Z'|1|1"},
                    {"no updated_at: now", row({{"updated_at", gone}}),
                     "'[]'|'work'|0|'2026-01-05T09:00:00Z'|NULL|'2026-01-05T12:00:00+00:00'|"
                     "'2026-01-05T12:00:00+00:00'|1|1"},
                    {"an update keeps sync_version", row({{"note", " n "}}),
                     "'[]'|'work'|0|'2026-01-05T09:00:00Z'|NULL|'2026-01-05T09:00:00Z'|'2026-01-05T09:00:00Z'|1|4",
                     "INSERT INTO time_entries (id, user_id, start_time, created_at, updated_at, sync_version, synced) "
                     "VALUES ('e1', '{}', 's', 'c', '2026-01-01T00:00:00Z', 4, 0)"},
                    {"no start_time", row({{"start_time", gone}}), "cloud sync row missing required field `start_time`"},
                });
}

TEST(CloudApplyMappingTest, ClientsAndProjects) {
  LinkedStore store;
  // The status is matched by exact case, so "Archived" falls back to active. 1e400 is beyond a
  // double's range of about 1.8e308 and is stored as NULL, not as infinity.
  check_mapping(store, "client", "clients", "name, status, default_rate, contact_name, email, created_at",
                {
                    {"Archived with a capital is active", {{"id", "c1"}, {"name", " Acme "}, {"status", "Archived"}},
                     "'Acme'|'active'|NULL|NULL|NULL|'2026-01-05T12:00:00+00:00'"},
                    {"archived", {{"id", "c1"}, {"name", "Acme"}, {"status", "archived"}, {"default_rate", 12.5}},
                     "'Acme'|'archived'|12.5|NULL|NULL|'2026-01-05T12:00:00+00:00'"},
                    {"a rate past the double range", {{"id", "c1"}, {"name", "Acme"}, {"default_rate", "1e400"},
                                                      {"contact_name", " Bo "}, {"email", ""}},
                     "'Acme'|'active'|NULL|'Bo'|NULL|'2026-01-05T12:00:00+00:00'"},
                    {"no name", {{"id", "c1"}}, "cloud sync row missing required field `name`"},
                });
  // An existing project with a client, for the cases in which the answer depends on what was
  // stored before. Its stamp is old enough for the incoming row to win.
  const std::string linked =
      "INSERT INTO projects (id, user_id, name, client_id, created_at, updated_at) VALUES ('p1', '{}', 'Old', 'c1', "
      "'c', '2026-01-01T00:00:00Z')";
  // Three kinds of input must be kept apart: without the `client_id` key the stored link stays,
  // with null or a blank it is cleared, and with an id it is replaced. Neither `c1` nor `c2`
  // exists as a client here, so the link is stored unchecked, unlike the project of a time entry.
  check_mapping(store, "project", "projects", "name, color, billing_method, rate, status, client_id",
                {
                    {"defaults", {{"id", "p1"}, {"name", "P"}}, "'P'|'#C77D4C'|'none'|NULL|'active'|NULL"},
                    {"no client_id key keeps the link", {{"id", "p1"}, {"name", "P"}, {"rate", "40"}},
                     "'P'|'#C77D4C'|'none'|40.0|'active'|'c1'", linked},
                    {"client_id null clears it", {{"id", "p1"}, {"name", "P"}, {"client_id", nullptr}},
                     "'P'|'#C77D4C'|'none'|NULL|'active'|NULL", linked},
                    {"client_id blank clears it", {{"id", "p1"}, {"name", "P"}, {"client_id", " "}},
                     "'P'|'#C77D4C'|'none'|NULL|'active'|NULL", linked},
                    {"client_id set", {{"id", "p1"}, {"name", "P"}, {"client_id", "c2"}, {"color", "#000000"},
                                       {"billing_method", "hourly"}, {"status", "completed"}},
                     "'P'|'#000000'|'hourly'|NULL|'completed'|'c2'", linked},
                });
}

TEST(CloudApplyMappingTest, FocusTemplatesAndAutostartRules) {
  LinkedStore store;
  // Minutes are stored as real numbers whether they come as text or as a number: "25" gives 25.0.
  // The flag follows the same reading as `deleted`, where "TRUE" is set and "yes" is not.
  check_mapping(store, "focus_template", "focus_templates",
                "name, template_type, work_minutes, break_minutes, is_default, short_label",
                {
                    {"numbers from text", {{"id", "f1"}, {"name", "Deep"}, {"template_type", "pomodoro"},
                                           {"work_minutes", "25"}, {"break_minutes", 5}, {"is_default", "TRUE"}},
                     "'Deep'|'pomodoro'|25.0|5.0|1|NULL"},
                    {"a default of yes is no flag", {{"id", "f1"}, {"name", "Deep"}, {"template_type", "custom"},
                                                     {"is_default", "yes"}, {"short_label", "D"}},
                     "'Deep'|'custom'|NULL|NULL|0|'D'"},
                    {"no template_type", {{"id", "f1"}, {"name", "Deep"}},
                     "cloud sync row missing required field `template_type`"},
                });
  const std::string local_rule =
      "INSERT INTO autostart_rules (id, user_id, app_name, project_id, trigger_enabled, created_at, updated_at) "
      "VALUES ('r1', '{}', 'Old', 'local-project', 0, 'c', '2026-01-01T00:00:00Z')";
  // A rule's project belongs to this device: the row's "cloud" is dropped and 'local-project'
  // survives the update. The switch has no such protection, since a row without `trigger_enabled`
  // turns the local 0 into 1.
  check_mapping(store, "autostart_rule", "autostart_rules", "app_name, exe_path, trigger_enabled, project_id",
                {
                    {"trigger_enabled absent is on", {{"id", "r1"}, {"app_name", "Editor"}}, "'Editor'|NULL|1|NULL"},
                    {"off as false", {{"id", "r1"}, {"app_name", "Editor"}, {"trigger_enabled", false}},
                     "'Editor'|NULL|0|NULL"},
                    {"the local project is never written",
                     {{"id", "r1"}, {"app_name", "Editor"}, {"exe_path", "/usr/bin/editor"}, {"project_id", "cloud"}},
                     "'Editor'|'/usr/bin/editor'|1|'local-project'", local_rule},
                    {"no app_name", {{"id", "r1"}}, "cloud sync row missing required field `app_name`"},
                });
}

// Whatever order the pulls bring the versions of one row in, the store ends on the largest stamp,
// even when that stamp came from a device whose clock ran ahead of a later edit.
TEST(CloudApplyTest, PullsConvergeOnTheLargestStamp) {
  struct Version {
    const char* stamp;
    const char* name;
  };
  // Edited in this real order: A (clock 5 minutes ahead) at 10:00, B at 10:02, C at 10:01 by
  // RFC 3339 with an offset; A's stamp is the largest and wins.
  std::vector<Version> versions = {
      {"2026-01-05T10:05:00Z", "A ahead"}, {"2026-01-05T10:02:00Z", "B later"}, {"2026-01-05T12:01:00+02:00", "C"}};
  LinkedStore store;
  auto& s = store.s;
  // Starts in ascending order because `next_permutation` returns false once it wraps round to the
  // sorted order; from there the loop runs through all six orders. The do-while form makes sure
  // that the first one is tried as well.
  std::vector<int> order = {0, 1, 2};
  log::Capture quiet;
  do {
    s.clear();
    // Each version goes in as a batch of its own, like separate pulls, so it meets whatever the
    // earlier ones left. C's 12:01+02:00 is 10:01Z and loses to 10:05Z; compared as text it would
    // be the largest and the store would end on C.
    for (int i : order) store.applied("project", json::array({store.owned(project("p", versions[i].stamp, {{"name", versions[i].name}}))}));
    EXPECT_EQ(s.row("SELECT name || ' ' || updated_at FROM projects"), "A ahead 2026-01-05T10:05:00Z")
        << order[0] << order[1] << order[2];
  } while (std::next_permutation(order.begin(), order.end()));
}
