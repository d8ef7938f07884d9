/*
 * Reads and changes one owner's tasks and plan blocks on a connection the caller supplies.
 * Creating and editing follow one path: check the stored rows and the request, build the new
 * values with a single time stamp, then write and read back in one Immediate transaction. The
 * caller therefore gets the row as the database holds it, not as it was requested. Deletes have
 * nothing to read back and run without that wrapper. Blocks are returned together with their
 * checklist, which is fetched separately.
 */
#include "services/planner.hpp"

#include <chrono>
#include <set>

#include "repositories/owned_reference.hpp"
#include "repositories/plan_block_repository.hpp"
#include "repositories/task_repository.hpp"
#include "services/planner_rules.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro::planner {

namespace {

// The stored task after a write, inside that write's transaction.
Result<TaskRow> stored_task(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  // A write that matched no row shows up here as "not found", and that refusal keeps `written`
  // from committing.
  auto row = task_repository::find(connection, owner, id);
  if (!row) return fail(row.error());
  if (!*row) return refuse(kTaskNotFound);
  return std::move(**row);
}

// The owner's block with its checklist; "Block not found." when there is none.
Result<PlanBlockRow> read_block(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  auto row = plan_block_repository::find(connection, owner, id);
  if (!row) return fail(row.error());
  if (!*row) return refuse(kBlockNotFound);
  // The checklist is asked for by block id alone, so the find above is what ties it to the owner.
  auto tasks = plan_block_repository::checklist(connection, id);
  if (!tasks) return fail(tasks.error());
  (*row)->tasks = std::move(*tasks);
  return std::move(**row);
}

// Runs `write` and its read-back in one Immediate transaction, committed only when both held.
template <class T, class Write>
Result<T> written(db::SqliteConnection& connection, Write&& write) {
  // Immediate takes SQLite's write lock at the start, so no other connection can write between the
  // change and its read-back, and a busy database is reported before anything is written.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  // T cannot be deduced from the callable, so callers name it. An error from the callable returns
  // before the commit.
  Result<T> result = write();
  if (!result) return result;
  // The row is handed out only after the commit held; if the commit fails, its error replaces the
  // row.
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return result;
}

// A blank text counts as absent; otherwise it is trimmed.
std::optional<std::string> present(const std::optional<std::string>& text) { return text::clean_optional(text); }

// A task that stays done keeps its first stamp.
std::optional<std::string> done_stamp(bool done, const TaskRow& task, const std::string& now) {
  // Done at 09:00 and edited at 10:00 while still done keeps 09:00. Reopening clears the stamp,
  // and finishing again at 11:00 gives 11:00.
  if (!done) return std::nullopt;
  return task.done_at ? task.done_at : std::optional<std::string>(now);
}

}  // namespace

Result<std::vector<TaskRow>> read_tasks(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
  // The cutoff uses the same text format as the stamps this code writes to done_at, so the two can
  // be compared as text.
  const std::string cutoff = time::format_millis_z(now - std::chrono::seconds(kCompletedTaskWindowSeconds));
  auto rows = task_repository::list_current(connection, owner, cutoff);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

Result<std::vector<TaskRow>> read_open_tasks(db::SqliteConnection& connection, const std::string& owner) {
  auto rows = task_repository::list_open(connection, owner);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

Result<TaskRow> create_task(db::SqliteConnection& connection, const std::string& owner,
                            const TaskCreateRequest& request, time::Timestamp now) {
  auto title = task_title(request.title);
  if (!title) return fail(title.error());
  auto minutes = estimate(request.estimate_minutes);
  if (!minutes) return fail(minutes.error());
  std::optional<PlanBlockRow> block;
  // A blank block id means no block, but a given id that is not one of the owner's blocks refuses
  // the whole request before a task is written.
  if (const auto block_id = present(request.block_id)) {
    auto found = plan_block_repository::find(connection, owner, *block_id);
    if (!found) return fail(found.error());
    if (!*found) return refuse(kBlockNotFound);
    block = std::move(*found);
  }
  auto project = owned_reference(connection, OwnedTable::Projects, owner, request.project_id);
  if (!project) return fail(project.error());
  const std::string stamp = time::format_millis_z(now);
  TaskRow row;
  row.id = ids::new_uuid_v4();
  row.user_id = owner;
  // The request's project wins over the block's. With the block in P2, a request for P1 gives P1,
  // and a request without a project gives P2; with neither, the task has none.
  row.project_id = *project ? *project : (block ? block->project_id : std::nullopt);
  row.title = std::move(*title);
  row.estimate_minutes = *minutes;
  row.created_at = stamp;
  row.updated_at = stamp;
  // Insert and link share the transaction, so a failed link does not leave a committed task
  // outside its block.
  return written<TaskRow>(connection, [&]() -> Result<TaskRow> {
    if (auto inserted = task_repository::insert(connection, row); !inserted) return fail(inserted.error());
    if (block) {
      if (auto linked = task_repository::append_to_block(connection, block->id, row.id); !linked)
        return fail(linked.error());
    }
    return stored_task(connection, owner, row.id);
  });
}

Result<TaskRow> update_task(db::SqliteConnection& connection, const std::string& owner,
                            const TaskUpdateRequest& request, time::Timestamp now) {
  // The stored task is needed for more than the existence check: done_stamp reads its earlier
  // done_at below.
  auto task = task_repository::find(connection, owner, request.id);
  if (!task) return fail(task.error());
  if (!*task) return refuse(kTaskNotFound);
  auto title = task_title(request.title);
  if (!title) return fail(title.error());
  auto minutes = estimate(request.estimate_minutes);
  if (!minutes) return fail(minutes.error());
  auto project = owned_reference(connection, OwnedTable::Projects, owner, request.project_id);
  if (!project) return fail(project.error());
  const std::string stamp = time::format_millis_z(now);
  // Apart from done_at, the edit is built from the request alone and takes nothing over from the
  // stored task. A caller that wants to change one field has to send the present values of the
  // others too.
  const task_repository::TaskEdit edit{
      .title = std::move(*title),
      .project_id = std::move(*project),
      .done_at = done_stamp(request.done, **task, stamp),
      .estimate_minutes = *minutes,
      .updated_at = stamp,
  };
  return written<TaskRow>(connection, [&]() -> Result<TaskRow> {
    if (auto changed = task_repository::update(connection, owner, request.id, edit); !changed)
      return fail(changed.error());
    return stored_task(connection, owner, request.id);
  });
}

Result<bool> delete_task(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  // A single statement, so it needs no transaction around it; the repository's flag is passed on
  // as the answer.
  auto removed = task_repository::remove(connection, owner, id);
  if (!removed) return fail(removed.error());
  return *removed;
}

Result<TaskRow> schedule_task(db::SqliteConnection& connection, const std::string& owner,
                              const TaskScheduleRequest& request, time::Timestamp now) {
  auto task = task_repository::find(connection, owner, request.id);
  if (!task) return fail(task.error());
  if (!*task) return refuse(kTaskNotFound);
  // The status is checked before the day and the times, so a request wrong in several ways is
  // answered with the status text.
  const auto status = task_status(request.status);
  if (!status) return refuse(kStatusInvalid);
  const auto day = present(request.planned_date);
  if (day && !has_day_shape(*day)) return refuse(kDayShape);
  const auto start = present(request.start_time);
  const auto end = present(request.end_time);
  std::optional<Slot> slot;
  // A slot is all or nothing. A day alone is accepted and leaves both times empty; a start without
  // an end is refused, and so are two times without a day.
  if (start || end) {
    if (!start || !end) return refuse(kSlotNeedsBoth);
    if (!day) return refuse(kSlotNeedsDay);
    auto times = block_times(*start, *end);
    if (!times) return fail(times.error());
    slot = std::move(*times);
  }
  const std::string stamp = time::format_millis_z(now);
  // The times are those block_times returned, not the raw request, and without a slot both are
  // none. Status and stamp move together: "done" keeps or sets done_at, and any other status
  // clears it.
  const task_repository::TaskSchedule schedule{
      .planned_date = day,
      .start_time = slot ? std::optional<std::string>(slot->start) : std::nullopt,
      .end_time = slot ? std::optional<std::string>(slot->end) : std::nullopt,
      .status = *status,
      .done_at = done_stamp(*status == "done", **task, stamp),
      .updated_at = stamp,
  };
  return written<TaskRow>(connection, [&]() -> Result<TaskRow> {
    if (auto changed = task_repository::schedule(connection, owner, request.id, schedule); !changed)
      return fail(changed.error());
    return stored_task(connection, owner, request.id);
  });
}

Result<std::vector<PlanBlockRow>> read_blocks_range(db::SqliteConnection& connection, const std::string& owner,
                                                    const std::string& start_day, const std::string& end_day) {
  // The two days become one pair of bounds, and the query then picks blocks by overlap, so a block
  // need not lie wholly inside the range.
  auto bounds = local_day_bounds(start_day, end_day);
  if (!bounds) return fail(bounds.error());
  auto blocks = plan_block_repository::list_overlapping(connection, owner, bounds->from, bounds->to);
  if (!blocks) return fail(blocks.error());
  // One more read for each block: ten blocks take eleven repository reads. If one checklist fails,
  // the whole range fails rather than coming back with gaps.
  for (PlanBlockRow& block : *blocks) {
    auto tasks = plan_block_repository::checklist(connection, block.id);
    if (!tasks) return fail(tasks.error());
    block.tasks = std::move(*tasks);
  }
  return std::move(*blocks);
}

Result<PlanBlockRow> create_block(db::SqliteConnection& connection, const std::string& owner,
                                  const BlockRequest& request, time::Timestamp now) {
  // The times are checked first, so a bad slot is answered before the project is looked up.
  auto times = block_times(request.start_time, request.end_time);
  if (!times) return fail(times.error());
  auto project = owned_reference(connection, OwnedTable::Projects, owner, request.project_id);
  if (!project) return fail(project.error());
  const std::string stamp = time::format_millis_z(now);
  PlanBlockRow row;
  row.id = ids::new_uuid_v4();
  row.user_id = owner;
  row.project_id = std::move(*project);
  // Unlike task_title, clean_title has no error to report, so a block is not refused for its
  // title.
  row.title = clean_title(request.title);
  row.start_time = std::move(times->start);
  row.end_time = std::move(times->end);
  row.created_at = stamp;
  row.updated_at = stamp;
  // `times` and `project` have been moved from by now; the callable works from `row`.
  return written<PlanBlockRow>(connection, [&]() -> Result<PlanBlockRow> {
    if (auto inserted = plan_block_repository::insert(connection, row); !inserted) return fail(inserted.error());
    return read_block(connection, owner, row.id);
  });
}

Result<PlanBlockRow> update_block(db::SqliteConnection& connection, const std::string& owner,
                                  const BlockRequest& request, time::Timestamp now) {
  auto stored = plan_block_repository::find(connection, owner, request.id);
  if (!stored) return fail(stored.error());
  if (!*stored) return refuse(kBlockNotFound);
  // Times and title go through the same cleaning as on creation before the calendar check, which
  // compares the results as text with the stored values.
  auto times = block_times(request.start_time, request.end_time);
  if (!times) return fail(times.error());
  std::string title = clean_title(request.title);
  const PlanBlockRow& block = **stored;
  // A calendar block keeps its times and title as the feed wrote them.
  if (block.source == "calendar" &&
      (times->start != block.start_time || times->end != block.end_time || title != block.title))
    return refuse(kCalendarTimeFixed);
  // A calendar block gets this far when its times and title come back unchanged, so its project
  // can still be set.
  auto project = owned_reference(connection, OwnedTable::Projects, owner, request.project_id);
  if (!project) return fail(project.error());
  // Moves the title and times out, so the calendar comparison has to stay above this.
  const plan_block_repository::BlockEdit edit{
      .project_id = std::move(*project),
      .title = std::move(title),
      .start_time = std::move(times->start),
      .end_time = std::move(times->end),
      .updated_at = time::format_millis_z(now),
  };
  return written<PlanBlockRow>(connection, [&]() -> Result<PlanBlockRow> {
    if (auto changed = plan_block_repository::update(connection, owner, request.id, edit); !changed)
      return fail(changed.error());
    return read_block(connection, owner, request.id);
  });
}

Result<bool> delete_block(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  auto source = plan_block_repository::source_of(connection, owner, id);
  if (!source) return fail(source.error());
  // An id that is not found is the answer false, not a refusal, so deleting the same block twice
  // raises no error.
  if (!*source) return false;
  // The source is read first for this check, since a block from the calendar feed must not be
  // removed here.
  if (**source == "calendar") return refuse(kCalendarDeleteRefused);
  auto removed = plan_block_repository::remove(connection, owner, id);
  if (!removed) return fail(removed.error());
  return *removed;
}

Result<PlanBlockRow> set_block_tasks(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& block_id, const std::vector<std::string>& task_ids) {
  // Ownership is settled here because clear_links and insert_link below take the block id without
  // the owner.
  if (auto block = plan_block_repository::find(connection, owner, block_id); !block) return fail(block.error());
  else if (!*block) return refuse(kBlockNotFound);
  return written<PlanBlockRow>(connection, [&]() -> Result<PlanBlockRow> {
    // The given list replaces the old one, so an empty list leaves an empty checklist. A later
    // failure returns before the commit, so the cleared links are not committed.
    if (auto cleared = plan_block_repository::clear_links(connection, block_id); !cleared) return fail(cleared.error());
    std::set<std::string, std::less<>> seen;
    // Counts linked tasks, not given ids, so positions have no gaps. For "a", " b ", "a", "" and
    // an unlistable "x", followed by "c", the links are a at 0, b at 1 and c at 2.
    std::int64_t position = 0;
    for (const std::string& given : task_ids) {
      const std::string id(text::trim_white_space(given));
      // An id is remembered even when it then turns out not to be linkable.
      if (id.empty() || !seen.insert(id).second) continue;
      // Asked inside the transaction, so another connection cannot change the task between this
      // check and the link.
      auto listable = task_repository::is_listable(connection, owner, id);
      if (!listable) return fail(listable.error());
      // An id that cannot be listed is skipped without an error; the caller sees from the returned
      // checklist which tasks were linked.
      if (!*listable) continue;
      if (auto linked = plan_block_repository::insert_link(connection, block_id, id, position); !linked)
        return fail(linked.error());
      ++position;
    }
    return read_block(connection, owner, block_id);
  });
}

}  // namespace zendaro::planner
