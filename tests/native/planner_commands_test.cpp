/*
 * Runs the task and plan block commands against a store with a settable clock and checks their
 * answers, error texts and the rows they leave. Tests prepare data either through the commands or,
 * for states the commands would not produce, by direct SQL; they then call a command by name with
 * JSON arguments and compare the answer with what SQL reads back. Refused or failed writes are
 * checked by dumping the planner tables before and after. The last test follows a call through its
 * stages: owner check, arguments, worker pool and store lock.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/planner_commands.hpp"
#include "commands/project_commands.hpp"
#include "store_commands_support.hpp"

using namespace zendaro;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The order is part of the expectation: keys_of keeps the order of the answer, so the same keys in
// another sequence fail the comparison.
const std::vector<std::string> kTaskKeys = {"id",         "user_id",      "project_id", "title",      "done_at",
                                            "estimate_minutes", "archived_at", "created_at", "updated_at",
                                            "planned_date", "start_time", "end_time",   "status",     "position"};
const std::vector<std::string> kBlockKeys = {"id",         "user_id",    "project_id", "title",
                                             "start_time", "end_time",   "source",     "feed_id",
                                             "external_id", "created_at", "updated_at", "tasks"};

// Takes an ordered_json on purpose. A plain nlohmann::json sorts its keys by name, so an answer
// converted to it would no longer show the order the command produced.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Fixture for the planner commands, with helpers that write through the commands (new_task,
// new_block, schedule, update) and others that write rows directly (block_row, task_row, link).
// Its members are public because the lambdas in TaskEdgeCases reach them through a PlannerTest
// reference, which protected access would not allow from the derived test class.
class PlannerTest : public ::testing::Test, public test::StoreCommands {
 public:
  // P and Q belong to the active owner, while 'theirs' belongs to the second profile, so tests can
  // tell an unknown project from one that exists but is not the owner's. The clock starts at noon
  // UTC on 2026-05-04, the day most blocks here are placed on.
  PlannerTest()
      : StoreCommands({.families = {register_project_commands, register_planner_commands},
                       .start = test::instant("2026-05-04T12:00:00Z"),
                       .other_profile = true}) {
    project("P");
    project("Q");
    exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('theirs', '{}', "
                     "'Theirs', 'c', 'u')",
                     other));
  }

  // Links go first because they refer to the other two tables. Projects stay, since the cases
  // count on P, Q and 'theirs' being there.
  void reset() { exec("DELETE FROM plan_block_tasks; DELETE FROM plan_blocks; DELETE FROM tasks"); }

  // Keys in extra are merged over the defaults, so a caller can add arguments or replace the
  // title. The id comes from the command's answer.
  std::string new_task(const std::string& title, json extra = json::object()) {
    json args = {{"title", title}};
    args.update(extra);
    return value_of("create_task_local", args)["id"].get<std::string>();
  }
  // Without extra this is a one-hour block, 09:00 to 10:00 UTC on the clock's first day; any of
  // its keys can be replaced through extra.
  std::string new_block(json extra = json::object()) {
    json args = {{"title", "Focus"}, {"startTime", "2026-05-04T09:00:00Z"}, {"endTime", "2026-05-04T10:00:00Z"}};
    args.update(extra);
    return value_of("create_plan_block_local", args)["id"].get<std::string>();
  }
  // A block row as a calendar feed or another module would leave it.
  void block_row(const std::string& id, const std::string& start, const std::string& end,
                 const std::string& source = "zendaro", const std::string& holder = "") {
    // Argument {5} fills both feed_id and external_id: it is a quoted text for calendar blocks,
    // such as 'feed-cal' for id cal, and a bare NULL for others. An empty holder means the active
    // owner. The fixed January stamps lie before the test clock, so a later write by a command
    // shows as a changed updated_at.
    exec(fmt::format("INSERT INTO plan_blocks (id, user_id, title, start_time, end_time, source, feed_id, external_id, "
                     "created_at, updated_at) VALUES ('{0}', '{1}', 'Fed {0}', '{2}', '{3}', '{4}', {5}, {5}, "
                     "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
                     id, holder.empty() ? owner : holder, start, end, source,
                     source == "calendar" ? "'feed-" + id + "'" : "NULL"));
  }
  void task_row(const std::string& id, const std::string& columns = "", const std::string& values = "",
                const std::string& holder = "") {
    // columns and values are pasted in as raw SQL, so the caller quotes its own texts and keeps
    // both lists the same length and order, as with "status, done_at" and "'done', '...'".
    exec(fmt::format("INSERT INTO tasks (id, user_id, title, created_at, updated_at{}) VALUES ('{}', '{}', 'Task {}', "
                     "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'{})",
                     columns.empty() ? "" : ", " + columns, id, holder.empty() ? owner : holder, id,
                     values.empty() ? "" : ", " + values));
  }
  void link(const std::string& block, const std::string& task, int position) {
    // The position is stored as given, which lets a test leave gaps or link tasks in an order
    // other than that of insertion.
    exec(fmt::format("INSERT INTO plan_block_tasks (block_id, task_id, position) VALUES ('{}', '{}', {})", block, task,
                     position));
  }
  // "task@position" of the block's links, in position order.
  std::string links(const std::string& block) {
    // Reads the link table itself, so it also shows links to archived tasks that the range command
    // leaves out. A block without links gives an empty string.
    std::string out;
    for (const auto& r : rows("SELECT task_id || '@' || position FROM plan_block_tasks WHERE block_id = '" + block +
                              "' ORDER BY position"))
      out += (out.empty() ? "" : " ") + r;
    return out;
  }
  std::string task(const std::string& id, const std::string& columns) {
    // columns is a raw select list and several columns come back joined by "|". Callers wrap a
    // column in SQL quote() where a NULL has to show up as the text NULL.
    return row("SELECT " + columns + " FROM tasks WHERE id = '" + id + "'");
  }
  // Every planner row, for "nothing changed" comparisons.
  std::string plan_rows() {
    // Sorting makes two dumps comparable whatever order SQLite would return the rows in. All
    // columns are included, so even a changed updated_at counts as a difference.
    std::string out;
    for (const char* table : {"tasks", "plan_blocks", "plan_block_tasks"})
      for (const auto& r : rows(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2")) out += table + (": " + r) + "\n";
    return out;
  }
  // Counts back from the test clock, not the wall clock, so ages stay exact however long the run
  // takes.
  std::string now_text(std::chrono::seconds back = 0s) { return time::format_millis_z(clock.now() - back); }
  json schedule(const std::string& id, json day, json start, json end, const std::string& status) {
    // All five keys are sent each time, with nullptr arriving as JSON null. Tests that need a key
    // left out call the command directly.
    return value_of("schedule_task_local",
                    {{"id", id}, {"plannedDate", day}, {"startTime", start}, {"endTime", end}, {"status", status}});
  }
  json update(const std::string& id, bool done, json extra = json::object()) {
    // No projectId or estimateMinutes is sent unless extra has it. Since an update does not fall
    // back to the stored project, callers that care about it must pass it.
    json args = {{"id", id}, {"title", "Renamed"}, {"done", done}};
    args.update(extra);
    return value_of("update_task_local", args);
  }
  std::vector<std::string> listed_ids(const std::string& command) {
    // Keeps the order of the answer, so the sorting tests can compare the result directly.
    std::vector<std::string> ids;
    for (const auto& t : value_of(command, json::object())) ids.push_back(t["id"].get<std::string>());
    return ids;
  }
};

TEST_F(PlannerTest, RowsAnswerTheirKeysInOrderWithAbsentValuesNull) {
  // The padded project id must come back trimmed as P, and the task created in this block without
  // a project of its own then takes P from it.
  const std::string b = new_block({{"projectId", " P "}});
  const auto created = ordered_of("create_task_local", {{"title", "Write"}, {"blockId", b}, {"estimateMinutes", 30}});
  EXPECT_EQ(keys_of(created), kTaskKeys);
  EXPECT_EQ(created["user_id"], owner);
  EXPECT_EQ(created["project_id"], "P");
  EXPECT_EQ(created["done_at"], nullptr);
  EXPECT_EQ(created["archived_at"], nullptr);
  EXPECT_EQ(created["planned_date"], nullptr);
  EXPECT_EQ(created["estimate_minutes"], 30);
  EXPECT_EQ(created["status"], "todo");
  EXPECT_EQ(created["position"], 0);
  EXPECT_EQ(created["created_at"], created["updated_at"]);
  // 36 characters is the length of a UUID written with its hyphens; the links checks in the edge
  // cases rely on the same length.
  EXPECT_TRUE(created["id"].get<std::string>().size() == 36);

  const auto blocks = ordered_of("get_plan_blocks_range_local", {{"startDate", "2026-05-04"}, {"endDate", "2026-05-04"}});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(keys_of(blocks[0]), kBlockKeys);
  EXPECT_EQ(blocks[0]["source"], "zendaro");
  EXPECT_EQ(blocks[0]["feed_id"], nullptr);
  EXPECT_EQ(blocks[0]["project_id"], "P");
  ASSERT_EQ(blocks[0]["tasks"].size(), 1u);
  EXPECT_EQ(keys_of(blocks[0]["tasks"][0]), kTaskKeys);
  // The task nested in a block must be the same object the create command answered, not a
  // shortened form of it.
  EXPECT_EQ(blocks[0]["tasks"][0], created);
}

// Each case on an empty plan: what it does, then what it shows (an answer, an exact text, the
// stored row, the link rows).
TEST_F(PlannerTest, TaskEdgeCases) {
  using Run = std::function<std::string(PlannerTest&)>;
  // run does the work and squeezes its outcome into one string, which is compared with shows.
  // Parts are joined with spaces, so one comparison can cover both an answer and the rows behind
  // it.
  const struct {
    const char* what;
    Run run;
    std::string shows;
  } cases[] = {
      {"a block's project when none is given",
       [](PlannerTest& t) {
         const auto b = t.new_block({{"projectId", "P"}});
         const auto id = t.new_task("A", {{"blockId", b}});
         // links gives the task's 36-character id followed by "@0"; cutting the id off leaves the
         // part that is the same in each run.
         return t.task(id, "project_id") + " " + t.links(b).substr(36);
       },
       "P @0"},
      {"an owned project over the block's",
       [](PlannerTest& t) {
         const auto b = t.new_block({{"projectId", "P"}});
         return t.task(t.new_task("A", {{"blockId", b}, {"projectId", "Q"}}), "project_id");
       },
       "Q"},
      {"an unknown or foreign project falls back to the block's",
       [](PlannerTest& t) {
         // Neither project id leads to an error: one has no row, the other belongs to the second
         // profile, and both give way to the block's P.
         const auto b = t.new_block({{"projectId", "P"}});
         return t.task(t.new_task("A", {{"blockId", b}, {"projectId", "nope"}}), "project_id") + " " +
                t.task(t.new_task("B", {{"blockId", b}, {"projectId", "theirs"}}), "project_id");
       },
       "P P"},
      {"without a block an unknown project is none; a padded one is trimmed",
       [](PlannerTest& t) {
         // With no block to fall back on, the unknown project ends as NULL, which quote() makes
         // visible as text.
         return t.task(t.new_task("A", {{"projectId", "nope"}}), "quote(project_id)") + " " +
                t.task(t.new_task("B", {{"projectId", " Q "}}), "project_id");
       },
       "NULL Q"},
      {"a checklist at 0, 1 and 5 takes the new task at 6",
       [](PlannerTest& t) {
         t.block_row("b", "2026-05-04T09:00:00.000Z", "2026-05-04T10:00:00.000Z");
         // The gap between 1 and 5 separates the possible rules: the next position is the highest
         // plus one, 5 + 1 = 6, while a count of the links would give 3. The block id is padded to
         // show that this command trims it.
         for (const auto& [id, at] : {std::pair{"x", 0}, {"y", 1}, {"z", 5}}) {
           t.task_row(id);
           t.link("b", id, at);
         }
         const auto id = t.new_task("A", {{"blockId", " b "}});
         return t.row("SELECT position FROM plan_block_tasks WHERE task_id = '" + id + "'");
       },
       "6"},
      {"an unknown block", [](PlannerTest& t) { return t.error_of("create_task_local", {{"title", "A"}, {"blockId", "nope"}}); },
       "Block not found."},
      {"another owner's block",
       [](PlannerTest& t) {
         // The block exists, yet the answer is the same text as for an unknown id.
         t.block_row("their-block", "2026-05-04T09:00:00.000Z", "2026-05-04T10:00:00.000Z", "zendaro", t.other);
         return t.error_of("create_task_local", {{"title", "A"}, {"blockId", "their-block"}});
       },
       "Block not found."},
      {"a blank block is none",
       [](PlannerTest& t) {
         t.new_task("A", {{"blockId", "  "}});
         return std::to_string(t.count("SELECT count(*) FROM plan_block_tasks"));
       },
       "0"},
      {"a refused estimate writes nothing",
       [](PlannerTest& t) {
         // 1441 is one minute more than the 24 x 60 = 1440 allowed. The count after the text shows
         // that no task row was left behind.
         const auto text = t.error_of("create_task_local", {{"title", "A"}, {"estimateMinutes", 1441}});
         return text + " " + std::to_string(t.count("SELECT count(*) FROM tasks"));
       },
       "An estimate is between 1 minute and 24 hours. 0"},
      {"a blank title", [](PlannerTest& t) { return t.error_of("create_task_local", {{"title", " \t\n"}}); },
       "A task needs a name."},
      {"300 characters are stored as 200",
       [](PlannerTest& t) {
         // A title that is too long is cut, not refused, so the command succeeds and the stored
         // length is what shows the limit.
         return t.task(t.new_task(std::string(300, 'w')), "length(title)");
       },
       "200"},
      {"done stays with its first stamp while updated_at moves",
       [](PlannerTest& t) {
         const auto id = t.new_task("A");
         const auto first = t.update(id, true);
         // Moves the test clock so that the second save gets a later stamp. Without the step, a
         // done_at that was wrongly written again could equal the first one and go unnoticed.
         t.clock.advance(5s);
         const auto again = t.update(id, true);
         return std::string(first["done_at"] == again["done_at"] ? "kept" : "moved") + " " +
                (again["updated_at"] > first["updated_at"] ? "newer" : "same") + " " + again["status"].get<std::string>();
       },
       "kept newer done"},
      {"doing saved not done stays doing",
       [](PlannerTest& t) {
         const auto id = t.new_task("A");
         // An update carries just a done flag and cannot say "doing", so the status set here
         // through schedule has to survive a save with done false.
         t.schedule(id, nullptr, nullptr, nullptr, "doing");
         return t.update(id, false)["status"].get<std::string>();
       },
       "doing"},
      {"done saved not done is todo again",
       [](PlannerTest& t) {
         const auto id = t.new_task("A");
         t.update(id, true);
         const auto row = t.update(id, false);
         return row["status"].get<std::string>() + " " + row["done_at"].dump();
       },
       "todo null"},
      {"an update clears the project and keeps the day",
       [](PlannerTest& t) {
         const auto id = t.new_task("A", {{"projectId", "P"}});
         t.schedule(id, "2026-05-05", nullptr, nullptr, "todo");
         // In an update an estimate of 0 clears the field, and so does a null project. The day set
         // before is not an argument of this command and must stay.
         const auto row = t.update(id, false, {{"projectId", nullptr}, {"estimateMinutes", 0}});
         return row["project_id"].dump() + " " + row["planned_date"].get<std::string>() + " " +
                row["estimate_minutes"].dump() + " " + row["title"].get<std::string>();
       },
       "null 2026-05-05 null Renamed"},
      {"an update of an unknown task",
       [](PlannerTest& t) {
         return t.error_of("update_task_local", {{"id", "nope"}, {"title", "A"}, {"done", false}});
       },
       "Task not found."},
      {"an update of another owner's task",
       [](PlannerTest& t) {
         t.task_row("their-task", "", "", t.other);
         // Reading done_at afterwards shows that the refusal came before any write: with done
         // true, a write would have stamped it.
         return t.error_of("update_task_local", {{"id", "their-task"}, {"title", "A"}, {"done", true}}) + " " +
                t.task("their-task", "quote(done_at)");
       },
       "Task not found. NULL"},
      {"\" DONE \" stamps done_at with the write's instant",
       [](PlannerTest& t) {
         // The status is trimmed and its case ignored. done_at equals updated_at because both take
         // the instant of the same write.
         const auto row = t.schedule(t.new_task("A"), nullptr, nullptr, nullptr, " DONE ");
         return row["status"].get<std::string>() + " " + (row["done_at"] == row["updated_at"] ? "same" : "differs");
       },
       "done same"},
      {"todo clears done_at and the task is open again",
       [](PlannerTest& t) {
         const auto id = t.new_task("A");
         t.update(id, true);
         const auto closed = t.listed_ids("get_open_tasks_local").size();
         const auto row = t.schedule(id, nullptr, nullptr, nullptr, "todo");
         return std::to_string(closed) + " " + row["done_at"].dump() + " " +
                std::to_string(t.listed_ids("get_open_tasks_local").size());
       },
       "0 null 1"},
      {"a slot is stored as UTC instants with its trimmed day",
       [](PlannerTest& t) {
         // Offsets are converted and fractions cut to milliseconds: 09:30 at +02:00 becomes
         // 07:30Z, and 10:15:00.123456 at +02:00 becomes 08:15:00.123Z. The padded day is stored
         // trimmed.
         const auto row = t.schedule(t.new_task("A"), " 2026-05-06 ", "2026-05-06T09:30:00+02:00",
                                     "2026-05-06T10:15:00.123456+02:00", "todo");
         return row["planned_date"].get<std::string>() + " " + row["start_time"].get<std::string>() + " " +
                row["end_time"].get<std::string>();
       },
       "2026-05-06 2026-05-06T07:30:00.000Z 2026-05-06T08:15:00.123Z"},
      {"a slot on another day than the task's is accepted",
       [](PlannerTest& t) {
         // The day and the slot are not compared with each other, so a slot on the 9th is kept on
         // a task planned for the 6th.
         return t.schedule(t.new_task("A"), "2026-05-06", "2026-05-09T09:00:00Z", "2026-05-09T10:00:00Z", "todo")
             ["start_time"].get<std::string>();
       },
       "2026-05-09T09:00:00.000Z"},
      {"a time without a day, even with a day stored before",
       [](PlannerTest& t) {
         const auto id = t.new_task("A");
         t.schedule(id, "2026-05-06", nullptr, nullptr, "todo");
         // A blank day counts as no day, and the day stored earlier is not used in its place. The
         // stored day is read back to show that the refused call did not clear it.
         return t.error_of("schedule_task_local", {{"id", id}, {"plannedDate", " "}, {"startTime", "2026-05-06T09:00:00Z"},
                                                   {"endTime", "2026-05-06T10:00:00Z"}, {"status", "todo"}}) +
                " " + t.task(id, "planned_date");
       },
       "A task with a time needs a day. 2026-05-06"},
      {"only a start",
       [](PlannerTest& t) {
         // An empty end counts as missing, which gives the message about needing both times rather
         // than one about a malformed time.
         return t.error_of("schedule_task_local", {{"id", t.new_task("A")}, {"plannedDate", "2026-05-06"},
                                                   {"startTime", "2026-05-06T09:00:00Z"}, {"endTime", ""}, {"status", "todo"}});
       },
       "A task's time needs a start and an end."},
      {"a slot of a day and a millisecond",
       [](PlannerTest& t) {
         // One millisecond over the limit: the slot lasts 86,400,001 ms and 24 hours are
         // 86,400,000 ms.
         return t.error_of("schedule_task_local", {{"id", t.new_task("A")}, {"plannedDate", "2026-05-06"},
                                                   {"startTime", "2026-05-06T09:00:00Z"},
                                                   {"endTime", "2026-05-07T09:00:00.001Z"}, {"status", "todo"}});
       },
       "A block can be at most 24 hours long."},
      {"a day of the right shape is not checked against the calendar",
       [](PlannerTest& t) {
         // Only the digits and hyphens are checked here, so code that reads planned_date cannot
         // assume a real calendar day.
         return t.schedule(t.new_task("A"), "2026-13-45", nullptr, nullptr, "todo")["planned_date"].get<std::string>();
       },
       "2026-13-45"},
      {"a day of the wrong shape",
       [](PlannerTest& t) {
         // Month and day need two digits each. The times are left out altogether, which this
         // command accepts.
         return t.error_of("schedule_task_local", {{"id", t.new_task("A")}, {"plannedDate", "2026-1-5"}, {"status", "todo"}});
       },
       "The day must be a date (YYYY-MM-DD)."},
      {"a status that is none of the three",
       [](PlannerTest& t) {
         return t.error_of("schedule_task_local", {{"id", t.new_task("A")}, {"status", "later"}});
       },
       "A task is to do, doing or done."},
      {"scheduling an unknown task", [](PlannerTest& t) {
         // Both the id and the status are wrong here. The answer names the task, so the lookup
         // comes before the status check.
         return t.error_of("schedule_task_local", {{"id", "nope"}, {"status", "later"}});
       },
       "Task not found."},
      {"no day and no times unschedule",
       [](PlannerTest& t) {
         const auto id = t.new_task("A");
         t.schedule(id, "2026-05-06", "2026-05-06T09:00:00Z", "2026-05-06T10:00:00Z", "doing");
         // Nulls overwrite the stored day and times instead of meaning "unchanged", while the
         // status is stored as passed.
         t.schedule(id, nullptr, nullptr, nullptr, "doing");
         return t.task(id, "quote(planned_date), quote(start_time), quote(end_time), status");
       },
       "NULL|NULL|NULL|doing"},
      {"done 13 days ago is listed, 15 days ago not",
       [](PlannerTest& t) {
         // The two done tasks lie on either side of the cutoff, 13 and 15 days before the test
         // clock. The archived task is missing from the list as well. The old task's status is
         // still read from its row, so it is hidden, not deleted.
         t.task_row("recent", "status, done_at", "'done', '" + t.now_text(13 * 24h) + "'");
         t.task_row("old", "status, done_at", "'done', '" + t.now_text(15 * 24h) + "'");
         t.task_row("archived", "archived_at", "'2026-01-02T00:00:00.000Z'");
         std::string out;
         for (const auto& id : t.listed_ids("get_tasks_local")) out += id + " ";
         return out + t.task("old", "status");
       },
       "recent done"},
      {"deleting an unknown id is false", [](PlannerTest& t) {
         return t.value_of("delete_task_local", {{"id", "nope"}}).dump();
       },
       "false"},
      {"deleting a task empties every checklist it was in and leaves the blocks",
       [](PlannerTest& t) {
         const auto b1 = t.new_block();
         const auto b2 = t.new_block();
         const auto id = t.new_task("A", {{"blockId", b1}});
         // Puts the same task on a second block's checklist, so there are two links before the
         // delete. Afterwards the links are gone and both blocks remain, which gives "2 true 0 2".
         t.value_of("set_plan_block_tasks_local", {{"blockId", b2}, {"taskIds", {id}}});
         const auto before = t.count("SELECT count(*) FROM plan_block_tasks");
         const auto removed = t.value_of("delete_task_local", {{"id", id}}).dump();
         return std::to_string(before) + " " + removed + " " +
                std::to_string(t.count("SELECT count(*) FROM plan_block_tasks")) + " " +
                std::to_string(t.count("SELECT count(*) FROM plan_blocks"));
       },
       "2 true 0 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows are cleared for each case but the clock is not, so time moved by one case stays for
    // those after it. Cases about age therefore count back from the clock with now_text.
    reset();
    EXPECT_EQ(c.run(*this), c.shows);
  }
}

TEST_F(PlannerTest, TasksListByDayThenStartThenPositionCreationAndId) {
  // Inserted shuffled; the names say where each belongs.
  const struct {
    const char* id;
    const char* day;
    const char* start;
    int position;
    // Plays a different part in the two lists: a late tie-break in get_tasks_local, but the first
    // sort key for open tasks. That is why a-day1-0900, created on January 9, leads one list and
    // closes the other.
    const char* created;
  } rows[] = {
      {"g-no-day-pos0", nullptr, nullptr, 0, "2026-01-03T00:00:00.000Z"},
      {"c-day1-no-start", "2026-05-01", nullptr, 0, "2026-01-01T00:00:00.000Z"},
      {"a-day1-0900", "2026-05-01", "2026-05-01T09:00:00.000Z", 5, "2026-01-09T00:00:00.000Z"},
      {"h-no-day-pos1", nullptr, nullptr, 1, "2026-01-01T00:00:00.000Z"},
      {"e-day2-1000-b", "2026-05-02", "2026-05-02T10:00:00.000Z", 0, "2026-01-02T00:00:00.000Z"},
      {"b-day1-1000", "2026-05-01", "2026-05-01T10:00:00.000Z", 0, "2026-01-01T00:00:00.000Z"},
      {"d-day2-1000-a", "2026-05-02", "2026-05-02T10:00:00.000Z", 0, "2026-01-01T00:00:00.000Z"},
      {"f-day2-1000-c", "2026-05-02", "2026-05-02T10:00:00.000Z", 0, "2026-01-02T00:00:00.000Z"},
  };
  // Turns a null pointer into the SQL word NULL and other text into a quoted literal, so the
  // insert below can take both kinds unchanged.
  const auto quoted = [](const char* text) { return text ? "'" + std::string(text) + "'" : std::string("NULL"); };
  for (const auto& r : rows) {
    exec(fmt::format("INSERT INTO tasks (id, user_id, title, created_at, updated_at, planned_date, start_time, "
                     "end_time, position) VALUES ('{}', '{}', 't', '{}', '{}', {}, {}, {}, {})",
                     r.id, owner, r.created, r.created, quoted(r.day), quoted(r.start), quoted(r.start), r.position));
  }
  // Each step of the order has a pair that depends on it. Row a comes before b by start time
  // despite its position 5; c has no start and closes its day; d comes before e by creation; e and
  // f differ only by id; g and h have no day, come last, and follow position even though h was
  // created earlier.
  EXPECT_EQ(listed_ids("get_tasks_local"),
            (std::vector<std::string>{"a-day1-0900", "b-day1-1000", "c-day1-no-start", "d-day2-1000-a", "e-day2-1000-b",
                                      "f-day2-1000-c", "g-no-day-pos0", "h-no-day-pos1"}));
  // Open tasks by creation, then id.
  EXPECT_EQ(listed_ids("get_open_tasks_local"),
            (std::vector<std::string>{"b-day1-1000", "c-day1-no-start", "d-day2-1000-a", "h-no-day-pos1", "e-day2-1000-b",
                                      "f-day2-1000-c", "g-no-day-pos0", "a-day1-0900"}));
}

// One local day in London (BST): 2024-05-01 runs from 2024-04-30T23:00Z to 2024-05-01T23:00Z.
TEST_F(PlannerTest, BlocksOverlappingOneLocalDay) {
  // The range is given as local dates, so the zone has to be set before the query; in UTC the same
  // date would start an hour later and other blocks would match.
  test::ScopedTimeZone zone("Europe/London");
  block_row("from-the-evening-before", "2024-04-30T22:00:00.000Z", "2024-05-01T00:00:00.000Z");
  // Ends at the very instant the day begins, 23:00Z. Touching the edge is not overlapping, and the
  // same holds for the next block, which starts as the day ends.
  block_row("ends-at-midnight", "2024-04-30T21:00:00.000Z", "2024-04-30T23:00:00.000Z");
  block_row("starts-at-next-midnight", "2024-05-01T23:00:00.000Z", "2024-05-02T01:00:00.000Z");
  // Starts before the day and ends after it, so a test for a start or an end inside the day would
  // miss it.
  block_row("spans-the-day", "2024-04-30T20:00:00.000Z", "2024-05-02T01:00:00.000Z");
  block_row("last-minute", "2024-05-01T22:59:00.000Z", "2024-05-01T23:30:00.000Z");
  block_row("theirs", "2024-05-01T10:00:00.000Z", "2024-05-01T11:00:00.000Z", "zendaro", other);
  std::vector<std::string> ids;
  for (const auto& b : value_of("get_plan_blocks_range_local", {{"startDate", "2024-05-01"}, {"endDate", "2024-05-01"}}))
    ids.push_back(b["id"].get<std::string>());
  // Blocks come by start time: April 30 at 20:00Z, April 30 at 22:00Z, then May 1 at 22:59Z. The
  // ids would sort differently.
  EXPECT_EQ(ids, (std::vector<std::string>{"spans-the-day", "from-the-evening-before", "last-minute"}));
  EXPECT_EQ(error_of("get_plan_blocks_range_local", {{"startDate", "2024-05-02"}, {"endDate", "2024-05-01"}}),
            "The range ends before it starts.");
  // Range dates are not trimmed, unlike the day of a scheduled task, so a single leading space is
  // refused.
  EXPECT_EQ(error_of("get_plan_blocks_range_local", {{"startDate", " 2024-05-01"}, {"endDate", "2024-05-01"}}),
            "Date range must be YYYY-MM-DD.");
}

TEST_F(PlannerTest, ChecklistsFollowTheLinkOrderAndHideArchivedTasks) {
  block_row("b", "2026-05-04T09:00:00.000Z", "2026-05-04T10:00:00.000Z");
  task_row("A");
  task_row("B");
  task_row("gone", "archived_at", "'2026-02-01T00:00:00.000Z'");
  // Link positions run against the order of insertion and of ids, so the expected order B, A can
  // come from the positions alone.
  link("b", "A", 1);
  link("b", "B", 0);
  link("b", "gone", 2);
  const auto blocks = value_of("get_plan_blocks_range_local", {{"startDate", "2026-05-04"}, {"endDate", "2026-05-04"}});
  ASSERT_EQ(blocks.size(), 1u);
  const auto& tasks = blocks[0]["tasks"];
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0]["id"], "B");
  EXPECT_EQ(tasks[1]["id"], "A");
  EXPECT_EQ(tasks[1]["position"], 0) << "the task's own position, not the link's";
  // The archived task disappears from the answer only; its link stays stored at position 2.
  EXPECT_EQ(links("b"), "B@0 A@1 gone@2");
}

TEST_F(PlannerTest, ChecklistReplacement) {
  const auto b = new_block();
  const auto other_block = new_block();
  const auto a = new_task("A");
  const auto bb = new_task("B");
  task_row("theirs-task", "", "", other);
  // Links task a to a second block first, so that the replacement on b can be shown to leave other
  // checklists alone.
  value_of("set_plan_block_tasks_local", {{"blockId", other_block}, {"taskIds", {a}}});
  const auto stamp = row("SELECT updated_at FROM plan_blocks WHERE id = '" + b + "'");

  // Of the six entries two are kept. The padded copy of a is trimmed and dropped as a duplicate,
  // and the blank, unknown and foreign ids are skipped without an error. Positions count the kept
  // tasks, so the last entry is stored at 1, not at its place 5 in the list.
  const auto replaced = value_of("set_plan_block_tasks_local",
                                 {{"blockId", b}, {"taskIds", {a, " " + a + " ", "", "unknown", "theirs-task", bb}}});
  EXPECT_EQ(links(b), a + "@0 " + bb + "@1");
  ASSERT_EQ(replaced["tasks"].size(), 2u);
  EXPECT_EQ(replaced["tasks"][0]["id"], a);
  EXPECT_EQ(replaced["updated_at"], stamp) << "a checklist change leaves the block's stamp";
  EXPECT_EQ(links(other_block), a + "@0") << "a task keeps its links to other blocks";

  const auto before = plan_rows();
  EXPECT_EQ(error_of("set_plan_block_tasks_local", {{"blockId", " " + b}, {"taskIds", {bb}}}), "Block not found.")
      << "block ids are not trimmed";
  block_row("their-block", "2026-05-04T09:00:00.000Z", "2026-05-04T10:00:00.000Z", "zendaro", other);
  EXPECT_EQ(error_of("set_plan_block_tasks_local", {{"blockId", "their-block"}, {"taskIds", {bb}}}), "Block not found.");
  // The extra block was added after the dump was taken, so it has to go before the two can be
  // compared.
  exec("DELETE FROM plan_blocks WHERE id = 'their-block'");
  EXPECT_EQ(plan_rows(), before);

  // An empty list is a valid replacement that removes the links. The tasks themselves remain: A, B
  // and the other profile's, which makes the count 3.
  EXPECT_EQ(value_of("set_plan_block_tasks_local", {{"blockId", b}, {"taskIds", json::array()}})["tasks"], json::array());
  EXPECT_EQ(links(b), "");
  EXPECT_EQ(count("SELECT count(*) FROM tasks"), 3);
}

TEST_F(PlannerTest, BlockWrites) {
  // A blank title is fine for a block, though not for a task, and a foreign project silently
  // becomes null. The start at 11:00 +02:00 is 09:00Z, so it comes before the end at 10:30Z
  // although its clock time reads later.
  const auto created = value_of("create_plan_block_local", {{"title", " \t "},
                                                            {"projectId", "theirs"},
                                                            {"startTime", "2026-05-04T11:00:00+02:00"},
                                                            {"endTime", "2026-05-04T10:30:00Z"}});
  EXPECT_EQ(created["title"], "");
  EXPECT_EQ(created["project_id"], nullptr);
  EXPECT_EQ(created["start_time"], "2026-05-04T09:00:00.000Z");
  EXPECT_EQ(created["tasks"], json::array());
  const std::string id = created["id"];
  // This rule sees the times before they are cut to milliseconds. The two times in the call after
  // it, 0.1 ms apart, both become 10:00:00.000Z when stored, so there the refusal comes from
  // SQLite.
  EXPECT_EQ(error_of("create_plan_block_local",
                     {{"title", "x"}, {"startTime", "2026-05-04T10:00:00Z"}, {"endTime", "2026-05-04T09:00:00Z"}}),
            "A block has to end after it starts.");
  // Less than a millisecond apart passes the rule and meets the table's check.
  EXPECT_EQ(error_of("create_plan_block_local", {{"title", "x"},
                                                 {"startTime", "2026-05-04T10:00:00.0001Z"},
                                                 {"endTime", "2026-05-04T10:00:00.0002Z"}}),
            "CHECK constraint failed: end_time > start_time");

  // Without this step the update would carry the same instant as the creation and the check for a
  // newer updated_at would fail.
  clock.advance(1min);
  const auto changed = value_of("update_plan_block_local", {{"id", id},
                                                            {"title", "  Deep   work "},
                                                            {"projectId", "P"},
                                                            {"startTime", "2026-05-04T13:00:00Z"},
                                                            {"endTime", "2026-05-04T14:00:00Z"}});
  // Outer spaces are removed and runs of inner ones shrink to a single space.
  EXPECT_EQ(changed["title"], "Deep work");
  EXPECT_EQ(changed["project_id"], "P");
  EXPECT_EQ(changed["created_at"], created["created_at"]);
  EXPECT_GT(changed["updated_at"], created["updated_at"]);
  EXPECT_EQ(value_of("update_plan_block_local", {{"id", id}, {"title", "x"}, {"startTime", "2026-05-04T13:00:00Z"},
                                                 {"endTime", "2026-05-04T14:00:00Z"}})["project_id"],
            nullptr)
      << "no fallback: an absent project clears it";
  // The times are not readable as times either, yet the answer is about the block, so the lookup
  // happens before they are parsed.
  EXPECT_EQ(error_of("update_plan_block_local", {{"id", "nope"}, {"title", "x"}, {"startTime", "x"}, {"endTime", "y"}}),
            "Block not found.");

  // Deleting the block must not take the task on its checklist with it; the list at the end still
  // holds this id. The second delete answers false instead of failing.
  const auto kept = new_task("Kept", {{"blockId", id}});
  EXPECT_EQ(value_of("delete_plan_block_local", {{"id", id}}), true);
  EXPECT_EQ(value_of("delete_plan_block_local", {{"id", id}}), false);
  EXPECT_EQ(listed_ids("get_tasks_local"), std::vector<std::string>{kept});
}

TEST_F(PlannerTest, CalendarBlocksKeepTheirTimesAndStay) {
  block_row("cal", "2026-05-04T09:00:00.000Z", "2026-05-04T10:00:00.000Z", "calendar");
  // These values differ from the stored ones as text only. 11:00 +02:00 is 09:00Z, and the title
  // comes down to "Fed cal" once its spaces are reduced, so they must not count as a change to the
  // calendar's data.
  const json same_in_another_offset = {{"id", "cal"},
                                       {"title", " Fed   cal "},
                                       {"startTime", "2026-05-04T11:00:00+02:00"},
                                       {"endTime", "2026-05-04T12:00:00.000+02:00"}};
  json with_project = same_in_another_offset;
  // The project is the one real change, and it is allowed on a calendar block. The feed ids have
  // to survive the write.
  with_project["projectId"] = "Q";
  const auto before = row("SELECT updated_at FROM plan_blocks WHERE id = 'cal'");
  const auto moved = value_of("update_plan_block_local", with_project);
  EXPECT_EQ(moved["project_id"], "Q");
  EXPECT_EQ(moved["source"], "calendar");
  EXPECT_EQ(moved["feed_id"], "feed-cal");
  EXPECT_EQ(moved["external_id"], "feed-cal");
  EXPECT_NE(moved["updated_at"], before);
  EXPECT_EQ(row("SELECT start_time || ' ' || end_time || ' ' || title FROM plan_blocks WHERE id = 'cal'"),
            "2026-05-04T09:00:00.000Z 2026-05-04T10:00:00.000Z Fed cal");

  const auto stored = plan_rows();
  // Both variants start from arguments that were just accepted, so the changed title or end time
  // alone explains the refusal.
  json retitled = with_project;
  retitled["title"] = "Renamed";
  json retimed = with_project;
  retimed["endTime"] = "2026-05-04T10:30:00Z";
  for (const json& args : {retitled, retimed})
    EXPECT_EQ(error_of("update_plan_block_local", args), "This block comes from your calendar. Change its time there.");
  EXPECT_EQ(error_of("delete_plan_block_local", {{"id", "cal"}}), "This block comes from your calendar. Remove it there.");
  EXPECT_EQ(plan_rows(), stored);
}

// Test-only triggers break the write or its read-back; each failure leaves the store as it was.
TEST_F(PlannerTest, AFailedWriteOrReadBackLeavesNothing) {
  // The starting rows are made before any trigger exists, since the triggers would break these
  // writes as well.
  const auto b = new_block();
  const auto a = new_task("A", {{"blockId", b}});
  const auto c = new_task("C", {{"blockId", b}});
  const auto d = new_task("D");
  // An empty error means the exact text is not fixed and must merely mention created_at. Those
  // triggers put a blob where a text is expected, so the write succeeds and reading the row back
  // fails. RAISE(ABORT) undoes just its own statement, so rows written earlier in the same command
  // are gone only if the whole command is rolled back. In the replacement case two links go in
  // before the third, at position 2, is refused.
  const struct {
    const char* what;
    const char* trigger;
    const char* command;
    json args;
    std::string error;
  } cases[] = {
      {"the link of a new task is refused",
       "CREATE TRIGGER t_fail BEFORE INSERT ON plan_block_tasks BEGIN SELECT RAISE(ABORT, 'link refused'); END",
       "create_task_local", {{"title", "N"}, {"blockId", b}}, "link refused"},
      {"the third link of a replacement is refused",
       "CREATE TRIGGER t_fail BEFORE INSERT ON plan_block_tasks WHEN NEW.position = 2 BEGIN "
       "SELECT RAISE(ABORT, 'third link refused'); END",
       "set_plan_block_tasks_local", {{"blockId", b}, {"taskIds", {d, c, a}}}, "third link refused"},
      {"a new task reads back broken",
       "CREATE TRIGGER t_fail AFTER INSERT ON tasks BEGIN UPDATE tasks SET created_at = x'07' WHERE id = NEW.id; END",
       "create_task_local", {{"title", "N"}}, ""},
      {"an updated task reads back broken",
       "CREATE TRIGGER t_fail AFTER UPDATE ON tasks BEGIN UPDATE tasks SET created_at = x'07' WHERE id = NEW.id; END",
       "update_task_local", {{"id", d}, {"title", "N"}, {"done", true}}, ""},
      {"a scheduled task reads back broken",
       "CREATE TRIGGER t_fail AFTER UPDATE ON tasks BEGIN UPDATE tasks SET created_at = x'07' WHERE id = NEW.id; END",
       "schedule_task_local", {{"id", d}, {"plannedDate", "2026-05-05"}, {"status", "done"}}, ""},
      {"a new block reads back broken",
       "CREATE TRIGGER t_fail AFTER INSERT ON plan_blocks BEGIN UPDATE plan_blocks SET created_at = x'07' WHERE id = "
       "NEW.id; END",
       "create_plan_block_local", {{"title", "N"}, {"startTime", "2026-05-04T09:00:00Z"}, {"endTime", "2026-05-04T10:00:00Z"}},
       ""},
      {"an updated block reads back broken",
       "CREATE TRIGGER t_fail AFTER UPDATE ON plan_blocks BEGIN UPDATE plan_blocks SET created_at = x'07' WHERE id = "
       "NEW.id; END",
       "update_plan_block_local",
       {{"id", b}, {"title", "N"}, {"startTime", "2026-05-04T09:00:00Z"}, {"endTime", "2026-05-04T11:00:00Z"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(c.trigger);
    // Taken for each case after the trigger is created, which changes no rows by itself; the
    // comparison below then covers the command alone.
    const auto before = plan_rows();
    const auto text = error_of(c.command, c.args);
    if (!c.error.empty()) EXPECT_EQ(text, c.error);
    else EXPECT_NE(text.find("created_at"), std::string::npos) << text;
    EXPECT_EQ(plan_rows(), before);
    // The triggers share one name, so each must be dropped before the next case can create its
    // own.
    exec("DROP TRIGGER t_fail");
  }
  // The failed replacement removed or rewrote links on its way, so the original pair in its
  // original order shows they were restored.
  EXPECT_EQ(links(b), a + "@0 " + c + "@1");
}

TEST_F(PlannerTest, TheFrameRefusesBeforeTheBodyRuns) {
  const std::string mismatch = "Validation error: Requested user_id does not match the active product identity";
  // label is the wording a command uses when its work cannot be run, checked at the end of the
  // test. The ids "x" match no row; the calls are about what happens before a lookup.
  const struct {
    const char* command;
    const char* label;
    json args;
  } commands[] = {
      {"get_tasks_local", "tasks read", json::object()},
      {"get_open_tasks_local", "open tasks read", json::object()},
      {"create_task_local", "task create", {{"title", "A"}}},
      {"update_task_local", "task update", {{"id", "x"}, {"title", "A"}, {"done", false}}},
      {"delete_task_local", "task delete", {{"id", "x"}}},
      {"schedule_task_local", "task schedule", {{"id", "x"}, {"status", "todo"}}},
      {"get_plan_blocks_range_local", "plan blocks read", {{"startDate", "2026-05-04"}, {"endDate", "2026-05-04"}}},
      {"create_plan_block_local", "plan block create",
       {{"title", "A"}, {"startTime", "2026-05-04T09:00:00Z"}, {"endTime", "2026-05-04T10:00:00Z"}}},
      {"update_plan_block_local", "plan block update",
       {{"id", "x"}, {"title", "A"}, {"startTime", "2026-05-04T09:00:00Z"}, {"endTime", "2026-05-04T10:00:00Z"}}},
      {"delete_plan_block_local", "plan block delete", {{"id", "x"}}},
      {"set_plan_block_tasks_local", "plan block tasks", {{"blockId", "x"}, {"taskIds", json::array()}}},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    json foreign = c.args;
    // Nothing else in the arguments is wrong, and for the ids that do not exist the owner mismatch
    // is still what comes back.
    foreign["userId"] = "someone-else";
    EXPECT_EQ(error_of(c.command, foreign), mismatch);
  }

  // Arguments of the wrong type are the registry's refusal; nothing is written.
  const struct {
    const char* command;
    json args;
    // The argument the message has to name, whether it is missing or of the wrong type. A list
    // with one bad element is reported under the list's own name, as with the number 2 in taskIds.
    const char* key;
  } bad_args[] = {
      {"create_task_local", json::object(), "title"},
      {"create_task_local", {{"title", "A"}, {"estimateMinutes", 1.5}}, "estimateMinutes"},
      {"create_task_local", {{"title", 5}}, "title"},
      {"update_task_local", {{"id", "x"}, {"title", "A"}, {"done", "yes"}}, "done"},
      {"schedule_task_local", {{"id", "x"}}, "status"},
      {"set_plan_block_tasks_local", {{"blockId", "x"}, {"taskIds", {"a", 2}}}, "taskIds"},
      {"get_plan_blocks_range_local", {{"startDate", "2026-05-04"}}, "endDate"},
  };
  for (const auto& c : bad_args) {
    SCOPED_TRACE(c.command);
    const auto text = error_of(c.command, c.args);
    EXPECT_TRUE(text.starts_with("invalid args `" + std::string(c.key) + "` for command `" + c.command + "`")) << text;
  }
  // Has to come before the loop below, where the create commands are called with a valid owner and
  // may write rows.
  EXPECT_EQ(count("SELECT count(*) FROM tasks") + count("SELECT count(*) FROM plan_blocks"), 0);
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    json own = c.args;
    own["userId"] = " " + owner + " ";
    const auto answered = call(c.command, own);
    if (!answered) {
      // Other errors are fine here, since the id "x" is not found; just the owner mismatch would
      // show that padding broke the comparison.
      EXPECT_NE(answered.error(), mismatch) << "the owner's own id, padded, is accepted";
    }
  }

  // A lock left poisoned by a body that died holding it: every command answers the lock's text,
  // and a foreign owner is still refused first, before the connection is taken.
  std::thread([&] {
    // The exception must be caught inside the thread, because one that leaves a thread's function
    // ends the process. The guard is destroyed while the exception unwinds, and that marks the
    // lock as poisoned. Joining at once makes sure this has happened before the commands run.
    try {
      auto held = store.handle()->lock();
      throw std::runtime_error("task died");
    } catch (const std::runtime_error&) {
    }
  }).join();
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    // Poisoning is not cleared by the first command that meets it, so the whole list gets the same
    // text.
    EXPECT_EQ(error_of(c.command, c.args), "poisoned lock: another task failed inside");
    json foreign = c.args;
    foreign["userId"] = "someone-else";
    EXPECT_EQ(error_of(c.command, foreign), mismatch);
  }

  // A pool that takes no more work: the command's label and the pool's description.
  app.pools().blocking.shutdown();
  // The lock is still poisoned at this point, yet the answer is about the pool: the work is
  // refused before it gets as far as the lock. This part comes last because the pool is not
  // started again.
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    const auto text = error_of(c.command, c.args);
    EXPECT_TRUE(text.starts_with(std::string(c.label) + " task failed: ")) << text;
  }
}

}  // namespace
