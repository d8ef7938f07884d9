#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/task_row.hpp"

namespace zendaro {

// All SQL of `tasks`. Every statement filters on the owner; values are bound.
namespace task_repository {

// The 14 columns of a task, each prefixed "t." (the read of every task query).
const std::string& task_columns();

// One task of the owner by id, archived ones included.
Result<std::optional<TaskRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// Not archived and not done before the cutoff, in the list's order: tasks with a day first, by
// day; within a day those with a start first, by start; then position, creation, id.
Result<std::vector<TaskRow>> list_current(db::SqliteConnection& connection, std::string_view owner,
                                          std::string_view done_cutoff);
// Not archived and not done, by creation, then id.
Result<std::vector<TaskRow>> list_open(db::SqliteConnection& connection, std::string_view owner);

// The row's inserted fields; status, position and the rest take the table's defaults.
Status insert(db::SqliteConnection& connection, const TaskRow& row);
// Links the task at the end of the block's checklist: one past its largest position, else 0.
Status append_to_block(db::SqliteConnection& connection, std::string_view block_id, std::string_view task_id);

struct TaskEdit {
  std::string title;
  std::optional<std::string> project_id;
  std::optional<std::string> done_at;
  std::optional<std::int64_t> estimate_minutes;
  std::string updated_at;
};
// Title, project, done stamp, estimate and stamp; the status follows the done stamp. Rows changed.
Result<std::int64_t> update(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            const TaskEdit& edit);

struct TaskSchedule {
  std::optional<std::string> planned_date;
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;
  std::string status;
  std::optional<std::string> done_at;
  std::string updated_at;
};
// Day, slot, status, done stamp and stamp in one statement. Rows changed.
Result<std::int64_t> schedule(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                              const TaskSchedule& schedule);

Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

// Whether the owner has a task with this id that is not archived (done ones count).
Result<bool> is_listable(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

}  // namespace task_repository

}  // namespace zendaro
