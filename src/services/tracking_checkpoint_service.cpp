/*
 * Records a checkpoint on an entry and passes the seconds not yet counted on to its project's
 * totals. checkpoint reads the entry's stored values inside one immediate transaction, settles
 * stale and refused requests early, writes the entry together with its new roll-up columns, then
 * updates the project and the input counters. The commit comes last, so a failure at any of these
 * steps leaves the database as it was. The roll-up columns remember what the project has already
 * received, which is why they have to change in the same transaction as its totals.
 * activity_entry_text is a separate read of the counters row.
 */
#include "services/tracking_checkpoint_service.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "database/open_entry_repair.hpp"
#include "repositories/activity_entry_repository.hpp"
#include "repositories/project_totals_repository.hpp"
#include "repositories/time_entry_repository.hpp"
#include "util/ids.hpp"
#include "util/log.hpp"

namespace zendaro::tracking_checkpoint {

namespace {

// An absent, negative or NaN intensity is passed on as 0.0; NaN ends there because it compares
// false with 0.
activity_entry_repository::CounterDelta counter_delta(const CheckpointRequest& request) {
  const double intensity = request.intensity.value_or(0);
  return {added_counters(request.counters), intensity > 0 ? intensity : 0.0};
}

// Reads the project's totals, lets roll_into_totals work out the new ones and writes them back. It
// must run inside the caller's transaction, or another writer could change the totals between the
// read and the write.
Status roll_into_project(db::SqliteConnection& connection, const std::string& project_id, const SecondKinds& delta,
                         std::string_view now) {
  auto totals = project_totals_repository::read_totals(connection, project_id);
  if (!totals) return fail(totals.error());
  if (!*totals) {
    // A project without its totals row gets a zeroed one; no project at all means nothing to add to.
    if (auto made = project_totals_repository::ensure_row(connection, project_id, now); !made) return made;
    totals = project_totals_repository::read_totals(connection, project_id);
    if (!totals) return fail(totals.error());
    // Still no row after ensure_row counts as success, so the entry's own checkpoint is stored
    // even though no totals take its seconds.
    if (!*totals) return {};
  }
  // The seconds are copied by position, so the totals must keep the order checkpoint uses for the
  // delta: duration, productive, idle, break.
  SecondKinds old{};
  std::copy(std::begin((*totals)->seconds), std::end((*totals)->seconds), old.begin());
  const RolledTotals rolled =
      roll_into_totals(old, delta, (*totals)->billing_method, (*totals)->rate);
  project_totals_repository::Totals written;
  std::copy(rolled.seconds.begin(), rolled.seconds.end(), std::begin(written.seconds));
  written.revenue = rolled.revenue;
  return project_totals_repository::write_totals(connection, project_id, written, rolled.effective_hourly, now);
}

}  // namespace

Result<std::optional<SecondsRefusal>> checkpoint(db::SqliteConnection& connection, std::string_view owner,
                                                 const CheckpointRequest& request, time::Timestamp now) {
  using Answer = std::optional<SecondsRefusal>;
  // The write lock is taken before the first read, so the base values cannot go stale before the
  // delta computed from them is written.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  const std::string now_text = time::format_offset(now);
  std::optional<std::int64_t> end_ms;
  if (request.end_time)
    if (auto parsed = time::parse_rfc3339(*request.end_time)) end_ms = time::to_epoch_ms(*parsed);

  auto read = time_entry_repository::checkpoint_base(connection, request.id, owner);
  if (!read) return fail(read.error());
  // The read worked but the owner has no entry under this id, which is an error here rather than
  // an empty answer.
  if (!*read) return fail(Error::database(std::string(kNoEntryRows)));
  const auto& base = **read;

  const bool running = is_running_checkpoint(request);
  // A running checkpoint that arrives after the entry was closed must not reopen it. With a stored
  // end the entry is finalized at that end and this is committed; without one nothing is written.
  // Both cases give the empty answer of a stored checkpoint.
  if (running && (base.end_time || base.is_active == 0)) {
    log::info("{}", fmt::format(fmt::runtime(kStaleCheckpointLine), request.id));
    if (!base.end_time) return Answer{};
    if (auto done = time_entry_repository::finalize_at_end(connection, request.id, owner); !done) return fail(done.error());
    if (auto done = transaction->commit(); !done) return fail(done.error());
    return Answer{};
  }

  const auto start_ms = db::open_entry_start_ms({request.id, base.start_time, base.start_at, std::nullopt, std::nullopt});
  // The entry spans from its start to the end this checkpoint names, else to now.
  const std::int64_t limit = seconds_limit(start_ms, end_ms ? *end_ms : time::to_epoch_ms(now));
  // A duration sent beside parts is ignored (the parts make it), so only a lone one is held.
  const bool parts_sent = request.productive_time || request.idle_time || request.break_time;
  if (auto refused = refuse_seconds({{"duration", parts_sent ? std::nullopt : request.duration},
                                     {"productiveTime", request.productive_time},
                                     {"idleTime", request.idle_time},
                                     {"breakTime", request.break_time}},
                                    limit))
    return refused;  // the transaction rolls back: nothing was written
  const CheckpointSeconds seconds =
      checkpoint_seconds(request, {base.productive_time, base.idle_time, base.break_time}, running);

  time_entry_repository::CheckpointWrite write;
  write.duration = seconds.duration;
  write.productive_time = seconds.productive;
  write.idle_time = seconds.idle;
  write.break_time = seconds.brk.value_or(base.break_time);
  write.end_time = request.end_time;
  write.last_activity_at = request.last_activity_at;
  if (request.is_active) write.is_active = *request.is_active ? 1 : 0;
  // When the request leaves is_active out, the stored flag decides, so the status text agrees with
  // the flag the row ends up with.
  write.status = write.is_active.value_or(base.is_active) == 1 ? "RUNNING" : "FINALIZED";
  write.now = now_text;
  // What the columns hold once written: the given values, else the stored ones.
  const std::int64_t duration = seconds.duration ? *seconds.duration : base.duration.value_or(0);
  const std::int64_t productive = seconds.productive.value_or(base.productive_time);
  const std::int64_t idle = seconds.idle.value_or(base.idle_time);
  write.total_seconds = duration;
  write.productive_seconds = productive;
  write.idle_seconds = idle;
  write.context_switches_count = request.context_switches_count;
  write.start_at = start_ms;
  write.end_at = end_ms;
  write.productive_ms = seconds_to_ms(productive);
  write.idle_ms = seconds_to_ms(idle);
  write.break_ms = seconds_to_ms(write.break_time);
  // Saturating sums stop at the limit instead of wrapping. Parts of 60, 30 and 10 seconds make
  // 100000 ms; when all three are zero, the duration's own seconds are converted instead.
  const std::int64_t parts_ms = db::saturating_add(db::saturating_add(write.productive_ms, write.idle_ms), write.break_ms);
  // A duration sent alone keeps its seconds while its milliseconds stay the parts' sum.
  write.duration_ms = parts_ms > 0 ? parts_ms : seconds_to_ms(duration);
  const SecondKinds current = {duration, productive, idle, write.break_time};
  const SecondKinds rolled = {base.rollup[0], base.rollup[1], base.rollup[2], base.rollup[3]};
  // The current seconds become the new roll-up mark. With 100 seconds rolled earlier and 160 now,
  // the project still lacks 60; the same checkpoint sent again would find 160 against 160 and add
  // no seconds.
  std::copy(current.begin(), current.end(), std::begin(write.rollup));
  if (auto done = time_entry_repository::write_checkpoint(connection, request.id, owner, write); !done)
    return fail(done.error());

  if (base.project_id && !base.project_id->empty())
    if (auto done = roll_into_project(connection, *base.project_id, rollup_delta(current, rolled), now_text); !done)
      return fail(done.error());

  // An error here also undoes the entry and project writes above, because nothing has been
  // committed yet.
  if (auto done = activity_entry_repository::add_counters(connection, request.id, owner, ids::new_uuid_v4(),
                                                          counter_delta(request), time::to_epoch_ms(now), now_text);
      !done)
    return fail(done.error());
  if (auto done = transaction->commit(); !done) return fail(done.error());
  return Answer{};
}

Result<std::optional<std::string>> activity_entry_text(db::SqliteConnection& connection, std::string_view owner,
                                                       std::string_view time_entry_id) {
  auto row = activity_entry_repository::find_for_entry(connection, time_entry_id, owner);
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  // The replace handler writes U+FFFD for invalid UTF-8 in a stored text, where the default
  // handler would throw.
  return std::optional<std::string>((*row)->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace zendaro::tracking_checkpoint
