/*
 * Tests how queued sync events are claimed, acknowledged, failed and counted, mostly by calling
 * the store's commands and reading the rows back with SQL. An event is pending until a claim
 * leases it as syncing, and a mark then makes it synced or failed, from where a claim may take it
 * again after a back-off. Events come either from add, which writes a row in any state a case
 * needs, or from the database triggers that fire when a tracked row changes. The clock stands
 * still at kNow unless a test moves it, so stamps are compared exactly. Tests built on a case
 * table mostly share one store and reset the tables they use before each case.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/sync_commands.hpp"
#include "services/sync_outbox.hpp"
#include "store_commands_support.hpp"
#include "util/text.hpp"

using namespace zendaro;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The store's clock starts here and the ages built by ago count back from here, so an event's age
// at the claim is exactly the duration a case names.
const time::Timestamp kNow = test::instant("2025-03-01T12:00:00Z");
// What the commands stamp at kNow.
const std::string kNowStamp = "2025-03-01T12:00:00+00:00";

// Gives the stamp of an instant before kNow, in the form the commands write. ago(5min - 1ms) is
// 11:55:00.001, one millisecond short of five minutes old.
std::string ago(std::chrono::milliseconds age) { return time::format_offset(kNow - age); }
// A trigger's or a row's stamp form.
std::string created(int minute, int second = 0) { return fmt::format("2025-03-01T10:{:02}:{:02}.000Z", minute, second); }

// One outbox row as a trigger, a claim or a mark would have left it.
struct Event {
  // Keep the fields in this order: the cases use designated initializers, which C++ accepts only
  // in declaration order.
  std::string id;
  std::string status = "pending";
  std::int64_t attempts = 0;
  std::optional<std::string> last_attempt = std::nullopt;
  // Events that name no time share this one, so the claim has to order them by something else,
  // such as the id.
  std::string created_at = created(0);
  // Falling back to the id gives each event an entity of its own, so events supersede each other
  // only where a case names a shared entity.
  std::string entity = "";  // empty: the id
  std::string operation = "upsert";
  std::string type = "project";
  std::string owner = "";  // empty: the case's owner
  std::optional<std::string> last_error = std::nullopt;
};

// Turns an optional into an SQL literal. The text is not escaped, so it must hold no single quote.
std::string quoted(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "NULL"; }

// Writes the row directly, past the triggers of the tracked tables, so a case can set up states
// such as a lease that is six minutes old. synced_at is not written; a test that needs it sets it
// afterwards.
void add(test::StoreCommands& s, const Event& e) {
  const std::string owner = e.owner.empty() ? s.owner : e.owner;
  // Doubled braces are fmt's escape for one brace: entity p1 gives the payload {"id":"p1"}. The
  // idempotency key is built from the id, so distinct ids give distinct keys.
  s.exec(fmt::format(
      "INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json, "
      "idempotency_key, status, attempt_count, last_attempt_at, last_error, created_at) VALUES ('{0}', '{1}', "
      "'device-1', '{2}', '{3}', '{4}', '{{\"id\":\"{3}\"}}', 'key-{0}', '{5}', {6}, {7}, {8}, '{9}')",
      e.id, owner, e.type, e.entity.empty() ? e.id : e.entity, e.operation, e.status, e.attempts,
      quoted(e.last_attempt), quoted(e.last_error), e.created_at));
}

// The second profile is the one the tests reach as s.other, for events that the commands must
// leave alone.
test::StoreSetup sync_setup() {
  return {.families = {register_sync_commands}, .start = kNow, .tick = false, .other_profile = true};
}

// The store's own start-up leaves the profile's event queued; each case starts from an empty outbox.
struct SyncStore : test::StoreCommands {
  SyncStore() : test::StoreCommands(sync_setup()) { exec("DELETE FROM sync_outbox"); }
};

// Keeps the order of the answer, because several tests check the order of a claim and not just its
// members.
std::vector<std::string> ids_of(const json& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(event["id"].get<std::string>());
  return out;
}

// This changes the store: the events it returns are now leased, so calling it twice in a row does
// not give the same answer. Without arguments the default limit applies.
std::vector<std::string> claim(test::StoreCommands& s, json args = json::object()) {
  return ids_of(s.value_of("claim_sync_outbox_events", args));
}

// Packs status, attempts, last attempt, synced_at and error into one line for comparison, such as
// "failed 3 <stamp> - offline". COALESCE is needed because joining a NULL with || would make the
// whole line NULL.
std::string status_of(test::StoreCommands& s, const std::string& id) {
  return s.row("SELECT status || ' ' || attempt_count || ' ' || COALESCE(last_attempt_at, '-') || ' ' || "
               "COALESCE(synced_at, '-') || ' ' || COALESCE(last_error, '-') FROM sync_outbox WHERE id = '" +
               id + "'");
}

std::string outbox_status(test::StoreCommands& s, const std::string& id) {
  return s.row("SELECT status FROM sync_outbox WHERE id = '" + id + "'");
}

// A session as the tracking store leaves it, with the given running columns.
void session(test::StoreCommands& s, const std::string& id, const std::string& running_columns,
             const std::string& stamp = created(1)) {
  // running_columns is pasted in as raw SQL and has to supply three values in order: end_time,
  // is_active and status. The stamp goes into created_at and updated_at, and the event queued by
  // the insert trigger carries it, which the tests use to fix the claim order.
  s.exec(fmt::format("INSERT INTO time_entries (id, user_id, start_time, end_time, is_active, status, created_at, "
                     "updated_at) VALUES ('{0}', '{1}', '2025-03-01T09:00:00.000Z', {2}, '{3}', '{3}')",
                     id, s.owner, running_columns, stamp));
}

void activity(test::StoreCommands& s, const std::string& id, const std::string& entry,
              const std::string& stamp = created(2)) {
  // created_at is the number 0 here while updated_at is text, so the stamp reaches the event
  // through updated_at. The default is one minute after a session's, which puts the activity event
  // behind the session's.
  s.exec(fmt::format("INSERT INTO activity_entries (id, user_id, time_entry_id, created_at, updated_at) VALUES "
                     "('{}', '{}', '{}', 0, '{}')",
                     id, s.owner, entry, stamp));
}

void segment(test::StoreCommands& s, const std::string& id, const std::string& entry,
             const std::string& stamp = created(3)) {
  // The default stamp of 10:03 sorts this event after the session at 10:01 and the activity row at
  // 10:02.
  s.exec(fmt::format("INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, end_time, duration, "
                     "created_at, updated_at) VALUES ('{0}', '{1}', '{2}', 'Editor', '2025-03-01T09:00:00.000Z', "
                     "'2025-03-01T09:01:00.000Z', 60, '{3}', '{3}')",
                     id, s.owner, entry, stamp));
}

// Finds an event queued by a trigger, whose id a test cannot know beforehand. If the entity has
// several events of that operation, the newest is taken, and the greater id breaks a tie.
std::string event_of(test::StoreCommands& s, const std::string& type, const std::string& entity,
                     const std::string& operation = "upsert") {
  return s.row(fmt::format("SELECT id FROM sync_outbox WHERE entity_type = '{}' AND entity_id = '{}' AND operation = "
                           "'{}' ORDER BY created_at DESC, id DESC LIMIT 1",
                           type, entity, operation));
}

}  // namespace

// Checks the pure rules without a store: the claim limit, the back-off, the length of an error
// text and the form of a stamp.
TEST(SyncOutboxRulesTest, ClampAndBackoff) {
  // A missing limit means 200, and a given one is forced into 1 to 500. So 0 and -3 become 1, and
  // 501 becomes 500.
  const struct {
    std::optional<std::int64_t> given;
    std::int64_t limit;
  } limits[] = {{std::nullopt, 200}, {0, 1}, {-3, 1}, {1, 1}, {200, 200}, {500, 500}, {501, 500}, {1000, 500}};
  // -99 only labels the case without a limit in a failure message.
  for (const auto& c : limits) EXPECT_EQ(sync_outbox::claim_limit(c.given), c.limit) << c.given.value_or(-99);

  // The wait starts at 5 minutes and doubles with each attempt after the first, up to 80. Three
  // attempts give 5 * 2 * 2 = 20 minutes and five give 80, where it stays for seven and nine. Zero
  // and negative counts wait as long as one attempt.
  const struct {
    std::int64_t attempts;
    std::int64_t minutes;
  } backoffs[] = {{-1, 5}, {0, 5}, {1, 5}, {2, 10}, {3, 20}, {4, 40}, {5, 80}, {7, 80}, {9, 80}};
  for (const auto& c : backoffs) EXPECT_EQ(sync_outbox::retry_backoff_minutes(c.attempts), c.minutes) << c.attempts;

  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "é";
  // The cut counts characters, not bytes. This accented letter takes two bytes in UTF-8, so 512
  // characters are 1024 bytes, and a cut by bytes would keep only half as many.
  const std::string cut = sync_outbox::error_text(accents);
  EXPECT_EQ(cut.size(), 1024u);
  EXPECT_EQ(text::char_count(cut), 512u);
  // Blanks at either end are part of the error and must not be trimmed.
  EXPECT_EQ(sync_outbox::error_text("  spaced  "), "  spaced  ");
  // A stamp keeps microseconds when there are some; at kNow itself, a whole second, it has no
  // fraction, as kNowStamp shows.
  EXPECT_EQ(sync_outbox::stamp(kNow + 345678us), "2025-03-01T12:00:00.345678+00:00");
}

// Runs against 600 claimable events, more than the highest limit, so the size of the answer shows
// the limit and not the length of the queue. A null limit has to act like a missing one.
TEST(SyncOutboxClaimTest, LimitIsClamped) {
  SyncStore s;
  const struct {
    json args;
    std::size_t claimed;
  } cases[] = {
      {{{"limit", 0}}, 1}, {{{"limit", -3}}, 1}, {{{"limit", 1}}, 1}, {{{"limit", 1000}}, 500},
      {json::object(), 200}, {{{"limit", nullptr}}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    s.exec("DELETE FROM sync_outbox");
    // Each event gets an entity of its own, because events of one entity would supersede each
    // other and fewer could be claimed. The remainder by 60 keeps the seconds of the stamp valid.
    s.exec(fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                       "INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, "
                       "payload_json, idempotency_key, status, created_at) SELECT printf('e%04d', i), '{}', 'd', "
                       "'project', printf('p%04d', i), 'upsert', '{{}}', printf('k%04d', i), 'pending', "
                       "printf('2025-03-01T10:00:%02d.000Z', i % 60) FROM n",
                       s.owner));
    EXPECT_EQ(claim(s, c.args).size(), c.claimed);
    // The number of leased rows must match the answer, so no event is leased without being handed
    // out.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE status = 'syncing'"),
              static_cast<std::int64_t>(c.claimed));
  }
}

// Covers which events are due, which one stands for an entity with several, and in what order they
// come. A superseded event becomes synced without ever being handed out, because the chosen event
// replaces it. If the newest event is dead or freshly leased, older ones of the same entity stay
// pending, since sending them would put an older change after a newer one.
TEST(SyncOutboxClaimTest, WhichEventsAreClaimed) {
  // The two waits treat this exact age differently. A failed event is due once 5 minutes have
  // passed, so one of this age is claimed. A lease runs out only when it is older than 5 minutes,
  // so the syncing event called "edge" stays leased.
  const std::string five_minutes_ago = ago(5min);
  struct Case {
    const char* what;
    // The order of insertion often differs from the expected order, so a claim that returned rows
    // as stored would fail.
    std::vector<Event> events;
    // The ids in the order the claim must return them: failed, then pending, then syncing, and by
    // creation time within each. In the ordering case f-early from 10:03 precedes f-late from
    // 10:06, and both precede p-early from 10:02. p-early and p-tie-b share a stamp, so the
    // smaller id goes first.
    std::vector<std::string> claimed;
    // Statuses after the claim ("status attempts last_attempt synced_at error").
    std::map<std::string, std::string> after = {};
  } cases[] = {
      {"no due event", {{.id = "s", .status = "synced"}}, {}, {{"s", "synced 0 - - -"}}},
      {"failed with 0 attempts waits 5 minutes",
       {{.id = "early", .status = "failed", .last_attempt = ago(5min - 1ms), .entity = "a"},
        {.id = "due", .status = "failed", .last_attempt = five_minutes_ago, .entity = "b"},
        {.id = "never-tried", .status = "failed", .entity = "c"}},
       {"due", "never-tried"},
       {{"early", "failed 0 " + ago(5min - 1ms) + " - -"}, {"due", "syncing 0 " + kNowStamp + " - -"}}},
      {"failed with 1 attempt waits 5 minutes",
       {{.id = "early", .status = "failed", .attempts = 1, .last_attempt = ago(5min - 1ms), .entity = "a"},
        {.id = "due", .status = "failed", .attempts = 1, .last_attempt = five_minutes_ago, .entity = "b"}},
       {"due"}},
      {"3 attempts wait 20 minutes",
       {{.id = "early", .status = "failed", .attempts = 3, .last_attempt = ago(20min - 1ms), .entity = "a"},
        {.id = "due", .status = "failed", .attempts = 3, .last_attempt = ago(20min), .entity = "b"}},
       {"due"}},
      {"7 attempts wait 80 minutes",
       {{.id = "early", .status = "failed", .attempts = 7, .last_attempt = ago(80min - 1ms), .entity = "a"},
        {.id = "due", .status = "failed", .attempts = 7, .last_attempt = ago(80min), .entity = "b"}},
       {"due"}},
      {"10 attempts are dead",
       {{.id = "dead", .status = "failed", .attempts = 10, .last_attempt = ago(1000min)},
        {.id = "deader", .status = "failed", .attempts = 12, .entity = "x"}},
       {}},
      {"a lease of 4 minutes is left alone, 6 minutes or no stamp is taken again",
       {{.id = "fresh", .status = "syncing", .last_attempt = ago(4min), .entity = "a"},
        {.id = "edge", .status = "syncing", .last_attempt = five_minutes_ago, .entity = "b"},
        {.id = "stale", .status = "syncing", .last_attempt = ago(6min), .entity = "c"},
        {.id = "unstamped", .status = "syncing", .entity = "d", .last_error = "boom"}},
       {"stale", "unstamped"},
       {{"fresh", "syncing 0 " + ago(4min) + " - -"}, {"unstamped", "syncing 0 " + kNowStamp + " - -"}}},
      {"two pending events of one entity give the newer; the older is superseded",
       {{.id = "old", .created_at = created(1), .entity = "p"}, {.id = "new", .created_at = created(2), .entity = "p"}},
       {"new"},
       {{"old", "synced 0 - " + kNowStamp + " -"}, {"new", "syncing 0 " + kNowStamp + " - -"}}},
      {"equal created_at: the greater id",
       {{.id = "a1", .entity = "p"}, {.id = "a2", .entity = "p"}}, {"a2"}, {{"a1", "synced 0 - " + kNowStamp + " -"}}},
      {"a stamp with a blank before the time sorts before RFC 3339 text",
       {{.id = "z-old", .created_at = "2025-03-01 10:00:00", .entity = "p"},
        {.id = "a-new", .created_at = created(0), .entity = "p"}},
       {"a-new"}},
      {"a dead newest event keeps older pending ones back",
       {{.id = "old", .created_at = created(1), .entity = "p"},
        {.id = "dead", .status = "failed", .attempts = 10, .created_at = created(2), .entity = "p"}},
       {},
       {{"old", "pending 0 - - -"}}},
      {"a fresh lease that is newer keeps older ones back",
       {{.id = "old", .created_at = created(1), .entity = "p"},
        {.id = "held", .status = "syncing", .last_attempt = ago(1min), .created_at = created(2), .entity = "p"}},
       {},
       {{"old", "pending 0 - - -"}}},
      {"a fresh lease is never superseded",
       {{.id = "leased", .status = "syncing", .last_attempt = ago(1min), .created_at = created(1), .entity = "p"},
        {.id = "stale", .status = "syncing", .last_attempt = ago(9min), .created_at = created(2), .entity = "p"},
        {.id = "failed", .status = "failed", .attempts = 10, .created_at = created(3), .entity = "p"},
        {.id = "new", .created_at = created(4), .entity = "p"}},
       {"new"},
       {{"leased", "syncing 0 " + ago(1min) + " - -"},
        {"stale", "synced 0 " + ago(9min) + " " + kNowStamp + " -"},
        {"failed", "synced 10 - " + kNowStamp + " -"}}},
      {"an open delete is newer than any upsert of its entity",
       {{.id = "gone", .created_at = created(1), .entity = "p", .operation = "delete"},
        {.id = "back", .created_at = created(2), .entity = "p"}},
       {"gone"},
       {{"back", "synced 0 - " + kNowStamp + " -"}}},
      {"an edit stamped after its delete (the clock set back) still loses to the delete",
       {{.id = "edit", .created_at = created(10), .entity = "p"},
        {.id = "delete", .created_at = created(0), .entity = "p", .operation = "delete"}},
       {"delete"},
       {{"edit", "synced 0 - " + kNowStamp + " -"}}},
      {"of two deletes the later one",
       {{.id = "d1", .created_at = created(1), .entity = "p", .operation = "delete"},
        {.id = "d2", .created_at = created(2), .entity = "p", .operation = "delete"}},
       {"d2"}},
      {"failed first, then pending, then syncing, oldest first in each",
       {{.id = "p-late", .created_at = created(5), .entity = "1"},
        {.id = "s-early", .status = "syncing", .created_at = created(1), .entity = "2"},
        {.id = "f-late", .status = "failed", .created_at = created(6), .entity = "3"},
        {.id = "p-early", .created_at = created(2), .entity = "4"},
        {.id = "f-early", .status = "failed", .attempts = 2, .last_attempt = ago(10min), .created_at = created(3),
         .entity = "5"},
        {.id = "s-late", .status = "syncing", .last_attempt = ago(7min), .created_at = created(4), .entity = "6"},
        {.id = "p-tie-b", .created_at = created(2), .entity = "7"}},
       {"f-early", "f-late", "p-early", "p-tie-b", "p-late", "s-early", "s-late"}},
      {"another owner's events are never claimed or superseded",
       {{.id = "mine", .created_at = created(1), .entity = "p"},
        {.id = "theirs-old", .created_at = created(0), .entity = "p", .owner = "other"},
        {.id = "theirs-new", .created_at = created(2), .entity = "p", .owner = "other"}},
       {"mine"},
       {{"theirs-old", "pending 0 - - -"}, {"theirs-new", "pending 0 - - -"}}},
  };
  // One store serves the whole table. A claim does not move the clock, so the ages computed from
  // kNow hold for the last case as well as the first.
  SyncStore s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.exec("DELETE FROM sync_outbox");
    // Copied on purpose: the word "other" is a placeholder that is replaced by the second
    // profile's real id, known only once the store exists.
    for (Event e : c.events) {
      if (e.owner == "other") e.owner = s.other;
      add(s, e);
    }
    EXPECT_EQ(claim(s), c.claimed);
    // Only the ids listed in `after` are checked, so a case can leave out rows that don't matter
    // to it.
    for (const auto& [id, expected] : c.after) EXPECT_EQ(status_of(s, id), expected) << id;
  }
}

// The answer must show the error that the claim itself removes from the row, so the caller can
// still see why the last try failed.
TEST(SyncOutboxClaimTest, AnswersEachEventAsItWasBeforeTheClaim) {
  // Two attempts mean a back-off of 10 minutes, so an attempt 11 minutes ago makes this event due.
  SyncStore s;
  add(s, {.id = "e1", .status = "failed", .attempts = 2, .last_attempt = ago(11min), .created_at = created(4),
          .entity = "p1", .last_error = "offline"});
  const nlohmann::ordered_json events = s.ordered_of("claim_sync_outbox_events", {{"limit", 5}});
  ASSERT_EQ(events.size(), 1u);
  // Comparing the text pins the order of the keys, and shows that the payload is a string holding
  // JSON, not a nested object.
  EXPECT_EQ(events[0].dump(),
            R"({"id":"e1","entityType":"project","entityId":"p1","operation":"upsert","createdAt":")" + created(4) +
                R"(","attemptCount":2,"lastError":"offline","payload":"{\"id\":\"p1\"}"})");
  // The claim stamps the lease and clears the error but leaves the attempt count at 2. Attempts
  // are counted when a failure is reported, not when an event is handed out.
  EXPECT_EQ(status_of(s, "e1"), "syncing 2 " + kNowStamp + " - -");
  // The event is now leased as of kNow, so a second claim finds nothing.
  EXPECT_EQ(s.value_of("claim_sync_outbox_events", json::object()), json::array());
}

// While a session runs, the upserts of the session, its activity row and its app segments wait, so
// unfinished data is not handed out. These events come from the insert triggers.
TEST(SyncOutboxClaimTest, RunningSessionsHoldBackTheirUpserts) {
  SyncStore s;
  session(s, "run", "NULL, 1, 'RUNNING'");
  activity(s, "act", "run");
  segment(s, "seg", "run");
  session(s, "done", "'2025-03-01T09:30:00.000Z', 0, 'FINALIZED'", created(5));
  // One event for each inserted row. If the triggers queued more or fewer, the counts below would
  // mean something else.
  ASSERT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox"), 4);

  EXPECT_EQ(claim(s), std::vector<std::string>{event_of(s, "time_entry", "done")});
  // Events held back are counted as deferred and not as pending, yet they still set the oldest
  // pending stamp, here the running session's 10:01. The finished session's event is leased by now
  // and appears in none of the counts.
  EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object()),
            json({{"pending_count", 0}, {"deferred_count", 3}, {"failed_count", 0}, {"dead_count", 0},
                  {"oldest_pending_at", created(1)}}));

  // The session ends: its row, its activity row and its segment go in their order.
  s.exec("UPDATE time_entries SET end_time = '2025-03-01T09:45:00.000Z', is_active = 0, status = 'FINALIZED', "
         "updated_at = '" + created(6) + "' WHERE id = 'run'");
  // The update moves the session's event to 10:06, behind the activity row at 10:02 and the
  // segment at 10:03. Oldest first therefore puts the session last.
  EXPECT_EQ(claim(s), (std::vector<std::string>{event_of(s, "activity_entry", "act"), event_of(s, "app_entry", "seg"),
                                                event_of(s, "time_entry", "run")}));
  EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object())["deferred_count"], 0);
}

// Each of three signs is enough on its own to hold the events back: is_active of 1, the status
// RUNNING, or a missing end_time. A NULL is_active is not a sign, as the finished case shows.
TEST(SyncOutboxClaimTest, WhatCountsAsARunningSession) {
  const struct {
    const char* what;
    std::string columns;  // end_time, is_active, status
    bool held;
  } cases[] = {
      {"active with an end", "'2025-03-01T09:30:00.000Z', 1, 'FINALIZED'", true},
      {"RUNNING with an end", "'2025-03-01T09:30:00.000Z', 0, 'RUNNING'", true},
      {"no end", "NULL, NULL, 'FINALIZED'", true},
      {"finished", "'2025-03-01T09:30:00.000Z', NULL, 'FINALIZED'", false},
  };
  SyncStore s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.exec("DELETE FROM activity_entries");
    s.clear();
    session(s, "entry", c.columns);
    activity(s, "act", "entry");
    segment(s, "seg", "entry");
    // Three events when nothing is held: the session, its activity row and its segment. All three
    // share the fate of the session.
    EXPECT_EQ(claim(s).size(), c.held ? 0u : 3u);
  }

  // Deletes never wait, and another owner's running entry of the same id holds nothing back.
  s.exec("DELETE FROM activity_entries");
  s.clear();
  session(s, "entry", "NULL, 1, 'RUNNING'");
  segment(s, "seg", "entry");
  // Deleting the segment queues a delete event, which goes out although its session is still
  // running. The session's own upsert stays behind, so the delete is the only event claimed.
  s.exec("DELETE FROM app_entries WHERE id = 'seg'");
  EXPECT_EQ(claim(s), std::vector<std::string>{event_of(s, "app_entry", "seg", "delete")});
  s.exec("DELETE FROM sync_outbox");
  // The entry still looks running but now belongs to the other profile. The search for a running
  // session has to match the owner as well as the id, or "mine" would wait for somebody else's
  // session.
  s.exec("UPDATE time_entries SET user_id = '" + s.other + "' WHERE id = 'entry'");
  add(s, {.id = "mine", .entity = "entry", .type = "time_entry"});
  EXPECT_EQ(claim(s), std::vector<std::string>{"mine"});
}

// An acknowledgement closes the event and then tells the row it came from that it is synced. A row
// is flagged only if no other event of it is still open, and a dead event counts as open. A delete
// flags its tombstone instead, even when a later upsert of the same entity is pending.
TEST(SyncOutboxMarkTest, MarkSynced) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    // The ids are passed as given, including unknown ones and those of the other profile. Such ids
    // are skipped without an error.
    json ids;
    std::string error;  // empty: success
    std::map<std::string, std::string> after;
    // Rows' `synced` after the mark: project p1 and the tombstone of project gone.
    std::string row_synced = "0";
    // Starts as "0" because only a case that acknowledges a delete should change the tombstone.
    std::string tombstone_synced = "0";
  } cases[] = {
      {"an upsert marks its row", {{.id = "u", .status = "syncing", .entity = "p1"}}, json::array({"u"}), "",
       {{"u", "synced 0 - " + kNowStamp + " -"}}, "1"},
      {"a delete marks its tombstone",
       {{.id = "d", .status = "syncing", .entity = "gone", .operation = "delete"},
        {.id = "later", .entity = "gone"}},
       json::array({"d"}), "", {{"d", "synced 0 - " + kNowStamp + " -"}}, "0", "1"},
      {"a newer pending upsert keeps the row unsynced",
       {{.id = "u", .status = "syncing", .created_at = created(1), .entity = "p1"},
        {.id = "next", .created_at = created(2), .entity = "p1"}},
       json::array({"u"}), "", {{"u", "synced 0 - " + kNowStamp + " -"}, {"next", "pending 0 - - -"}}, "0"},
      {"a dead event of the row counts as open",
       {{.id = "u", .status = "syncing", .entity = "p1"},
        {.id = "dead", .status = "failed", .attempts = 10, .entity = "p1"}},
       json::array({"u"}), "", {}, "0"},
      {"any status is acknowledged, the error cleared",
       {{.id = "f", .status = "failed", .attempts = 3, .entity = "p1", .last_error = "x"}}, json::array({"f"}), "",
       {{"f", "synced 3 - " + kNowStamp + " -"}}, "1"},
      {"unknown and foreign ids are skipped",
       {{.id = "mine", .status = "syncing", .entity = "p1"}, {.id = "theirs", .status = "syncing", .owner = "other"}},
       json::array({"nope", "theirs", "mine"}), "", {{"mine", "synced 0 - " + kNowStamp + " -"}, {"theirs", "syncing 0 - - -"}},
       "1"},
      {"an unknown entity type rolls the whole mark back",
       {{.id = "first", .status = "syncing", .entity = "p1"},
        {.id = "odd", .status = "syncing", .entity = "w", .type = "widget"}},
       json::array({"first", "odd"}), "unsupported sync outbox entity type: widget",
       {{"first", "syncing 0 - - -"}, {"odd", "syncing 0 - - -"}}, "0"},
      {"an unknown type is no matter while a later change is open",
       {{.id = "odd", .status = "syncing", .entity = "w", .type = "widget"},
        {.id = "odd-next", .entity = "w", .type = "widget"}},
       json::array({"odd"}), "", {{"odd", "synced 0 - " + kNowStamp + " -"}}},
      {"an empty list", {{.id = "u", .status = "syncing", .entity = "p1"}}, json::array(), "",
       {{"u", "syncing 0 - - -"}}},
  };
  SyncStore s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.clear();
    // Project p1 starts unsynced, so a "1" afterwards can only come from the mark.
    s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at, synced) VALUES ('p1', '" + s.owner +
           "', 'P', 'c', 'u', 0)");
    s.exec("INSERT INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, deleted_at) "
           "VALUES ('t', 'project', 'gone', '" + s.owner + "', 'device-1', 'd')");
    // This has to come after the project is inserted, because its trigger queues an event of p1.
    // Left in place, that event would count as open and keep the row unsynced.
    s.exec("DELETE FROM sync_outbox");
    for (Event e : c.events) {
      if (e.owner == "other") e.owner = s.other;
      add(s, e);
    }
    // Taken after the setup, so the comparison below covers only what the command did.
    const std::string before = s.everything();
    const Outcome outcome = s.call("mark_sync_outbox_events_synced", {{"eventIds", c.ids}});
    if (c.error.empty()) {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(*outcome, nullptr);
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), c.error);
    }
    // A failed mark must leave nothing behind. In the widget case "first" is valid and comes
    // before "odd", so its change has to be undone when "odd" is refused. An empty list is a
    // success that writes nothing.
    if (c.ids.empty() || !c.error.empty()) {
      EXPECT_EQ(s.everything(), before);
    }
    for (const auto& [id, expected] : c.after) EXPECT_EQ(status_of(s, id), expected) << id;
    EXPECT_EQ(s.row("SELECT synced FROM projects WHERE id = 'p1'"), c.row_synced);
    EXPECT_EQ(s.row("SELECT synced FROM sync_tombstones WHERE id = 't'"), c.tombstone_synced);
  }
}

// Goes through the entity types to check that each leads to its own table, since the names don't
// always match: app_category, for one, is kept in app_category_map.
TEST(SyncOutboxMarkTest, EveryEntityTypeFindsItsRow) {
  SyncStore s;
  const std::string o = s.owner;
  // The profile row exists already, so it is reset here to start unsynced like the rows the other
  // cases insert.
  s.exec("UPDATE user_profile SET synced = 0");
  const struct {
    const char* type;
    std::string insert;  // a row of id 'r' (the profile: the owner's own row)
    std::string synced;  // the row's flag
  } cases[] = {
      {"profile", "", "SELECT synced FROM user_profile WHERE id = '" + o + "'"},
      {"onboarding_response",
       "INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) VALUES ('r', '" +
           o + "', 'q', '1', 'a')",
       "SELECT synced FROM onboarding_responses_local WHERE id = 'r'"},
      {"privacy_consent",
       "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) VALUES ('r', '" +
           o + "', 'v1', 'a', 'h')",
       "SELECT synced FROM privacy_consents_local WHERE id = 'r'"},
      {"client", "INSERT INTO clients (id, user_id, name, created_at, updated_at) VALUES ('r', '" + o + "', 'C', 'c', 'u')",
       "SELECT synced FROM clients WHERE id = 'r'"},
      {"project",
       "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('r', '" + o + "', 'P', 'c', 'u')",
       "SELECT synced FROM projects WHERE id = 'r'"},
      {"time_entry",
       "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) VALUES ('r', '" + o +
           "', 's', 'e', 'c', 'u')",
       "SELECT synced FROM time_entries WHERE id = 'r'"},
      {"activity_entry",
       "INSERT INTO activity_entries (id, user_id, time_entry_id, created_at, updated_at) VALUES ('r', '" + o +
           "', 'r', 0, 'u')",
       "SELECT synced FROM activity_entries WHERE id = 'r'"},
      {"app_entry",
       "INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, end_time, duration, created_at, "
       "updated_at) VALUES ('r', '" + o + "', 'r', 'A', 's', 'e', 1, 'c', 'u')",
       "SELECT synced FROM app_entries WHERE id = 'r'"},
      {"app_icon",
       "INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at) VALUES ('r', '" + o +
           "', 'A', 'k', 'c', 'u')",
       "SELECT synced FROM app_icons WHERE id = 'r'"},
      {"app_category",
       "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) VALUES ('r', '" + o +
           "', 'A', 'Dev', 'c', 'u')",
       "SELECT synced FROM app_category_map WHERE id = 'r'"},
      {"focus_template",
       "INSERT INTO focus_templates (id, user_id, name, template_type, work_minutes, break_minutes, created_at, "
       "updated_at) VALUES ('r', '" + o + "', 'F', 'pomodoro', 25, 5, 'c', 'u')",
       "SELECT synced FROM focus_templates WHERE id = 'r'"},
      {"autostart_rule",
       "INSERT INTO autostart_rules (id, user_id, app_name, exe_path, created_at, updated_at) VALUES ('r', '" + o +
           "', 'A', '/x', 'c', 'u')",
       "SELECT synced FROM autostart_rules WHERE id = 'r'"},
  };
  // The rows stay from case to case. The activity and app entry rows name time entry 'r', which an
  // earlier case inserted, so keep the time entry case ahead of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    if (!c.insert.empty()) s.exec(c.insert);
    // Drops the event that the insert trigger queued, leaving "e" as the only one. A second open
    // event would stop the mark from flagging the row.
    s.exec("DELETE FROM sync_outbox");
    // A profile event carries the owner's own id as its entity, as there is no separate row 'r'
    // for it.
    add(s, {.id = "e", .status = "syncing", .entity = std::string(c.type) == "profile" ? o : "r", .type = c.type});
    // Checked before the mark as well, so that the "1" below proves a change.
    EXPECT_EQ(s.row(c.synced), "0");
    ASSERT_TRUE(s.call("mark_sync_outbox_events_synced", {{"eventIds", {"e"}}}));
    EXPECT_EQ(s.row(c.synced), "1");
    EXPECT_EQ(outbox_status(s, "e"), "synced");
  }
  // The acknowledgement wrote no `updated_at`, so no trigger queued anything.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox"), 1);
}

// A reported failure sets the status, stamps the attempt and stores the error. It also adds one
// attempt, 2 to 3 here, unless countAttempt is false; leaving it out or passing null counts like
// true.
TEST(SyncOutboxMarkTest, MarkFailed) {
  // This character takes three bytes in UTF-8. Keeping 512 whole characters out of 600 shows that
  // the cut neither counts bytes nor splits a character.
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "日";
  std::string kept;
  for (int i = 0; i < 512; ++i) kept += "日";
  struct Case {
    const char* what;
    json args;
    std::map<std::string, std::string> after;
  } cases[] = {
      {"countAttempt absent counts", {{"eventIds", {"a"}}, {"error", "offline"}},
       {{"a", "failed 3 " + kNowStamp + " - offline"}}},
      {"countAttempt null counts", {{"eventIds", {"a"}}, {"error", "offline"}, {"countAttempt", nullptr}},
       {{"a", "failed 3 " + kNowStamp + " - offline"}}},
      {"countAttempt true counts", {{"eventIds", {"a"}}, {"error", "offline"}, {"countAttempt", true}},
       {{"a", "failed 3 " + kNowStamp + " - offline"}}},
      {"countAttempt false does not", {{"eventIds", {"a"}}, {"error", "offline"}, {"countAttempt", false}},
       {{"a", "failed 2 " + kNowStamp + " - offline"}}},
      {"a long error of multi-byte characters keeps 512 of them", {{"eventIds", {"a"}}, {"error", accents}},
       {{"a", "failed 3 " + kNowStamp + " - " + kept}}},
      {"any status, even synced", {{"eventIds", {"s", "a"}}, {"error", " e "}, {"countAttempt", false}},
       {{"s", "failed 0 " + kNowStamp + " then  e "}, {"a", "failed 2 " + kNowStamp + " -  e "}}},
      {"unknown and foreign ids change nothing", {{"eventIds", {"nope", "theirs"}}, {"error", "x"}},
       {{"a", "syncing 2 - - -"}, {"theirs", "syncing 0 - - -"}}},
      {"an empty list", {{"eventIds", json::array()}, {"error", "x"}}, {{"a", "syncing 2 - - -"}}},
  };
  SyncStore s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.exec("DELETE FROM sync_outbox");
    add(s, {.id = "a", .status = "syncing", .attempts = 2});
    // A synced event can be marked failed too. Its old error is replaced, but synced_at keeps its
    // value, which is why the expected line still contains "then".
    add(s, {.id = "s", .status = "synced", .last_error = "ago"});
    add(s, {.id = "theirs", .status = "syncing", .owner = s.other});
    // Set by hand because add leaves synced_at empty. A word in place of a stamp makes it plain
    // whether the mark touched it.
    s.exec("UPDATE sync_outbox SET synced_at = 'then' WHERE id = 's'");
    EXPECT_EQ(s.value_of("mark_sync_outbox_events_failed", c.args), nullptr);
    for (const auto& [id, expected] : c.after) EXPECT_EQ(status_of(s, id), expected) << id;
  }
}

// Values are not converted: the text "7" is no integer, and neither is 2.5. Null is refused for
// the required error text, though the other tests show that it counts as absent for the optional
// limit and countAttempt.
TEST(SyncOutboxMarkTest, ArgumentsThatDoNotParse) {
  const struct {
    const char* command;
    json args;
    std::string error;
  } cases[] = {
      {"claim_sync_outbox_events", {{"limit", "7"}},
       "invalid args `limit` for command `claim_sync_outbox_events`: type must be integer, but is string"},
      {"claim_sync_outbox_events", {{"limit", 2.5}},
       "invalid args `limit` for command `claim_sync_outbox_events`: type must be integer, but is number"},
      {"mark_sync_outbox_events_synced", {{"eventIds", "a"}},
       "invalid args `eventIds` for command `mark_sync_outbox_events_synced`: type must be array, but is string"},
      {"mark_sync_outbox_events_synced", {{"eventIds", {"a", 1}}},
       "invalid args `eventIds` for command `mark_sync_outbox_events_synced`: type must be string, but is number"},
      {"mark_sync_outbox_events_synced", json::object(),
       "invalid args `eventIds` for command `mark_sync_outbox_events_synced`: command mark_sync_outbox_events_synced "
       "missing required key eventIds"},
      {"mark_sync_outbox_events_failed", {{"eventIds", {"a"}}},
       "invalid args `error` for command `mark_sync_outbox_events_failed`: command mark_sync_outbox_events_failed "
       "missing required key error"},
      {"mark_sync_outbox_events_failed", {{"eventIds", {"a"}}, {"error", "x"}, {"countAttempt", "yes"}},
       "invalid args `countAttempt` for command `mark_sync_outbox_events_failed`: type must be boolean, but is string"},
      {"mark_sync_snapshot_failed", {{"error", nullptr}},
       "invalid args `error` for command `mark_sync_snapshot_failed`: type must be string, but is null"},
  };
  SyncStore s;
  // Event "a" is there to be changed by mistake: several bad calls name it, and the store must
  // look the same after all of them.
  add(s, {.id = "a"});
  const std::string before = s.everything();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(s.error_of(c.command, c.args), c.error);
  }
  EXPECT_EQ(s.everything(), before);
}

// Pending, deferred, failed and dead are separate counts, and leased or synced events belong to
// none of them.
TEST(SyncOutboxStatusTest, CountsTheQueue) {
  SyncStore s;
  // An empty queue answers zeros and a null stamp. Comparing the text also pins the names and the
  // order of the keys.
  EXPECT_EQ(s.ordered_of("get_sync_outbox_status", json::object()).dump(),
            R"({"pending_count":0,"deferred_count":0,"failed_count":0,"dead_count":0,"oldest_pending_at":null})");

  session(s, "run", "NULL, 1, 'RUNNING'", created(0, 30));  // deferred, and the oldest pending
  add(s, {.id = "p1", .created_at = created(3)});
  add(s, {.id = "p2", .created_at = created(2)});
  // Nine attempts still count as failed and ten or more as dead. These events are from 10:00:00,
  // older than the session's 10:00:30, and must not become the oldest pending stamp.
  add(s, {.id = "f", .status = "failed", .attempts = 9, .created_at = created(0)});
  add(s, {.id = "x", .status = "failed", .attempts = 10, .created_at = created(0)});
  add(s, {.id = "y", .status = "failed", .attempts = 11, .created_at = created(0)});
  add(s, {.id = "s", .status = "syncing", .created_at = created(0)});
  add(s, {.id = "done", .status = "synced", .created_at = created(0)});
  // A stamp from the year 2000 would win as the oldest pending one if the other profile's events
  // were not filtered out.
  for (const char* status : {"pending", "failed", "syncing"})
    add(s, {.id = std::string("theirs-") + status, .status = status, .created_at = "2000-01-01T00:00:00.000Z",
            .owner = s.other});
  // Two pending (p1 and p2), one deferred (the running session), one failed (f) and two dead (x
  // and y). The oldest stamp is that of the deferred session.
  EXPECT_EQ(s.ordered_of("get_sync_outbox_status", json::object()).dump(),
            R"({"pending_count":2,"deferred_count":1,"failed_count":1,"dead_count":2,"oldest_pending_at":")" +
                created(0, 30) + R"("})");
}

// Runs the outbox commands as one profile and checks that the other profile's events and project
// come out exactly as they went in.
TEST(SyncOutboxStatusTest, NoCommandReadsOrChangesAnotherOwnersEvents) {
  SyncStore s;
  for (const char* status : {"pending", "failed", "syncing", "synced"})
    add(s, {.id = std::string("theirs-") + status, .status = status, .entity = "shared", .owner = s.other});
  // Both profiles use the entity "shared", so a claim that compared entities without their owner
  // would supersede the other profile's events or let them block this one.
  add(s, {.id = "mine", .entity = "shared"});
  s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at, synced) VALUES ('their-row', '" + s.other +
         "', 'P', 'c', 'u', 0)");
  // Joins the columns a command could change, with NULL as an empty text so that one missing value
  // does not blank the whole line.
  auto before = s.rows("SELECT id || status || attempt_count || COALESCE(last_attempt_at, '') || "
                       "COALESCE(synced_at, '') || COALESCE(last_error, '') FROM sync_outbox WHERE local_profile_id "
                       "= '" + s.other + "' ORDER BY id");
  // Appended to the event lines so that a single comparison covers the project's flag too.
  before.push_back(s.row("SELECT synced FROM projects WHERE id = 'their-row'"));
  const json ids = {"theirs-pending", "theirs-failed", "theirs-syncing", "theirs-synced"};
  EXPECT_EQ(claim(s), std::vector<std::string>{"mine"});
  EXPECT_EQ(s.value_of("mark_sync_outbox_events_synced", {{"eventIds", ids}}), nullptr);
  EXPECT_EQ(s.value_of("mark_sync_outbox_events_failed", {{"eventIds", ids}, {"error", "x"}}), nullptr);
  // The other profile's failed event is not counted, and the call that named foreign ids made no
  // event of this profile fail.
  EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object())["failed_count"], 0);
  for (const char* command : {"mark_sync_snapshot_syncing", "mark_sync_snapshot_synced"})
    EXPECT_EQ(s.value_of(command, json::object()), nullptr) << command;
  EXPECT_EQ(s.value_of("mark_sync_snapshot_failed", {{"error", "x"}}), nullptr);
  auto after = s.rows("SELECT id || status || attempt_count || COALESCE(last_attempt_at, '') || "
                      "COALESCE(synced_at, '') || COALESCE(last_error, '') FROM sync_outbox WHERE local_profile_id = '" +
                      s.other + "' ORDER BY id");
  after.push_back(s.row("SELECT synced FROM projects WHERE id = 'their-row'"));
  EXPECT_EQ(after, before);
}

// The snapshot marks act on the whole account instead of a list of ids. All three change the
// owner's open events, and only the "synced" one flags the data rows as well.
TEST(SyncSnapshotMarkTest, WholeAccountMarks) {
  SyncStore s;
  const std::string o = s.owner;
  // The owner's rows in several synced tables, the other owner's beside them, all unsynced.
  const auto seed_rows = [&] {
    s.exec("DELETE FROM privacy_consents_local");
    s.clear();
    // Inside the lambda because a case may have flagged the profile, and the next one needs it
    // unsynced again.
    s.exec("UPDATE user_profile SET synced = 0");
    for (const std::string& who : {o, s.other}) {
      s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p-" + who + "', '" + who +
             "', 'P', 'c', 'u')");
      s.exec("INSERT INTO clients (id, user_id, name, created_at, updated_at) VALUES ('c-" + who + "', '" + who +
             "', 'C', 'c', 'u')");
      s.exec("INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) VALUES ('t-" + who +
             "', '" + who + "', 's', 'e', 'c', 'u')");
      s.exec("INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
             "VALUES ('pc-" + who + "', '" + who + "', 'v1', 'a', 'h')");
    }
    // The inserts above queued events through their triggers. They are removed so that the final
    // count can be checked against the events of the case.
    s.exec("DELETE FROM sync_outbox");
    s.exec("INSERT INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, deleted_at) VALUES "
           "('tomb', 'project', 'gone', '" + o + "', 'device-1', 'd')");
  };
  // Adds up the unsynced rows of five tables. After seeding, each profile has one project, one
  // client, one time entry, one consent and its own profile row, which makes 5.
  const auto unsynced = [&](const std::string& who) {
    return s.count("SELECT (SELECT COUNT(*) FROM projects WHERE synced = 0 AND user_id = '" + who + "') + "
                   "(SELECT COUNT(*) FROM clients WHERE synced = 0 AND user_id = '" + who + "') + "
                   "(SELECT COUNT(*) FROM time_entries WHERE synced = 0 AND user_id = '" + who + "') + "
                   "(SELECT COUNT(*) FROM privacy_consents_local WHERE synced = 0 AND user_id = '" + who + "') + "
                   "(SELECT COUNT(*) FROM user_profile WHERE synced = 0 AND id = '" + who + "')");
  };

  struct Case {
    const char* what;
    std::vector<Event> events;
    const char* command;
    json args;
    // Dead events are not spared: "syncing" leases one with 10 attempts again, and "failed" raises
    // it to 11. A lease that is already running keeps its own stamp under "syncing", but "failed"
    // stamps it anew.
    std::map<std::string, std::string> after;
  } cases[] = {
      {"synced with no open event still marks every row", {}, "mark_sync_snapshot_synced", json::object(), {}},
      {"synced moves open events, leaves synced ones and tombstones",
       {{.id = "p", .entity = "1"},
        {.id = "f", .status = "failed", .attempts = 10, .entity = "2", .last_error = "e"},
        {.id = "l", .status = "syncing", .last_attempt = ago(1min), .entity = "3"},
        {.id = "s", .status = "synced", .entity = "4"}},
       "mark_sync_snapshot_synced", json::object(),
       {{"p", "synced 0 - " + kNowStamp + " -"},
        {"f", "synced 10 - " + kNowStamp + " -"},
        {"l", "synced 0 " + ago(1min) + " " + kNowStamp + " -"},
        {"s", "synced 0 - then -"}}},
      {"syncing takes pending and failed, dead ones too; leases keep their stamp",
       {{.id = "p", .entity = "1"},
        {.id = "f", .status = "failed", .attempts = 10, .last_attempt = ago(3min), .entity = "2", .last_error = "e"},
        {.id = "l", .status = "syncing", .last_attempt = ago(1min), .entity = "3"},
        {.id = "s", .status = "synced", .entity = "4"}},
       "mark_sync_snapshot_syncing", json::object(),
       {{"p", "syncing 0 " + kNowStamp + " - -"},
        {"f", "syncing 10 " + kNowStamp + " - -"},
        {"l", "syncing 0 " + ago(1min) + " - -"},
        {"s", "synced 0 - then -"}}},
      {"failed counts every attempt, 10 to 11",
       {{.id = "p", .entity = "1"},
        {.id = "f", .status = "failed", .attempts = 10, .entity = "2"},
        {.id = "l", .status = "syncing", .last_attempt = ago(1min), .entity = "3"},
        {.id = "s", .status = "synced", .entity = "4"}},
       "mark_sync_snapshot_failed", {{"error", std::string(600, 'x')}},
       {{"p", "failed 1 " + kNowStamp + " - " + std::string(512, 'x')},
        {"f", "failed 11 " + kNowStamp + " - " + std::string(512, 'x')},
        {"l", "failed 1 " + kNowStamp + " - " + std::string(512, 'x')},
        {"s", "synced 0 - then -"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed_rows();
    for (const auto& e : c.events) add(s, e);
    // Marks the events that were synced beforehand, so a command that stamped them again would
    // replace "then".
    s.exec("UPDATE sync_outbox SET synced_at = 'then' WHERE status = 'synced'");
    // Added after the stamping above, as a pending event of the other profile that must remain
    // "pending 0 - - -".
    add(s, {.id = "theirs", .owner = s.other});
    EXPECT_EQ(s.value_of(c.command, c.args), nullptr);
    for (const auto& [id, expected] : c.after) EXPECT_EQ(status_of(s, id), expected) << id;
    const bool rows = std::string(c.command) == "mark_sync_snapshot_synced";
    // Either all five rows are flagged or none, depending on the command.
    EXPECT_EQ(unsynced(o), rows ? 0 : 5);
    EXPECT_EQ(unsynced(s.other), 5);
    // The tombstone stays unsynced even under "synced", although the project, client and other
    // rows are flagged.
    EXPECT_EQ(s.row("SELECT synced FROM sync_tombstones WHERE id = 'tomb'"), "0");
    EXPECT_EQ(status_of(s, "theirs"), "pending 0 - - -");
    // The marks write no `updated_at`: no trigger queued a new event.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox"), static_cast<std::int64_t>(c.events.size()) + 1);
  }

  // A dead event made "syncing" comes back to the claim once its lease has run out.
  seed_rows();
  // Ten attempts would keep a failed event out of a claim for good. Once leased it follows the
  // rule for leases, which does not look at the attempts.
  add(s, {.id = "dead", .status = "failed", .attempts = 10});
  EXPECT_EQ(s.value_of("mark_sync_snapshot_syncing", json::object()), nullptr);
  // Exactly 5 minutes is not yet over the limit, so the lease holds; one millisecond more ends it.
  s.clock.advance(5min);
  EXPECT_EQ(claim(s), std::vector<std::string>{});
  s.clock.advance(1ms);
  EXPECT_EQ(claim(s), std::vector<std::string>{"dead"});
}

// Follows one project through an edit during its upload, the acknowledgement of both events and a
// failed upload that is tried again.
TEST(SyncOutboxTriggersTest, AChangeWhileSyncingIsNotLost) {
  SyncStore s;
  s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p', '" + s.owner +
         "', 'P', '" + created(0) + "', '" + created(0) + "')");
  const auto first = claim(s);
  ASSERT_EQ(first.size(), 1u);

  // Renamed while the upload is in flight: a follow-up event, not a re-arm of the leased one.
  s.exec("UPDATE projects SET name = 'Q', synced = 0, updated_at = '" + created(1) + "' WHERE id = 'p'");
  // The edit must add an event of its own. Changing the leased one would let the running upload's
  // acknowledgement close an edit it never sent.
  ASSERT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE status = 'pending'"), 1);
  EXPECT_EQ(s.value_of("mark_sync_outbox_events_synced", {{"eventIds", first}}), nullptr);
  // The first acknowledgement closes its event, but the follow-up is still open, so the row must
  // not be called synced yet.
  EXPECT_EQ(s.row("SELECT synced FROM projects WHERE id = 'p'"), "0");

  const auto next = claim(s);
  ASSERT_EQ(next.size(), 1u);
  // Different ids show that the second claim returned the follow-up and not the first event again.
  EXPECT_NE(next, first);
  EXPECT_EQ(s.value_of("mark_sync_outbox_events_synced", {{"eventIds", next}}), nullptr);
  // No open event is left for the project, so this acknowledgement may flag the row.
  EXPECT_EQ(s.row("SELECT synced FROM projects WHERE id = 'p'"), "1");
  EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object())["pending_count"], 0);

  // A failed upload, retried once its back-off has passed.
  s.exec("UPDATE projects SET name = 'R', updated_at = '" + created(2) + "' WHERE id = 'p'");
  const auto third = claim(s);
  ASSERT_EQ(third.size(), 1u);
  // This counts as the first attempt, so the back-off is 5 minutes from the current time.
  EXPECT_EQ(s.value_of("mark_sync_outbox_events_failed", {{"eventIds", third}, {"error", "offline"}}), nullptr);
  s.clock.advance(5min - 1ms);
  EXPECT_EQ(claim(s), std::vector<std::string>{});
  s.clock.advance(1ms);
  // The same event comes back, exactly when the 5 minutes are over. A retry does not queue a new
  // one.
  EXPECT_EQ(claim(s), third);
}

// The time order of the two events is wrong here, so the claim has to prefer the delete for what
// it is and not for when it was stamped.
TEST(SyncOutboxTriggersTest, ADeleteAfterTheClockWasSetBackWins) {
  SyncStore s;
  s.exec("INSERT INTO time_entries (id, user_id, start_time, end_time, is_active, status, created_at, updated_at) "
         "VALUES ('t', '" + s.owner + "', 's', 'e', 0, 'FINALIZED', '" + time::format_millis_z(kNow) + "', '" +
         time::format_millis_z(kNow) + "')");
  // The upsert is stamped 12:00. With the clock at 11:50 the delete's trigger gives it an earlier
  // stamp, as if it had come first.
  s.clock.set(kNow - 10min);
  s.exec("DELETE FROM time_entries WHERE id = 't'");
  const std::string upsert = event_of(s, "time_entry", "t");
  const std::string removal = event_of(s, "time_entry", "t", "delete");
  // Makes sure the stamps really are in the wrong order, since otherwise the delete would win by
  // time and the test would prove nothing. Comparing text works because both stamps have the same
  // form.
  ASSERT_LT(s.row("SELECT created_at FROM sync_outbox WHERE id = '" + removal + "'"),
            s.row("SELECT created_at FROM sync_outbox WHERE id = '" + upsert + "'"));

  EXPECT_EQ(claim(s), std::vector<std::string>{removal});
  // The upsert is superseded, so it is closed without being uploaded and cannot bring the deleted
  // entry back.
  EXPECT_EQ(outbox_status(s, upsert), "synced");
  EXPECT_EQ(s.value_of("mark_sync_outbox_events_synced", {{"eventIds", {removal}}}), nullptr);
  // The delete trigger wrote this tombstone, and acknowledging the delete flags it.
  EXPECT_EQ(s.row("SELECT synced FROM sync_tombstones WHERE entity_id = 't'"), "1");
}

// Two threads claim and mark events on one store at the same time. An event must never be held by
// both, and over the whole run each is leased exactly once.
TEST(SyncOutboxConcurrencyTest, TwoRunsNeverLeaseOneEventTwice) {
  constexpr int kRounds = 200;
  constexpr int kThreads = 2;
  SyncStore s;
  // One event, of an entity of its own, for every claim the two runs make.
  s.exec(fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
                     "INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, "
                     "payload_json, idempotency_key, status, created_at) SELECT printf('e%04d', i), '{}', 'd', "
                     "'project', printf('p%04d', i), 'upsert', '{{}}', printf('k%04d', i), 'pending', "
                     "printf('2025-03-01T10:%02d:%02d.000Z', i / 60, i % 60) FROM n",
                     kRounds * kThreads, s.owner));

  // Guards held and leases, which both threads change. The two counters are atomic and need no
  // lock.
  std::mutex mutex;
  std::set<std::string> held;
  std::map<std::string, int> leases;
  std::atomic<int> overlaps = 0;
  std::atomic<int> empty_claims = 0;
  const auto run = [&](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      // Called without the lock, so the two claims can really overlap. Holding the mutex here
      // would put them in turn and hide the problem the test looks for.
      const Outcome claimed = s.call("claim_sync_outbox_events", {{"limit", 1}});
      // In a thread, ASSERT only leaves this lambda. The other thread goes on, and the totals at
      // the end then come up short.
      ASSERT_TRUE(claimed) << claimed.error();
      const auto ids = ids_of(*claimed);
      // There are 400 events for 400 claims of one each, so an empty answer means that a claim
      // missed an event that was still waiting.
      if (ids.empty()) ++empty_claims;
      {
        std::lock_guard lock(mutex);
        for (const auto& id : ids) {
          // The id is in held from the claim until its mark has returned. If it is already there,
          // the other thread has the same event leased.
          if (!held.insert(id).second) ++overlaps;
          ++leases[id];
        }
      }
      // Half the batches fail without counting the attempt; the clock stands still, so their
      // back-off keeps them out of every later claim.
      const bool fail = (round + thread) % 2 == 1;
      // The parity differs between the threads in the same round, so both kinds of mark are likely
      // to run against each other. Each thread fails 100 events and acknowledges 100.
      const Outcome marked =
          fail ? s.call("mark_sync_outbox_events_failed", {{"eventIds", ids}, {"error", "x"}, {"countAttempt", false}})
               : s.call("mark_sync_outbox_events_synced", {{"eventIds", ids}});
      ASSERT_TRUE(marked) << marked.error();
      // Released only after the mark, because until then the event still counts as leased to this
      // thread.
      std::lock_guard lock(mutex);
      for (const auto& id : ids) held.erase(id);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(run, t);
  // Both threads have to finish before the set and the map are read without the lock below.
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(empty_claims.load(), 0);
  // All 400 events were handed out. Together with the count of one for each, this also catches an
  // event leased twice at different times, which the overlap count would miss.
  EXPECT_EQ(leases.size(), static_cast<std::size_t>(kRounds * kThreads));
  for (const auto& [id, count] : leases) EXPECT_EQ(count, 1) << id;
  // Each event ended as synced or failed, so no claim left a lease open and none was passed over.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE status = 'syncing' OR status = 'pending'"), 0);
}
