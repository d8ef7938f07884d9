#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/plan_block_row.hpp"
#include "models/task_row.hpp"

namespace zendaro {

// All SQL of `plan_blocks` and their checklists (`plan_block_tasks`). Values are bound; every
// block statement filters on the owner.
namespace plan_block_repository {

// The owner's block by id, with an empty checklist.
Result<std::optional<PlanBlockRow>> find(db::SqliteConnection& connection, std::string_view owner,
                                         std::string_view id);
// The owner's blocks overlapping [from, to), by start, creation, id; checklists empty.
Result<std::vector<PlanBlockRow>> list_overlapping(db::SqliteConnection& connection, std::string_view owner,
                                                   std::string_view from, std::string_view to);
// The block's linked tasks that are not archived, by link position, then the task's creation and id.
Result<std::vector<TaskRow>> checklist(db::SqliteConnection& connection, std::string_view block_id);

Status insert(db::SqliteConnection& connection, const PlanBlockRow& row);
struct BlockEdit {
  std::optional<std::string> project_id;
  std::string title;
  std::string start_time;
  std::string end_time;
  std::string updated_at;
};
// Rows changed.
Result<std::int64_t> update(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            const BlockEdit& edit);
// The stored source of the owner's block, or none.
Result<std::optional<std::string>> source_of(db::SqliteConnection& connection, std::string_view owner,
                                             std::string_view id);
Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

Status clear_links(db::SqliteConnection& connection, std::string_view block_id);
Status insert_link(db::SqliteConnection& connection, std::string_view block_id, std::string_view task_id,
                   std::int64_t position);

}  // namespace plan_block_repository

}  // namespace zendaro
