#include "repositories/activity_entry_repository.hpp"

#include <fmt/format.h>

#include "repositories/bound_statement.hpp"


namespace zendaro::activity_entry_repository {

namespace {

constexpr std::string_view kInsert =
    "INSERT INTO activity_entries (id, user_id, time_entry_id, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 0, 1)";

// A sum that would pass the 64-bit limit stays at it: SQLite would turn it into a REAL, which
// no reader of these columns accepts. The increments are never negative.
#define ZENDARO_SATURATED(column, param) \
  "CASE WHEN " column " > 9223372036854775807 - " param " THEN 9223372036854775807 ELSE " column " + " param " END"

constexpr std::string_view kAddCounters =
    "INSERT INTO activity_entries (id, user_id, time_entry_id, left_clicks, right_clicks, middle_clicks, "
    "total_clicks, keystrokes, scroll_count, mouse_distance, avg_intensity, peak_intensity, created_at, "
    "updated_at, synced, sync_version) "
    "SELECT ?1, user_id, id, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?11, ?12, 0, 1 FROM time_entries "
    "WHERE id = ?2 AND user_id = ?13 "
    "ON CONFLICT(time_entry_id) DO UPDATE SET user_id = excluded.user_id, "
    "left_clicks = " ZENDARO_SATURATED("left_clicks", "?3") ", "
    "right_clicks = " ZENDARO_SATURATED("right_clicks", "?4") ", "
    "middle_clicks = " ZENDARO_SATURATED("middle_clicks", "?5") ", "
    "total_clicks = " ZENDARO_SATURATED("total_clicks", "?6") ", "
    "keystrokes = " ZENDARO_SATURATED("keystrokes", "?7") ", "
    "scroll_count = " ZENDARO_SATURATED("scroll_count", "?8") ", "
    "mouse_distance = mouse_distance + ?9, "
    "avg_intensity = CASE WHEN avg_intensity IS NULL THEN ?10 ELSE avg_intensity * 0.9 + ?10 * 0.1 END, "
    "peak_intensity = CASE WHEN peak_intensity IS NULL THEN ?10 ELSE max(peak_intensity, ?10) END, "
    "updated_at = ?12, synced = 0, sync_version = sync_version + 1";

#undef ZENDARO_SATURATED

const std::string& find_sql() {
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
  auto statement = connection.cached(kAddCounters);
  if (!statement) return fail(statement.error());
  Status bound = statement->bind(1, new_id);
  if (bound) bound = statement->bind(2, time_entry_id);
  auto counters = record_fields::sql_values(delta, kUpdated);
  if (!counters) return fail(counters.error());
  if (bound) bound = bind_values(*statement, *counters, 3);
  if (bound) bound = statement->bind(11, now_ms);
  if (bound) bound = statement->bind(12, now);
  if (bound) bound = statement->bind(13, owner);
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
