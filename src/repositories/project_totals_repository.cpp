/*
 * Keeps the per-project totals row in step with the time entries and with the project's price. A
 * full recount goes ensure_row, sum_entries, billing_terms, set_pricing, so that the price rests
 * on the new sum; mark_entries_counted then records what the entries contributed. A checkpoint
 * takes the shorter path: read_totals, a change by the caller, write_totals. Everything but
 * ensure_row needs an existing totals row or entries to act on, because an UPDATE that matches
 * nothing changes nothing.
 */
#include "repositories/project_totals_repository.hpp"

#include "repositories/bound_statement.hpp"

#include <fmt/format.h>

#include "repositories/seconds_bounds.hpp"

namespace zendaro::project_totals_repository {

namespace {

// Selecting from projects is what yields no row for an unknown id. The row's own id is random, so
// a repeat is ignored only where the table itself keeps project_id unique.
constexpr std::string_view kEnsureTotalsRow =
    "INSERT OR IGNORE INTO project_entries "
    "(id, project_id, duration, productive_time, idle_time, break_time, revenue, effective_hourly, created_at, "
    "updated_at) "
    "SELECT lower(hex(randomblob(16))), id, 0, 0, 0, 0, NULL, NULL, ?2, ?2 FROM projects WHERE id = ?1";

// SUM skips NULL parts; COALESCE turns a sum over no entries into 0. A row out of range is left
// out (out_of_range_entries names it), so it cannot fail the whole profile's totals.
const std::string& sum_totals_sql() {
  // The bound applies to each column by itself: an entry with duration 3600 and idle_time
  // 400000000 (above 315576000) still adds 3600 to duration and adds 0 to idle_time. Revenue and
  // effective_hourly keep their old values until set_pricing runs.
  static const std::string sql = fmt::format(
      "UPDATE project_entries SET "
      "duration = (SELECT {} FROM time_entries WHERE project_id = ?1), "
      "productive_time = (SELECT {} FROM time_entries WHERE project_id = ?1), "
      "idle_time = (SELECT {} FROM time_entries WHERE project_id = ?1), "
      "break_time = (SELECT {} FROM time_entries WHERE project_id = ?1), "
      "updated_at = ?2 "
      "WHERE project_id = ?1",
      seconds_sql::bounded_sum("duration"), seconds_sql::bounded_sum("productive_time"),
      seconds_sql::bounded_sum("idle_time"), seconds_sql::bounded_sum("break_time"));
  return sql;
}

// One part out of range is enough to list an entry, even though its other parts are still summed.
// A NULL part counts as 0 and so as in range.
const std::string& out_of_range_sql() {
  static const std::string sql = fmt::format(
      "SELECT id FROM time_entries WHERE project_id = ?1 AND NOT ({} AND {} AND {} AND {}) ORDER BY id",
      seconds_sql::in_range("duration"), seconds_sql::in_range("productive_time"),
      seconds_sql::in_range("idle_time"), seconds_sql::in_range("break_time"));
  return sql;
}

// The duration is the stored total, not a fresh sum, so this has to run after sum_entries.
constexpr std::string_view kReadTerms =
    "SELECT projects.billing_method, projects.rate, project_entries.duration FROM projects "
    "JOIN project_entries ON project_entries.project_id = projects.id WHERE projects.id = ?1";

// Leaves updated_at alone, so the row keeps the stamp of the last sum or checkpoint.
constexpr std::string_view kSetPricing =
    "UPDATE project_entries SET revenue = ?2, effective_hourly = ?3 WHERE project_id = ?1";

// Copies the parts without the range check: a duration of 400000000 becomes the roll-up value too,
// although the sum took 0 for it.
constexpr std::string_view kMarkCounted =
    "UPDATE time_entries SET rollup_duration = COALESCE(duration, 0), "
    "rollup_productive_time = COALESCE(productive_time, 0), rollup_idle_time = COALESCE(idle_time, 0), "
    "rollup_break_time = COALESCE(break_time, 0) WHERE project_id = ?1";

// Fits statements with the project id as ?1 and, at most, a time as ?2. The stamp is bound only
// when given, since SQLite refuses to bind a parameter the statement lacks, as kMarkCounted does
// ?2.
Status run(db::SqliteConnection& connection, std::string_view sql, std::string_view id,
           std::optional<std::string_view> stamp = std::nullopt) {
  auto statement = connection.cached(sql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, id); !bound) return bound;
  if (stamp)
    if (auto bound = statement->bind(2, *stamp); !bound) return bound;
  return statement->run();
}

}  // namespace

Status ensure_row(db::SqliteConnection& connection, std::string_view project_id, std::string_view now) {
  return run(connection, kEnsureTotalsRow, project_id, now);
}

Status sum_entries(db::SqliteConnection& connection, std::string_view project_id, std::string_view now) {
  return run(connection, sum_totals_sql(), project_id, now);
}

Result<std::vector<std::string>> out_of_range_entries(db::SqliteConnection& connection, std::string_view project_id) {
  auto found = connection.cached(out_of_range_sql());
  if (!found) return fail(found.error());
  if (auto bound = found->bind(1, project_id); !bound) return fail(bound.error());
  // A NULL id becomes an empty text, so the list still has one element per entry found.
  return collect_rows<std::string>(
      *found, [](const db::Statement& row) -> Result<std::string> { return row.text(0).value_or(""); });
}

// Three outcomes: an error when SQL fails, an empty optional when the join finds no row, otherwise
// the terms.
Result<std::optional<BillingTerms>> billing_terms(db::SqliteConnection& connection, std::string_view project_id) {
  auto read = connection.cached(kReadTerms);
  if (!read) return fail(read.error());
  if (auto bound = read->bind(1, project_id); !bound) return fail(bound.error());
  auto row = read->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<BillingTerms>{};
  BillingTerms terms;
  terms.billing_method = read->text(0);
  // The NULL test comes first to keep a project without a rate apart from one with a rate of 0.
  terms.rate = read->is_null(1) ? std::nullopt : std::optional<double>(read->real(1));
  terms.duration_seconds = read->int64(2);
  return std::optional<BillingTerms>(std::move(terms));
}

// Both columns are written on every call, so pass both values even when only one has changed.
Status set_pricing(db::SqliteConnection& connection, std::string_view project_id, std::optional<double> revenue,
                   std::optional<double> effective_hourly) {
  auto write = connection.cached(kSetPricing);
  if (!write) return fail(write.error());
  if (auto bound = write->bind(1, project_id); !bound) return bound;
  if (auto bound = write->bind(2, revenue); !bound) return bound;
  if (auto bound = write->bind(3, effective_hourly); !bound) return bound;
  return write->run();
}

// One read gives a checkpoint both the totals and the billing terms it prices them by.
constexpr std::string_view kReadTotals =
    "SELECT COALESCE(t.duration, 0), COALESCE(t.productive_time, 0), COALESCE(t.idle_time, 0), "
    "COALESCE(t.break_time, 0), t.revenue, p.billing_method, p.rate "
    "FROM project_entries t JOIN projects p ON p.id = t.project_id WHERE t.project_id = ?1";
constexpr std::string_view kWriteTotals =
    "UPDATE project_entries SET duration = ?2, productive_time = ?3, idle_time = ?4, break_time = ?5, "
    "revenue = ?6, effective_hourly = ?7, updated_at = ?8 WHERE project_id = ?1";

// Column order matters: the first four columns fill seconds[0] to seconds[3], in the same order
// that write_totals binds them.
Result<std::optional<Totals>> read_totals(db::SqliteConnection& connection, std::string_view project_id) {
  auto found = connection.cached(kReadTotals);
  if (!found) return fail(found.error());
  db::Statement& read = *found;
  if (auto bound = read.bind(1, project_id); !bound) return fail(bound.error());
  auto row = read.step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<Totals>{};
  Totals totals;
  for (int kind = 0; kind < 4; ++kind) totals.seconds[kind] = read.int64(kind);
  totals.revenue = read.is_null(4) ? std::nullopt : std::optional<double>(read.real(4));
  totals.billing_method = read.text(5);
  totals.rate = read.is_null(6) ? std::nullopt : std::optional<double>(read.real(6));
  return std::optional<Totals>(std::move(totals));
}

// Stores absolute values, not deltas: a caller that read 3600 and adds 60 passes 3660. Any change
// made between the read and this write is overwritten, so both belong in one transaction. The
// billing terms in totals are not written back.
Status write_totals(db::SqliteConnection& connection, std::string_view project_id, const Totals& totals,
                    std::optional<double> effective_hourly, std::string_view now) {
  auto found = connection.cached(kWriteTotals);
  if (!found) return fail(found.error());
  db::Statement& write = *found;
  Status bound = write.bind(1, project_id);
  // Kind 0 goes to ?2 and kind 3 to ?5. The first failed bind ends the loop and skips the later
  // ones, so its error is the one returned.
  for (int kind = 0; kind < 4 && bound; ++kind) bound = write.bind(2 + kind, totals.seconds[kind]);
  if (bound) bound = write.bind(6, totals.revenue);
  if (bound) bound = write.bind(7, effective_hourly);
  if (bound) bound = write.bind(8, now);
  if (!bound) return bound;
  return write.run();
}

// Belongs in the same transaction as sum_entries; an entry changed between the two would be marked
// as counted with seconds the totals never received.
Status mark_entries_counted(db::SqliteConnection& connection, std::string_view project_id) {
  return run(connection, kMarkCounted, project_id);
}

}  // namespace zendaro::project_totals_repository
