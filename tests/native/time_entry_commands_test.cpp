/*
 * Runs the time-entry commands by name and checks both the JSON answer and the rows left in the
 * store. Tests add rows with SQL, call a command and read columns back; those for refused commands
 * compare everything() before and after. The clock stands at 2025-03-01 12:00 UTC until a test
 * advances it, so timestamps can be literals. Starting an entry carries the most rules: it closes
 * the open entry, finalizes ended ones still marked as running, links or creates a project and
 * inserts the new row, or else changes nothing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "commands/project_commands.hpp"
#include "models/time_entry_row.hpp"
#include "services/time_entry_service.hpp"
#include "util/ids.hpp"
#include "store_commands_support.hpp"

using namespace zendaro;
using nlohmann::json;
using test::instant;

namespace {

class TimeEntriesLocalTest : public ::testing::Test, public test::StoreCommands {
 protected:
  // GoogleTest builds a new fixture object for each TEST_F, so this set-up runs again before each
  // of them.
  TimeEntriesLocalTest()
      : StoreCommands(test::entry_setup()) {}
};

}  // namespace

TEST_F(TimeEntriesLocalTest, StartAnswersTheRunningEntryWithTheClocksTimes) {
  // A start time in the past is kept as text; the clock alone gives created_at, date_local, start_at.
  const auto entry = start({{"userId", nullptr}, {"projectId", nullptr}, {"entryType", "work"},
                            {"startTime", "2024-12-31T23:59:00Z"}, {"templateId", "  tpl-1 "}});
  std::vector<std::string> keys;
  // Keys are compared as a sequence: the answer must hold the columns of kTimeEntryColumns in that
  // same order, with none missing or added.
  for (const auto& item : entry.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, std::vector<std::string>(kTimeEntryColumns.begin(), kTimeEntryColumns.end()));

  const std::string id = entry["id"];
  EXPECT_TRUE(ids::is_uuid(id));
  // userId was sent as null, and the entry still goes to the owner.
  EXPECT_EQ(entry["user_id"], owner);
  EXPECT_EQ(entry["project_id"], nullptr);
  EXPECT_EQ(entry["entry_type"], "work");
  // The day comes from the clock and not from the 2024 start text. It depends on the machine's
  // time zone, so it is computed here rather than written as a literal.
  EXPECT_EQ(entry["date_local"], time::local_day_key(clock.now()));
  EXPECT_EQ(entry["start_time"], "2024-12-31T23:59:00Z");
  EXPECT_EQ(entry["end_time"], nullptr);
  EXPECT_EQ(entry["duration"], nullptr);
  EXPECT_EQ(entry["is_active"], true);
  // Last activity takes the given start text, while the heartbeat below takes the clock's time.
  EXPECT_EQ(entry["last_activity_at"], "2024-12-31T23:59:00Z");
  EXPECT_EQ(entry["created_at"], "2025-03-01T12:00:00+00:00");
  EXPECT_EQ(entry["updated_at"], "2025-03-01T12:00:00+00:00");
  EXPECT_EQ(entry["last_heartbeat_at"], "2025-03-01T12:00:00+00:00");
  EXPECT_EQ(entry["status"], "RUNNING");
  // Sent with spaces around it and stored trimmed.
  EXPECT_EQ(entry["template_id"], "tpl-1");
  EXPECT_EQ(entry["context_switches_count"], 0);

  const std::int64_t clock_ms = time::to_epoch_ms(clock.now());
  EXPECT_EQ(integer("SELECT start_at FROM time_entries WHERE id = '" + id + "'"), clock_ms);
  // A start also adds an activity row. Its created_at is in epoch milliseconds while its
  // updated_at is text. quote() makes a NULL readable as the word NULL in the joined row.
  EXPECT_EQ(rows("SELECT user_id, created_at, updated_at, left_clicks, quote(avg_intensity), synced, sync_version "
                 "FROM activity_entries WHERE time_entry_id = '" + id + "'"),
            std::vector<std::string>{owner + "|" + std::to_string(clock_ms) +
                                     "|2025-03-01T12:00:00+00:00|0|NULL|0|1"});

  // Without a start time the entry starts at the clock's now, in the native text form.
  clock.advance(std::chrono::milliseconds(1500));
  // 1500 ms after 12:00:00 is 12:00:01.500; the fraction appears here because it is not zero,
  // unlike in the timestamps above.
  const auto second = start();
  EXPECT_EQ(second["start_time"], "2025-03-01T12:00:01.500+00:00");
  EXPECT_EQ(second["entry_type"], "work");
}

// The old entry ends at its start plus the time last recorded, not at the clock's now. In the
// first case 08:00:00 plus 45500 ms gives 08:00:45.500, while duration stays 50 although 45500 ms
// is only 45 whole seconds. In the second, 90 seconds after 10:00:00 gives 10:01:30 and fills
// duration_ms with 90000.
TEST_F(TimeEntriesLocalTest, AStartClosesTheOwnersOpenEntryAtItsLastCheckpoint) {
  struct Case {
    const char* name;
    std::string columns;
    std::string values;
    // Expected texts carry SQL quotes and numbers do not, which matches the form column_of answers
    // in.
    std::string end_time;
    std::string duration;
    std::string duration_ms;
    std::string start_at;
  } cases[] = {
      {"milliseconds win over seconds, a larger count is never lowered",
       "start_time, start_at, duration, total_seconds, duration_ms",
       "'2025-02-01T08:00:00Z', 1738396800000, 50, 50, 45500", "'2025-02-01T08:00:45.500+00:00'", "50", "45500",
       "1738396800000"},
      {"no start_at: the start text is read, and start_at filled in", "start_time, duration",
       "'2025-01-01T10:00:00Z', 90", "'2025-01-01T10:01:30+00:00'", "90", "90000", "1735725600000"},
      {"no checkpoint yet: closed at its start with duration 0", "start_time, start_at",
       "'2025-02-01T08:00:00Z', 1738396800000", "'2025-02-01T08:00:00+00:00'", "0", "0", "1738396800000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before left its new entry open and a row called open, which this round adds again.
    exec("DELETE FROM time_entries");
    add_entry("open", c.columns, c.values);
    const std::string next = start_id();
    EXPECT_EQ(column_of("open", "end_time"), c.end_time);
    EXPECT_EQ(column_of("open", "duration"), c.duration);
    EXPECT_EQ(column_of("open", "duration_ms"), c.duration_ms);
    EXPECT_EQ(column_of("open", "start_at"), c.start_at);
    EXPECT_EQ(column_of("open", "status"), "'FINALIZED'");
    EXPECT_EQ(column_of("open", "is_active"), "0");
    // Closing stamps the row with its own end time, although the clock is weeks later.
    EXPECT_EQ(column_of("open", "updated_at"), c.end_time);
    // One open entry remains, and it is the new one.
    EXPECT_EQ(rows("SELECT id FROM time_entries WHERE end_time IS NULL"), std::vector<std::string>{next});
  }
}

TEST_F(TimeEntriesLocalTest, AStartFinalizesZombiesAndIsBlockedByAnOpenEntryWithoutAStart) {
  // The row has an end but still says it is running. The start finalizes it and copies that end
  // into updated_at and last_heartbeat_at.
  add_entry("zombie", "start_time, end_time, is_active, status",
            "'2025-02-01T08:00:00Z', '2025-02-01T09:00:00Z', 1, 'RUNNING'");
  add_entry("theirs", "start_time, end_time, is_active, status",
            "'2025-02-01T08:00:00Z', '2025-02-01T09:00:00Z', 1, 'RUNNING'", other);
  start_id();
  EXPECT_EQ(rows("SELECT status, is_active, updated_at, last_heartbeat_at FROM time_entries WHERE id = 'zombie'"),
            std::vector<std::string>{"FINALIZED|0|2025-02-01T09:00:00Z|2025-02-01T09:00:00Z"});
  EXPECT_EQ(column_of("theirs", "status"), "'RUNNING'") << "another owner's rows are left alone";

  // An open entry whose start cannot be read stays open, and the start changes nothing.
  exec("DELETE FROM time_entries WHERE user_id = '" + owner + "'");
  // With neither start_at nor a readable start text, no end can be worked out. The row stays open,
  // and the new entry then runs into the unique constraint.
  add_entry("unreadable", "start_time", "'yesterday-ish'");
  const std::string before = everything();
  // The unknown project id matters: a start would normally create that project, so the unchanged
  // store shows that this step is undone as well.
  const std::string error = error_of("create_time_entry_local", {{"projectId", "new-project"}});
  EXPECT_NE(error.find("UNIQUE constraint failed"), std::string::npos) << error;
  EXPECT_EQ(error.find("Database error"), std::string::npos) << "the page matches SQLite's own text";
  EXPECT_EQ(everything(), before);
}

// The id is trimmed first, and a blank one links nothing. A deleted project or another owner's
// gives an entry without a project, not an error. An unknown id creates a project under that id.
TEST_F(TimeEntriesLocalTest, AStartLinksOnlyTheOwnersLiveProjects) {
  add_project("mine", "hourly", 40);
  add_project("theirs", "none", std::nullopt, other);
  // The tombstone is what tells a deleted project from one never seen; without it, gone would be
  // created like fresh-id.
  exec("INSERT INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, deleted_at) VALUES "
       "('t1', 'project', 'gone', '" + owner + "', 'device', '2025-01-02T00:00:00Z')");
  struct Case {
    json project_id;
    json linked;
  } cases[] = {
      {"mine", "mine"}, {" \t\u00a0", nullptr}, {"gone", nullptr}, {"theirs", nullptr}, {"  fresh-id ", "fresh-id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project_id.dump());
    EXPECT_EQ(start({{"projectId", c.project_id}})["project_id"], c.linked);
  }
  EXPECT_EQ(integer("SELECT count(*) FROM projects WHERE id = 'gone'"), 0);
  // The other owner's project keeps its user and name, so a start does not take it over.
  EXPECT_EQ(rows("SELECT user_id, name FROM projects WHERE id = 'theirs'"),
            std::vector<std::string>{other + "|P theirs"});
  // The new project has no name to go by, so it uses the id, with billing method none and no rate.
  EXPECT_EQ(rows("SELECT user_id, name, color, billing_method, quote(rate), status, created_at, synced, sync_version "
                 "FROM projects WHERE id = 'fresh-id'"),
            std::vector<std::string>{owner + "|fresh-id|#C77D4C|none|NULL|active|2025-03-01T12:00:00+00:00|0|1"});
  // A totals row comes with it: counters start at 0, while the money columns stay NULL.
  EXPECT_EQ(rows("SELECT duration, productive_time, idle_time, break_time, quote(revenue), quote(effective_hourly) "
                 "FROM project_entries WHERE project_id = 'fresh-id'"),
            std::vector<std::string>{"0|0|0|0|NULL|NULL"});
}

TEST_F(TimeEntriesLocalTest, EntryTypesOutsideTheTablesThreeWriteNothing) {
  EXPECT_EQ(start({{"entryType", "meeting"}})["entry_type"], "meeting");
  // Taken while the meeting entry is open, so the later comparison also shows that the failed
  // start neither closed it nor kept the project p-new.
  const std::string before = everything();
  const std::string error = error_of("create_time_entry_local", {{"entryType", "lunch"}, {"projectId", "p-new"}});
  EXPECT_NE(error.find("CHECK constraint failed"), std::string::npos) << error;
  EXPECT_EQ(everything(), before);
}

TEST_F(TimeEntriesLocalTest, AStartWhoseRowCannotBeReadBackChangesNothing) {
  const std::string previous = start_id();
  // The trigger puts text into a number column right after the insert, so the insert succeeds and
  // the failure comes when the new row is read back.
  exec("CREATE TRIGGER break_new_entry AFTER INSERT ON time_entries BEGIN "
       "UPDATE time_entries SET productive_time = 'broken' WHERE id = NEW.id; END");
  const std::string before = everything();
  EXPECT_EQ(error_of("create_time_entry_local", json::object()),
            "Invalid column type TEXT at index: 10, name: productive_time");
  EXPECT_EQ(everything(), before);
  // The previous entry is open again, so closing it and inserting the new one stand or fall
  // together.
  EXPECT_EQ(rows("SELECT id FROM time_entries WHERE end_time IS NULL"), std::vector<std::string>{previous});
}

TEST_F(TimeEntriesLocalTest, ReadsSelectByLocalDayAndRefuseAnUnreadableRow) {
  const std::string today = time::local_day_key(clock.now());
  const std::string on_day = start_id({{"startTime", "2025-03-01T12:00:00Z"}});
  // A row from before date_local existed belongs to the local day of its start.
  add_entry("legacy", "start_time, end_time, is_active", "'2025-03-01T11:00:00Z', '2025-03-01T11:30:00Z', 0");
  // Computed by itself because the two starts can fall on different local days: twelve hours ahead
  // of UTC, 11:00Z is 23:00 and 12:00Z is already midnight of the next day.
  const std::string legacy_day = time::local_day_key(instant("2025-03-01T11:00:00Z"));
  add_entry("elsewhere", "start_time, date_local, end_time, is_active",
            "'2025-02-01T11:00:00Z', '2025-02-01', '2025-02-01T11:30:00Z', 0");
  add_entry("theirs", "start_time, date_local, end_time, is_active",
            "'2025-03-01T10:00:00Z', '" + today + "', '2025-03-01T10:30:00Z', 0", other);

  auto ids_of = [](const nlohmann::ordered_json& list) {
    std::vector<std::string> out;
    for (const auto& row : list) out.push_back(row["id"]);
    return out;
  };
  // min and max work on the day keys as strings, since year-month-day text sorts in date order.
  const auto range = ordered_of("get_time_entries_range_local", {{"startDate", std::min(today, legacy_day)},
                                                               {"endDate", std::max(today, legacy_day)}});
  // The later start comes first. The other owner's row is on the same day and is left out.
  EXPECT_EQ(ids_of(range), (std::vector<std::string>{on_day, "legacy"}));
  EXPECT_EQ(range[1]["date_local"], nullptr);
  // A range whose end is before its start answers an empty list, not an error.
  EXPECT_EQ(ids_of(ordered_of("get_time_entries_range_local",
                              {{"startDate", "2025-03-02"}, {"endDate", "2025-02-01"}})),
            std::vector<std::string>{});
  // Just the first row is checked, because the time zone decides whether the legacy row also falls
  // on today.
  EXPECT_EQ(ids_of(ordered_of("get_today_time_entries_local", {{"userId", "local-user"}}))[0], on_day);

  // The open entry is the active one, whatever is_active says.
  exec("UPDATE time_entries SET is_active = 0 WHERE id = '" + on_day + "'");
  EXPECT_EQ(ordered_of("get_active_time_entry_local", json::object())["id"], on_day);
  exec("UPDATE time_entries SET end_time = '2025-03-01T12:30:00Z' WHERE id = '" + on_day + "'");
  // No open entry is a normal answer, null, and not an error.
  EXPECT_EQ(ordered_of("get_active_time_entry_local", json::object()), nullptr);

  // One row that breaks a strict column fails the whole list; a tolerant one reads as absent or 0.
  exec("UPDATE time_entries SET status = x'01', total_seconds = 'x', template_id = NULL WHERE id = 'legacy'");
  // The wide range takes in the owner's three rows, newest start first, so index 1 is the legacy
  // one.
  const auto tolerant =
      ordered_of("get_time_entries_range_local", {{"startDate", "2000-01-01"}, {"endDate", "2999-01-01"}});
  EXPECT_EQ(tolerant[1]["status"], nullptr);
  EXPECT_EQ(tolerant[1]["total_seconds"], 0);
  // This row sorts last, and its bad created_at still costs the caller the whole list.
  exec("UPDATE time_entries SET user_id = user_id, created_at = x'00' WHERE id = 'elsewhere'");
  EXPECT_EQ(error_of("get_time_entries_range_local", {{"startDate", "2000-01-01"}, {"endDate", "2999-01-01"}}),
            "Invalid column type BLOB at index: 14, name: created_at");
}

TEST_F(TimeEntriesLocalTest, APatchWritesTheGivenColumnsOfTheOwnersEntryOnly) {
  const std::string id = start_id();
  add_entry("theirs", "start_time", "'2025-03-01T10:00:00Z'", other);
  clock.advance(std::chrono::seconds(30));
  // A patch with just an id still moves updated_at to the clock, here 30 seconds on, and leaves
  // the other columns checked below as they were.
  EXPECT_EQ(ordered_of("update_time_entry_local", {{"id", id}}), nullptr);
  EXPECT_EQ(rows("SELECT updated_at, quote(duration), is_active FROM time_entries WHERE id = '" + id + "'"),
            std::vector<std::string>{"2025-03-01T12:00:30+00:00|NULL|1"});

  EXPECT_EQ(ordered_of("update_time_entry_local",
                     {{"id", id}, {"endTime", "2025-03-01T12:10:00Z"}, {"duration", 600}, {"isActive", false},
                      {"productiveTime", 500}, {"idleTime", 100}, {"lastActivityAt", "2025-03-01T12:09:00Z"},
                      {"totalSeconds", 600}, {"productiveSeconds", 500}, {"idleSeconds", 100}, {"breakTime", 0},
                      {"status", "FINALIZED"}, {"lastHeartbeatAt", "2025-03-01T12:10:00Z"}}),
            nullptr);
  // Read from the table, because the command answers null. The times are stored as the text given,
  // and isActive false becomes 0.
  EXPECT_EQ(rows("SELECT end_time, duration, is_active, productive_time, idle_time, last_activity_at, total_seconds, "
                 "productive_seconds, idle_seconds, break_time, status, last_heartbeat_at FROM time_entries "
                 "WHERE id = '" + id + "'"),
            std::vector<std::string>{"2025-03-01T12:10:00Z|600|0|500|100|2025-03-01T12:09:00Z|600|500|100|0|"
                                     "FINALIZED|2025-03-01T12:10:00Z"});

  const std::string before = everything();
  // An unknown id and another owner's entry get the same null as a successful patch, so a caller
  // cannot tell from the answer that nothing was written.
  EXPECT_EQ(ordered_of("update_time_entry_local", {{"id", "no-such-entry"}, {"duration", 5}}), nullptr);
  EXPECT_EQ(ordered_of("update_time_entry_local", {{"id", "theirs"}, {"duration", 5}}), nullptr);
  EXPECT_EQ(everything(), before);
  // The table's own CHECK refuses a negative duration, and the command passes that error on.
  EXPECT_NE(error_of("update_time_entry_local", {{"id", id}, {"duration", -1}}).find("CHECK constraint failed"),
            std::string::npos);
}

TEST_F(TimeEntriesLocalTest, CommandFrameErrors) {
  const std::string mismatch = "Validation error: Requested user_id does not match the active product identity";
  EXPECT_EQ(error_of("create_time_entry_local", {{"userId", "someone-else"}}), mismatch);
  EXPECT_EQ(error_of("get_today_time_entries_local", {{"userId", "someone-else"}}), mismatch);
  EXPECT_EQ(error_of("get_time_entries_range_local", {{"startDate", "2025-01-01"}}),
            "invalid args `endDate` for command `get_time_entries_range_local`: command get_time_entries_range_local "
            "missing required key endDate");
  // The refused create left no entry behind.
  EXPECT_EQ(integer("SELECT count(*) FROM time_entries"), 0);
}

// The local-store frame answers a lock left poisoned by a task that died holding it with the
// lock's own text, whether the body answers the program error or the page's text, on the calling
// thread or the blocking pool, and runs no work.
TEST_F(TimeEntriesLocalTest, APoisonedConnectionLockAnswersItsOwnText) {
  // Two of the cases below are project commands, which have to be registered before they can be
  // called.
  ASSERT_TRUE(register_project_commands(app.registry()));
  // The exception must leave the scope of held while the lock is taken, since that unwinding is
  // what poisons it. It is caught inside the thread because one that escapes would end the
  // process, and join makes sure that the lock is poisoned before the first command runs.
  std::thread([&] {
    try {
      auto held = store.handle()->lock();
      throw std::runtime_error("task died");
    } catch (const std::runtime_error&) {
    }
  }).join();
  const struct {
    const char* command;
    json args;
  } cases[] = {
      {"create_time_entry_local", json::object()},
      {"get_today_time_entries_local", json::object()},
      {"checkpoint_tracking_local", {{"id", "any"}, {"duration", 5}}},
      {"get_activity_entry_local", {{"timeEntryId", "any"}}},
      {"get_projects_local", json::object()},
      {"create_project_local", {{"name", "Site"}}},
  };
  // The ids need not exist: the lock's error comes before the store is looked at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(error_of(c.command, c.args), "poisoned lock: another task failed inside");
  }
}

TEST(MsToRfc3339, WritesTheNativeFormOrNothing) {
  EXPECT_EQ(ms_to_rfc3339(1735725690000), "2025-01-01T10:01:30+00:00");
  EXPECT_EQ(ms_to_rfc3339(1735725690250), "2025-01-01T10:01:30.250+00:00");
  // One millisecond before the epoch rounds down to second -1 with .999 left over, rather than
  // towards zero.
  EXPECT_EQ(ms_to_rfc3339(-1), "1969-12-31T23:59:59.999+00:00");
  // The extremes lie about 292 million years from 1970, so there is no text for them and the
  // answer is empty.
  EXPECT_EQ(ms_to_rfc3339(std::numeric_limits<std::int64_t>::max()), std::nullopt);
  EXPECT_EQ(ms_to_rfc3339(std::numeric_limits<std::int64_t>::min()), std::nullopt);
}
