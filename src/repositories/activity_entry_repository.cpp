/*
 * Creates, accumulates and reads the single counters row of a time entry. The row can appear in
 * two ways: insert_for_entry writes it up front, while add_counters adds to an existing row or
 * makes one, in a single upsert. The upsert's text and parameter numbers are built from the record
 * field lists, so the binding has to walk the delta in the order that numbered it. Both writes
 * leave synced at 0, and find_for_entry reaches the row only through a time entry of the given
 * owner.
 */
#include "repositories/activity_entry_repository.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <string>
#include <vector>

#include "repositories/bound_statement.hpp"

namespace zendaro::activity_entry_repository {

namespace {

constexpr std::string_view kInsert =
    "INSERT INTO activity_entries (id, user_id, time_entry_id, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 0, 1)";

// ?1 the new row's id, ?2 the entry, ?3 its owner, ?4 created ms, ?5 now; the delta's values
// follow from ?6 in field order.
constexpr int kFirstDeltaParam = 6;

// A counter column plus its increment. A whole-number sum that would pass the 64-bit limit stays
// at it: SQLite would turn it into a REAL, which no reader of these columns accepts. The
// increments are never negative.
std::string added(std::string_view column, bool whole, std::string_view param) {
  // The limit test subtracts instead of adding, so it cannot overflow itself: a column at
  // 9223372036854775800 with an increment of 10 is above 9223372036854775797, and the result is
  // 9223372036854775807.
  if (!whole) return fmt::format("{0} = {0} + {1}", column, param);
  return fmt::format("{0} = CASE WHEN {0} > 9223372036854775807 - {1} THEN 9223372036854775807 ELSE {0} + {1} END",
                     column, param);
}

const std::string& add_counters_sql() {
  static const std::string sql = [] {
    std::map<std::string_view, std::string> params;
    int next = kFirstDeltaParam;
    // Fields without kUpdated are skipped and leave no gap: ?6, ?7 and so on. add_counters binds
    // sql_values(delta, kUpdated) from the same start, so changing the flag or the start on one
    // side alone shifts values into the wrong columns.
    for (const auto& field : record_fields::flat_fields<CounterDelta>())
      if (field.uses & kUpdated) params.emplace(field.name, fmt::format("?{}", next++));
    std::vector<std::string_view> columns;
    std::vector<std::string_view> values;
    std::vector<std::string> sums;
    // Parameters are looked up by name, so the two records may order their fields differently. A
    // counter the delta lacks makes at() throw on the first call.
    for (const auto& field : RecordInfo<CounterValues>::kFields) {
      const std::string& param = params.at(field.name);
      columns.push_back(field.name);
      values.push_back(param);
      sums.push_back(added(field.name, std::holds_alternative<std::int64_t CounterValues::*>(field.member), param));
    }
    const std::string& intensity = params.at("intensity");
    // The SELECT yields a row only when entry ?2 belongs to owner ?3; otherwise nothing is written
    // and the statement still succeeds. On conflict the existing id and created_at stay. The
    // average is a moving one: a stored 50 and a new 100 give 50 * 0.9 + 100 * 0.1 = 55.
    return fmt::format(
        "INSERT INTO activity_entries (id, user_id, time_entry_id, {0}, avg_intensity, peak_intensity, created_at, "
        "updated_at, synced, sync_version) "
        "SELECT ?1, user_id, id, {1}, {2}, {2}, ?4, ?5, 0, 1 FROM time_entries WHERE id = ?2 AND user_id = ?3 "
        "ON CONFLICT(time_entry_id) DO UPDATE SET user_id = excluded.user_id, {3}, "
        "avg_intensity = CASE WHEN avg_intensity IS NULL THEN {2} ELSE avg_intensity * 0.9 + {2} * 0.1 END, "
        "peak_intensity = CASE WHEN peak_intensity IS NULL THEN {2} ELSE max(peak_intensity, {2}) END, "
        "updated_at = ?5, synced = 0, sync_version = sync_version + 1",
        fmt::join(columns, ", "), fmt::join(values, ", "), intensity, fmt::join(sums, ", "));
  }();
  return sql;
}

const std::string& find_sql() {
  // Ownership is tested on the time entry, not on the user_id copied into the counters row.
  static const std::string sql =
      fmt::format("SELECT {} FROM activity_entries a JOIN time_entries t ON t.id = a.time_entry_id "
                  "WHERE a.time_entry_id = ?1 AND t.user_id = ?2",
                  record_fields::select_list<ActivityEntryRow>("a."));
  return sql;
}

}  // namespace

Status insert_for_entry(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                        std::string_view time_entry_id, std::int64_t created_ms, std::string_view now) {
  auto statement = connection.cached(kInsert);
  if (!statement) return fail(statement.error());
  // Each bind runs only if the one before succeeded, so the first failure is what the caller gets.
  Status bound = statement->bind(1, id);
  if (bound) bound = statement->bind(2, owner);
  if (bound) bound = statement->bind(3, time_entry_id);
  if (bound) bound = statement->bind(4, created_ms);
  if (bound) bound = statement->bind(5, now);
  if (!bound) return bound;
  return statement->run();
}

Status add_counters(db::SqliteConnection& connection, std::string_view time_entry_id, std::string_view owner,
                    std::string_view new_id, const CounterDelta& delta, std::int64_t now_ms, std::string_view now) {
  auto counters = record_fields::sql_values(delta, kUpdated);
  if (!counters) return fail(counters.error());
  auto statement = connection.cached(add_counters_sql());
  if (!statement) return fail(statement.error());
  Status bound = statement->bind(1, new_id);
  if (bound) bound = statement->bind(2, time_entry_id);
  if (bound) bound = statement->bind(3, owner);
  if (bound) bound = statement->bind(4, now_ms);
  if (bound) bound = statement->bind(5, now);
  if (bound) bound = bind_values(*statement, *counters, kFirstDeltaParam);
  if (!bound) return bound;
  return statement->run();
}

Result<std::optional<nlohmann::json>> find_for_entry(db::SqliteConnection& connection, std::string_view time_entry_id,
                                                     std::string_view owner) {
  auto statement = connection.cached(find_sql());
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, time_entry_id); !bound) return fail(bound.error());
  if (auto bound = statement->bind(2, owner); !bound) return fail(bound.error());
  auto row = find_one<ActivityEntryRow>(*statement);
  if (!row) return fail(row.error());
  if (!*row) return std::optional<nlohmann::json>{};
  return std::optional<nlohmann::json>(nlohmann::json(record_fields::to_object(**row)));
}

}  // namespace zendaro::activity_entry_repository
