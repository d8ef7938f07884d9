// The store keeps one notion of now: SQLite's "now" on the store's connections reads the app
// clock, and every command that stamps a row takes the same clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/app_entries_commands.hpp"
#include "commands/app_rules_commands.hpp"
#include "commands/data_management_commands.hpp"
#include "commands/onboarding_commands.hpp"
#include "commands/user_commands.hpp"
#include "database/clock_vfs.hpp"
#include "database/profile_store.hpp"
#include "lib/store_init.hpp"
#include "services/active_profile.hpp"
#include "store_commands_support.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;
using std::chrono::minutes;

namespace {

// One statement asks for the time in three ways, so strftime, datetime and julianday must agree on
// a single "now". The parts are joined with ||, which makes the whole row NULL if one part is
// NULL, and now_row then reports it as the text "NULL".
constexpr const char* kNowSql =
    "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now') || '|' || datetime('now') || '|' || "
    "printf('%.8f', julianday('now'))";

std::string now_row(db::SqliteConnection& connection) { return test::text_of(connection, kNowSql).value_or("NULL"); }

// The row kNowSql gives when "now" is `iso` (datetime's form `plain`), worked out by SQLite.
std::string expected_row(const char* iso, const char* plain) {
  // The in-memory connection's own clock plays no part, because the julian day is worked out from
  // the literal `iso`, not from 'now'.
  auto memory = db::SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(memory.has_value());
  // Eight decimals of a day are steps of about 0.86 ms, so a "now" that is one millisecond off
  // already changes the printed number.
  const auto julian = test::text_of(*memory, std::string("SELECT printf('%.8f', julianday('") + iso + "'))");
  // `iso` and `plain` go in as the caller wrote them, so the two must name the same moment. The
  // order and the bars have to match kNowSql.
  return std::string(iso) + "|" + plain + "|" + julian.value_or("NULL");
}

// Takes the handle's lock for the length of the read. EXPECT_TRUE only records a failed lock and
// carries on, so the conditional keeps the missing guard from being dereferenced and gives a text
// that matches no expected row.
std::string now_of(const db::ConnectionHandle& handle) {
  auto guard = handle->lock();
  EXPECT_TRUE(guard.has_value());
  return guard ? now_row(**guard) : "no lock";
}

// A store opened as the start-up opens it, in a home of its own, on the given clock.
struct ClockedStore {
  // The caller's clock has to outlive this object, since the open connections go on reading it.
  // The tests therefore declare their clock before the store.
  explicit ClockedStore(const Clock& clock) {
    log::Capture quiet;
    auto opened = open_local_store(*store, clock);
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().display());
  }
  std::string root_now() { return now_of(*store->root()); }
  std::string active_now() { return now_of(*store->active()); }

  // Declared before `store`, so it is there when the constructor body opens the store and is
  // destroyed only after the store has gone.
  test::TempHome home;
  // Held by pointer so that a test can end the store early with reset() while the home stays.
  // root_now and active_now must not be called after that.
  std::unique_ptr<db::ProfileStore> store = std::make_unique<db::ProfileStore>();
};

// Opens the store once and then only moves the clock, so the later steps show that open
// connections read the clock afresh for each statement instead of keeping the time they were
// opened at.
TEST(StoreClock, SqliteNowFollowsTheStoreClockOnBothConnections) {
  ManualClock clock(test::instant("2026-01-05T09:00:00Z"));
  ClockedStore opened(clock);
  struct Step {
    // Added to where the previous step left the clock, not to the start: 09:00, then 10 minutes on
    // to 09:10, then 1440 minutes on to 09:10 the next day.
    minutes advance;
    const char* iso;
    const char* plain;
  } steps[] = {
      {minutes(0), "2026-01-05T09:00:00.000Z", "2026-01-05 09:00:00"},
      {minutes(10), "2026-01-05T09:10:00.000Z", "2026-01-05 09:10:00"},
      {minutes(24 * 60), "2026-01-06T09:10:00.000Z", "2026-01-06 09:10:00"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(clock.advance(step.advance));
    const std::string expected = expected_row(step.iso, step.plain);
    EXPECT_EQ(opened.root_now(), expected) << step.iso;
    EXPECT_EQ(opened.active_now(), expected) << step.iso;
  }
}

// Both stores are open at the same time, each with a VFS of its own. Moving `early` by a minute
// must show in the first store and leave the second where it was.
TEST(StoreClock, TwoStoresOnTwoClocksAnswerEachTheirOwn) {
  ManualClock early(test::instant("2026-01-05T09:00:00Z"));
  ManualClock late(test::instant("2027-06-30T23:59:59.250Z"));
  ClockedStore first(early);
  ClockedStore second(late);
  // One side is made a std::string so that the names are compared as text and not as two pointers.
  EXPECT_NE(std::string(first.store->vfs()->name()), second.store->vfs()->name());
  EXPECT_EQ(first.active_now(), expected_row("2026-01-05T09:00:00.000Z", "2026-01-05 09:00:00"));
  // The quarter second tells the forms apart: strftime's %f keeps .250, while datetime cuts to
  // whole seconds and stays at 23:59:59 without rounding up.
  EXPECT_EQ(second.active_now(), expected_row("2027-06-30T23:59:59.250Z", "2027-06-30 23:59:59"));
  ASSERT_TRUE(early.advance(minutes(1)));
  EXPECT_EQ(first.active_now(), expected_row("2026-01-05T09:01:00.000Z", "2026-01-05 09:01:00"));
  EXPECT_EQ(second.active_now(), expected_row("2027-06-30T23:59:59.250Z", "2027-06-30 23:59:59"));
}

TEST(StoreClock, ConnectionOutsideTheStoreAnswersTheSystemTime) {
  ManualClock clock(test::instant("2026-01-05T09:00:00Z"));
  ClockedStore opened(clock);
  auto plain = test::open_file(opened.home.root() / "plain.db");
  // SQLite's %s gives whole seconds, so the bounds are floored too. With fractions kept, a read of
  // 100 taken just after a `before` of 100.7 would fail although the time is right.
  const auto seconds = [](time::Timestamp at) {
    return std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
  };
  // The query is bracketed by two readings of the system time, so the check holds even if a second
  // passes during it. The store's clock stands in January 2026, and an answer taken from it would
  // fall outside the bracket unless the machine's time were the same.
  const auto before = seconds(time::now());
  const auto read = test::int_of(plain, "SELECT CAST(strftime('%s', 'now') AS INTEGER)");
  const auto after = seconds(time::now());
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
}

TEST(StoreClock, VfsIsRegisteredUntilTheStoreAndItsConnectionsAreGone) {
  ManualClock clock(test::instant("2026-01-05T09:00:00Z"));
  ClockedStore opened(clock);
  // Copied into a string because the name is looked up again after the store that owns the VFS has
  // been destroyed.
  const std::string name = opened.store->vfs()->name();
  EXPECT_NE(sqlite3_vfs_find(name.c_str()), nullptr);

  // A connection still held by someone keeps it (a deferred backup, a task on the pool).
  auto held = *opened.store->active();
  // Destroys the store while `held` still shares the active connection. The VFS has to stay
  // registered, and the query below shows that the connection still gets its time through it.
  opened.store.reset();
  EXPECT_NE(sqlite3_vfs_find(name.c_str()), nullptr);
  EXPECT_EQ(now_of(held), expected_row("2026-01-05T09:00:00.000Z", "2026-01-05 09:00:00"));
  // Drops the last holder of the connection, and only now may the name disappear from SQLite's
  // list.
  held.reset();
  EXPECT_EQ(sqlite3_vfs_find(name.c_str()), nullptr);
  // The default VFS is untouched.
  EXPECT_NE(sqlite3_vfs_find(nullptr), nullptr);
  EXPECT_STRNE(sqlite3_vfs_find(nullptr)->zName, name.c_str());
}

// Occupies the VFS name the store is about to ask for, then checks that the open reports SQLite's
// refusal and leaves nothing half open behind it.
TEST(StoreClock, RegistrationThatFailsFailsTheOpenWithSqlitesText) {
  ManualClock clock(test::instant("2026-01-05T09:00:00Z"));
  // The next registration's name, taken first by someone else.
  std::string next;
  {
    // The probe is registered only to learn its name and is gone again at the end of this block.
    // No other registration may come between it and the open below, or the predicted number would
    // be out of date.
    auto probe = db::ClockVfs::register_for(clock);
    ASSERT_TRUE(probe.has_value());
    const std::string taken = (*probe)->name();
    // Keeps the name up to and including its last dash and adds one to the number after it, so a
    // name ending in "-7" predicts one ending in "-8".
    next = taken.substr(0, taken.rfind('-') + 1) + std::to_string(std::stoull(taken.substr(taken.rfind('-') + 1)) + 1);
  }
  // A copy of the default VFS with another name is enough to take the name. SQLite keeps the
  // pointers it is given, so `squatter` and the text of `next` must both live until the VFS is
  // unregistered.
  sqlite3_vfs squatter = *sqlite3_vfs_find(nullptr);
  squatter.zName = next.c_str();
  // The 0 registers it without making it the default, so other connections keep the VFS they would
  // have had.
  ASSERT_EQ(sqlite3_vfs_register(&squatter, 0), SQLITE_OK);

  test::TempHome home;
  db::ProfileStore store;
  auto opened = open_local_store(store, clock);
  // Comes before the assertions because ASSERT_FALSE can leave the test early, and SQLite would
  // then still list a struct from a finished stack frame.
  sqlite3_vfs_unregister(&squatter);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "Database error: VFS name already registered: " + next);
  // A failed registration stops the open before any database is made: there is no VFS, the root
  // reports itself as not initialized, and no root file is on disk.
  EXPECT_EQ(store.vfs(), nullptr);
  EXPECT_EQ(store.root().error().message(), db::kRootNotInitialized);
  EXPECT_FALSE(std::filesystem::exists(home.root_db()));
}

TEST(StoreClock, StoreRunsOnOneClock) {
  ManualClock clock(test::instant("2026-01-05T09:00:00Z"));
  ManualClock other(test::instant("2030-01-01T00:00:00Z"));
  ClockedStore opened(clock);
  const std::string name = opened.store->vfs()->name();
  // Giving the store the clock it already has is accepted and changes nothing, so the VFS keeps
  // its name instead of being registered anew.
  EXPECT_TRUE(opened.store->use_clock(clock));
  EXPECT_EQ(opened.store->vfs()->name(), name);
  // A different clock is refused once the store is running, and the refusal must leave the first
  // clock in force, as the last check confirms.
  auto refused = opened.store->use_clock(other);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), db::kAlreadyInitialized);
  EXPECT_EQ(opened.active_now(), expected_row("2026-01-05T09:00:00.000Z", "2026-01-05 09:00:00"));
}

TEST(StoreClock, ProfileSwitchReopensOnTheStoreClock) {
  ManualClock clock(test::instant("2026-01-05T09:00:00Z"));
  ClockedStore opened(clock);
  ASSERT_TRUE(reopen_active_profile(*opened.store));
  // Moved after the reopen, so the expected 09:05 can come only from a reopened connection that
  // reads the live clock.
  ASSERT_TRUE(clock.advance(minutes(5)));
  EXPECT_EQ(opened.active_now(), expected_row("2026-01-05T09:05:00.000Z", "2026-01-05 09:05:00"));
}

// Change capture: the triggers' own stamps (a tombstone's deleted_at, an event's created_at)
// follow the fixture clock, not the machine's.
class StoreClockTriggers : public ::testing::Test, public test::StoreCommands {
 protected:
  // With `tick` off, a command runs exactly at the time the test set. Otherwise the create would
  // be stamped 09:00:00.001 and miss the expected text. The identity row stays on by default,
  // which the triggers need to queue events.
  StoreClockTriggers()
      : StoreCommands({.families = test::record_families(),
                       .start = test::instant("2026-01-05T09:00:00Z"),
                       .tick = false}) {}
};

TEST_F(StoreClockTriggers, InsertThenDeleteTenMinutesLater) {
  const auto at_nine = test::instant("2026-01-05T09:00:00Z");
  const auto ten_past = test::instant("2026-01-05T09:10:00Z");
  // Each stamp as the instant it names: the families write their own forms (offset or "Z").
  const auto instants = [&](const std::string& sql) {
    // Each row is a label, a bar and a stamp. The stamp is parsed and printed again in one form,
    // so "upsert|2026-01-05T09:00:00Z" becomes "upsert|2026-01-05T09:00:00.000Z". A stamp that
    // can't be parsed stays in the result as "unreadable", which makes the comparison fail and
    // show it.
    std::vector<std::string> read;
    for (const auto& line : rows(sql)) {
      const auto bar = line.find('|');
      const auto parsed = time::parse_rfc3339(line.substr(bar + 1));
      read.push_back(line.substr(0, bar) + "|" + (parsed ? time::format_millis_z(*parsed) : "unreadable " + line));
    }
    return read;
  };
  const std::string nine = time::format_millis_z(at_nine);
  const std::string ten = time::format_millis_z(ten_past);
  for (const char* family : {"project", "client"}) {
    clear();
    // Sets the clock back for the second family, because the first one left it at ten past.
    clock.set(at_nine);
    const std::string id =
        value_of(fmt::format("create_{}_local", family), {{"name", "Alpha"}})["id"].get<std::string>();
    // Run both before and after the delete. It picks up every event for the id, so a leftover
    // upsert would appear as a second row.
    const std::string events = "SELECT operation || '|' || created_at FROM sync_outbox WHERE entity_id = '" + id +
                               "' ORDER BY operation DESC";
    EXPECT_EQ(instants(events), std::vector<std::string>{"upsert|" + nine}) << family;
    ASSERT_TRUE(clock.advance(minutes(10)));
    ASSERT_TRUE(call(fmt::format("delete_{}_local", family), {{"id", id}})) << family;
    EXPECT_EQ(instants("SELECT entity_type || '|' || deleted_at FROM sync_tombstones WHERE entity_id = '" + id + "'"),
              std::vector<std::string>{std::string(family) + "|" + ten});
    // The delete drops the upsert still waiting and queues its own event.
    EXPECT_EQ(instants(events), std::vector<std::string>{"delete|" + ten}) << family;
    // The fixed 'payload|' label gives the value the shape `instants` expects. The time inside the
    // queued payload must be the same as the tombstone's.
    EXPECT_EQ(instants("SELECT 'payload|' || json_extract(payload_json, '$.deleted_at') FROM sync_outbox WHERE "
                       "entity_id = '" + id + "' AND operation = 'delete'"),
              std::vector<std::string>{"payload|" + ten})
        << family;
  }
}

// Every command that stamps a row takes the app clock: run an hour ahead of the machine, each
// written stamp reads the fixture's time.
class StoreClockStamps : public ::testing::Test, public test::StoreCommands {
 protected:
  // The hour's lead makes a stamp taken from the machine's clock miss by about an hour. The start
  // is floored to milliseconds because finer digits would be lost in a stamp written to the
  // millisecond, and the exact comparison would then fail.
  StoreClockStamps()
      : StoreCommands({.families = test::record_families({register_app_rules_commands, register_app_entries_commands,
                                                          register_onboarding_commands, register_user_commands,
                                                          register_data_management_commands,
                                                          register_time_entry_commands,
                                                          register_tracking_checkpoint_commands}),
                       .start = std::chrono::floor<std::chrono::milliseconds>(time::now() + std::chrono::hours(1))}) {}

  // "$name" texts in the arguments and reads stand for ids kept from earlier cases.
  std::string fill(std::string text) const {
    for (const auto& [key, value] : kept) {
      // The search goes on after the inserted value, so a value containing its own key is not
      // expanded again. No key may be the beginning of another, since "$user" would also match
      // inside a longer "$user..." name.
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    }
    return text;
  }
  // Works on a copy, so the case table keeps its placeholders. Strings are filled at any depth of
  // arrays and objects, while object keys, numbers and booleans stay as they are.
  json fill(json value) const {
    if (value.is_string()) return fill(value.get<std::string>());
    if (value.is_structured()) {
      for (auto& item : value) item = fill(item);
    }
    return value;
  }

  std::map<std::string, std::string> kept;
};

TEST_F(StoreClockStamps, EveryStampingCommandWritesTheAppClock) {
  // The owner exists before the first case, so its id is put in by hand. The other names are
  // filled in as the cases create their rows.
  kept["$owner"] = owner;
  struct Case {
    const char* command;
    json args;
    std::vector<const char*> reads;
    const char* keep = nullptr;  // the answer's id, kept under this name
  };
  // The order matters: a case may use only ids kept by itself or by an earlier one. "$entry", for
  // example, comes from create_time_entry_local and is then used by the checkpoint, the update and
  // the app entry.
  const std::vector<Case> cases = {
      {"create_project_local", {{"name", "Alpha"}}, {"SELECT updated_at FROM projects WHERE id = '$project'"},
       "$project"},
      {"update_project_local", {{"id", "$project"}, {"name", "Beta"}},
       {"SELECT updated_at FROM projects WHERE id = '$project'"}},
      {"archive_project_local", {{"id", "$project"}}, {"SELECT updated_at FROM projects WHERE id = '$project'"}},
      {"restore_project_local", {{"id", "$project"}}, {"SELECT updated_at FROM projects WHERE id = '$project'"}},
      {"create_client_local", {{"name", "Acme"}}, {"SELECT updated_at FROM clients WHERE id = '$client'"},
       "$client"},
      {"update_client_local", {{"id", "$client"}, {"name", "Acme Two"}},
       {"SELECT updated_at FROM clients WHERE id = '$client'"}},
      {"set_client_notes_local", {{"id", "$client"}, {"notes", "Pays late"}},
       {"SELECT updated_at FROM clients WHERE id = '$client'"}},
      {"set_project_client_local", {{"projectId", "$project"}, {"clientId", "$client"}},
       {"SELECT updated_at FROM projects WHERE id = '$project'"}},
      {"upsert_app_rule_local", {{"appName", "Editor"}, {"triggerEnabled", true}},
       {"SELECT updated_at FROM autostart_rules WHERE id = '$rule'"}, "$rule"},
      {"create_time_entry_local", {{"projectId", "$project"}},
       {"SELECT updated_at FROM time_entries WHERE id = '$entry'"}, "$entry"},
      {"checkpoint_tracking_local", {{"id", "$entry"}, {"duration", 30}, {"productiveTime", 30}},
       {"SELECT updated_at FROM time_entries WHERE id = '$entry'"}},
      {"update_time_entry_local", {{"id", "$entry"}, {"duration", 60}},
       {"SELECT updated_at FROM time_entries WHERE id = '$entry'"}},
      {"insert_app_entry_local",
       {{"timeEntryId", "$entry"}, {"projectId", "$project"}, {"appName", "Editor"}, {"windowTitle", "main.cpp"},
        {"startTime", "2026-01-05T09:00:00.000Z"}, {"duration", 20}, {"productiveTime", 20}, {"idleTime", 0},
        {"breakTime", 0}},
       {"SELECT updated_at FROM app_entries WHERE time_entry_id = '$entry'"}},
      {"get_app_icon_key_local", {{"appName", "Editor"}}, {"SELECT updated_at FROM app_icons WHERE app_name = 'Editor'"}},
      {"upsert_app_category_local", {{"appName", "Editor"}, {"category", "Development"}},
       {"SELECT updated_at FROM app_category_map WHERE app_name = 'Editor'"}},
      {"create_workbook_note_local", {{"body", "Started"}},
       {"SELECT updated_at FROM workbook_notes WHERE id = '$note'"}, "$note"},
      {"update_workbook_note_local", {{"id", "$note"}, {"body", "Started early"}},
       {"SELECT updated_at FROM workbook_notes WHERE id = '$note'"}},
      {"save_onboarding_progress", {{"currentScreen", "welcome"}},
       {"SELECT updated_at FROM onboarding_progress WHERE user_id = '$owner'"}},
      {"save_onboarding_response", {{"questionKey", "role"}, {"value", "developer"}},
       {"SELECT answered_at FROM onboarding_responses_local WHERE question_key = 'role'"}},
      {"mark_onboarding_complete", json::object(),
       {"SELECT updated_at FROM onboarding_progress WHERE user_id = '$owner'"}},
      {"save_privacy_consent", {{"version", "v1"}, {"textHash", "abc123"}},
       {"SELECT accepted_at FROM privacy_consents_local WHERE policy_version = 'v1'",
        "SELECT updated_at FROM user_profile WHERE id = '$owner'",
        "SELECT json_extract(privacy_consent_data, '$.accepted_at') FROM user_profile WHERE id = '$owner'"}},
      {"update_user", {{"id", "$owner"}, {"request", {{"theme", "dark"}}}},
       {"SELECT updated_at FROM user_profile WHERE id = '$owner'"}},
      {"complete_onboarding", {{"id", "$owner"}, {"step", "done"}},
       {"SELECT updated_at FROM user_profile WHERE id = '$owner'"}},
      {"update_onboarding_step", {{"id", "$owner"}, {"step", "welcome"}},
       {"SELECT updated_at FROM user_profile WHERE id = '$owner'"}},
      {"create_user", {{"request", {{"display_name", "Bo"}, {"timezone", "UTC"}}}},
       {"SELECT created_at FROM user_profile WHERE id = '$user'",
        "SELECT updated_at FROM user_profile WHERE id = '$user'"},
       "$user"},
      {"cleanup_retention_local", {{"retentionDays", 30}},
       {"SELECT updated_at FROM project_entries WHERE project_id = '$project'"}},
  };
  for (const auto& c : cases) {
    // Arguments are filled just before the call, when the ids from earlier cases are known.
    auto answer = call(c.command, fill(c.args));
    ASSERT_TRUE(answer.has_value()) << c.command << ": " << answer.error();
    // Must come before the reads, because a creating case looks up its own new row: the first
    // case's query already needs "$project".
    if (c.keep) kept[c.keep] = answer->at("id").get<std::string>();
    // call() moves the clock one millisecond before running the command and nothing moves it
    // afterwards, so this is exactly the time the command saw. A stamp left by an earlier command
    // is at least a millisecond old and fails, which shows that each update wrote its stamp again.
    const auto expected = clock.now();
    for (const char* read : c.reads) {
      const auto stamp = text(fill(std::string(read)));
      ASSERT_TRUE(stamp.has_value()) << c.command << ": " << read;
      // Compared as an instant and not as text, because the tables don't all write their stamps in
      // the same form.
      const auto parsed = time::parse_rfc3339(*stamp);
      ASSERT_TRUE(parsed.has_value()) << c.command << ": " << *stamp;
      EXPECT_EQ(*parsed, expected) << c.command << ": " << read << " read " << *stamp << ", the clock is "
                                   << time::format_millis_z(expected);
    }
  }
}

}  // namespace
