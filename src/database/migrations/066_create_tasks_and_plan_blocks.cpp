/*
 * Creates the day plan: tasks and time blocks belong to a profile, and a link table puts tasks on
 * blocks in order. A task can sit on several blocks, but once on each.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// Deleting a block or task removes the links, not the other side; deleting a project just clears
// project_id. The end_time check compares text, so both times need one sortable format: '9:00'
// would sort after '10:00'. An estimate is either NULL or above zero. Blocks without an
// external_id are outside the unique index, so hand-made ones never collide. Positions are not
// unique, so two tasks on a block may share one.
std::string_view m066_create_tasks_and_plan_blocks() {
  return R"sql(
-- The day plan: tasks, planned time blocks and each block's ordered checklist. Local only.
CREATE TABLE IF NOT EXISTS tasks (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    project_id TEXT,
    title TEXT NOT NULL,
    done_at TEXT,
    estimate_minutes INTEGER CHECK (estimate_minutes IS NULL OR estimate_minutes > 0),
    archived_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_tasks_user_open ON tasks(user_id, archived_at, done_at);

CREATE TABLE IF NOT EXISTS plan_blocks (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    project_id TEXT,
    title TEXT NOT NULL DEFAULT '',
    start_time TEXT NOT NULL,
    end_time TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT 'zendaro',
    feed_id TEXT,
    external_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    CHECK (source IN ('zendaro', 'calendar')),
    CHECK (end_time > start_time),
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_plan_blocks_user_start ON plan_blocks(user_id, start_time);
-- A feed refresh finds the same row again and keeps its checklist.
CREATE UNIQUE INDEX IF NOT EXISTS idx_plan_blocks_external ON plan_blocks(user_id, feed_id, external_id)
    WHERE external_id IS NOT NULL;

CREATE TABLE IF NOT EXISTS plan_block_tasks (
    block_id TEXT NOT NULL,
    task_id TEXT NOT NULL,
    position INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (block_id, task_id),
    FOREIGN KEY (block_id) REFERENCES plan_blocks(id) ON DELETE CASCADE,
    FOREIGN KEY (task_id) REFERENCES tasks(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_plan_block_tasks_task ON plan_block_tasks(task_id);
)sql";
}

}  // namespace zendaro::db::migrations
