/*
 * Declares what a caller can ask of the day plan: request structs carry the raw fields for tasks
 * and plan blocks, and free functions read, create, change or delete the rows. No state is held
 * here; the connection and the owner come in with each call, and functions whose work depends on
 * the current time take it as an argument. Outcomes come back as Result, so a refusal travels the
 * same way as a database failure and has to be checked before the value is used.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/plan_block_row.hpp"
#include "models/task_row.hpp"
#include "util/time.hpp"

namespace zendaro {

struct TaskCreateRequest {
  std::string title;
  std::optional<std::string> project_id;
  std::optional<std::string> block_id;
  std::optional<std::int64_t> estimate_minutes;
};

// Title and done are plain values, not optionals, so a request cannot say "leave this alone" for
// them: a default-constructed one carries an empty title and done = false. Fill both from the
// current task when only one of them is meant to change.
struct TaskUpdateRequest {
  std::string id;
  std::string title;
  std::optional<std::string> project_id;
  bool done = false;
  std::optional<std::int64_t> estimate_minutes;
};

// The three optionals are independent, so the type itself permits a start without an end, or a
// time without a day. The messages kSlotNeedsBoth and kSlotNeedsDay in planner_rules.hpp name
// those two combinations.
struct TaskScheduleRequest {
  std::string id;
  std::optional<std::string> planned_date;
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;
  std::string status;
};

struct BlockRequest {
  std::string id;  // empty for a new block
  std::optional<std::string> project_id;
  std::string title;
  std::string start_time;
  std::string end_time;
};

// The day plan's use cases on the owner's locked profile connection: every check before any
// write, and every write read back inside its own transaction, so a refusal or a failure leaves
// nothing behind.
namespace planner {

Result<std::vector<TaskRow>> read_tasks(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now);
Result<std::vector<TaskRow>> read_open_tasks(db::SqliteConnection& connection, const std::string& owner);
Result<TaskRow> create_task(db::SqliteConnection& connection, const std::string& owner,
                            const TaskCreateRequest& request, time::Timestamp now);
Result<TaskRow> update_task(db::SqliteConnection& connection, const std::string& owner,
                            const TaskUpdateRequest& request, time::Timestamp now);
Result<bool> delete_task(db::SqliteConnection& connection, const std::string& owner, const std::string& id);
Result<TaskRow> schedule_task(db::SqliteConnection& connection, const std::string& owner,
                              const TaskScheduleRequest& request, time::Timestamp now);

Result<std::vector<PlanBlockRow>> read_blocks_range(db::SqliteConnection& connection, const std::string& owner,
                                                    const std::string& start_day, const std::string& end_day);
Result<PlanBlockRow> create_block(db::SqliteConnection& connection, const std::string& owner,
                                  const BlockRequest& request, time::Timestamp now);
Result<PlanBlockRow> update_block(db::SqliteConnection& connection, const std::string& owner,
                                  const BlockRequest& request, time::Timestamp now);
Result<bool> delete_block(db::SqliteConnection& connection, const std::string& owner, const std::string& id);
Result<PlanBlockRow> set_block_tasks(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& block_id, const std::vector<std::string>& task_ids);

}  // namespace planner

}  // namespace zendaro
