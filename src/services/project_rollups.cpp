#include "services/project_rollups.hpp"

namespace zendaro {

namespace {

constexpr std::string_view kEnsureTotalsRow =
    "INSERT OR IGNORE INTO project_entries "
    "(id, project_id, duration, productive_time, idle_time, break_time, revenue, effective_hourly, created_at, "
    "updated_at) "
    "SELECT lower(hex(randomblob(16))), id, 0, 0, 0, 0, NULL, NULL, ?2, ?2 FROM projects WHERE id = ?1";

// SUM skips NULL parts; COALESCE turns a sum over no entries into 0.
constexpr std::string_view kSumTotals =
    "UPDATE project_entries SET "
    "duration = (SELECT COALESCE(SUM(duration), 0) FROM time_entries WHERE project_id = ?1), "
    "productive_time = (SELECT COALESCE(SUM(productive_time), 0) FROM time_entries WHERE project_id = ?1), "
    "idle_time = (SELECT COALESCE(SUM(idle_time), 0) FROM time_entries WHERE project_id = ?1), "
    "break_time = (SELECT COALESCE(SUM(break_time), 0) FROM time_entries WHERE project_id = ?1), "
    "updated_at = ?2 "
    "WHERE project_id = ?1";

constexpr std::string_view kReadTerms =
    "SELECT projects.billing_method, projects.rate, project_entries.duration FROM projects "
    "JOIN project_entries ON project_entries.project_id = projects.id WHERE projects.id = ?1";

constexpr std::string_view kSetPricing =
    "UPDATE project_entries SET revenue = ?2, effective_hourly = ?3 WHERE project_id = ?1";

// updated_at stays: this is bookkeeping, not a change the cloud should see.
constexpr std::string_view kMarkCounted =
    "UPDATE time_entries SET rollup_duration = COALESCE(duration, 0), "
    "rollup_productive_time = COALESCE(productive_time, 0), rollup_idle_time = COALESCE(idle_time, 0), "
    "rollup_break_time = COALESCE(break_time, 0) WHERE project_id = ?1";

Status run(db::SqliteConnection& connection, std::string_view sql, std::string_view id,
           std::optional<std::string_view> stamp = std::nullopt) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, id); !bound) return bound;
  if (stamp)
    if (auto bound = statement->bind(2, *stamp); !bound) return bound;
  return statement->run();
}

Status price(db::SqliteConnection& connection, const std::string& id) {
  auto read = connection.prepare(kReadTerms);
  if (!read) return fail(read.error());
  if (auto bound = read->bind(1, id); !bound) return bound;
  auto row = read->step();
  if (!row) return fail(row.error());
  if (!*row) return {};  // no project or no totals row: nothing to price
  const auto method = read->text(0);
  const std::optional<double> rate = read->is_null(1) ? std::nullopt : std::optional<double>(read->real(1));
  const ProjectPricing pricing = price_project(method, rate, read->int64(2));

  auto write = connection.prepare(kSetPricing);
  if (!write) return fail(write.error());
  if (auto bound = write->bind(1, id); !bound) return bound;
  if (auto bound = write->bind(2, pricing.revenue); !bound) return bound;
  if (auto bound = write->bind(3, pricing.effective_hourly); !bound) return bound;
  return write->run();
}

}  // namespace

ProjectPricing price_project(const std::optional<std::string>& billing_method, std::optional<double> rate,
                             std::int64_t duration_seconds) {
  if (!billing_method || !rate) return {};
  const double hours = static_cast<double>(duration_seconds) / 3600.0;
  if (*billing_method == "hourly") return {hours * *rate, *rate};
  if (*billing_method == "fixed") {
    if (hours > 0) return {*rate, *rate / hours};
    return {*rate, std::nullopt};
  }
  return {};
}

Status recompute_project_rollups(db::SqliteConnection& connection, const std::set<std::string>& project_ids,
                                 time::Timestamp now) {
  if (project_ids.empty()) return {};
  const std::string stamp = time::format_offset(now);
  for (const auto& id : project_ids) {
    if (auto done = run(connection, kEnsureTotalsRow, id, stamp); !done) return done;
    if (auto done = run(connection, kSumTotals, id, stamp); !done) return done;
    if (auto done = price(connection, id); !done) return done;
    if (auto done = run(connection, kMarkCounted, id); !done) return done;
  }
  return {};
}

}  // namespace zendaro
