#include "repositories/activity_entry_repository.hpp"

#include <fmt/format.h>

#include <array>
#include <variant>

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

constexpr std::string_view kFind =
    "SELECT a.id, a.time_entry_id, a.left_clicks, a.right_clicks, a.middle_clicks, a.total_clicks, a.keystrokes, "
    "a.scroll_count, a.mouse_distance, a.avg_intensity, a.peak_intensity, a.created_at "
    "FROM activity_entries a JOIN time_entries t ON t.id = a.time_entry_id "
    "WHERE a.time_entry_id = ?1 AND t.user_id = ?2";

constexpr std::array<std::string_view, 12> kNames = {
    "id",           "time_entry_id", "left_clicks",    "right_clicks",   "middle_clicks", "total_clicks",
    "keystrokes",   "scroll_count",  "mouse_distance", "avg_intensity", "peak_intensity", "created_at"};

enum class Kind { Text, Integer, Number, OptionalNumber };
constexpr std::array<Kind, 12> kKinds = {Kind::Text,    Kind::Text,    Kind::Integer,       Kind::Integer,
                                         Kind::Integer, Kind::Integer, Kind::Integer,       Kind::Integer,
                                         Kind::Number,  Kind::OptionalNumber, Kind::OptionalNumber, Kind::Integer};

Error conversion(const SqlCell& cell, std::size_t index) {
  return Error::database(
      fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(cell), index, kNames[index]));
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
  if (bound) bound = statement->bind(3, delta.left_clicks);
  if (bound) bound = statement->bind(4, delta.right_clicks);
  if (bound) bound = statement->bind(5, delta.middle_clicks);
  if (bound) bound = statement->bind(6, delta.total_clicks);
  if (bound) bound = statement->bind(7, delta.keystrokes);
  if (bound) bound = statement->bind(8, delta.scroll_count);
  if (bound) bound = statement->bind(9, delta.mouse_distance);
  if (bound) bound = statement->bind(10, delta.intensity);
  if (bound) bound = statement->bind(11, now_ms);
  if (bound) bound = statement->bind(12, now);
  if (bound) bound = statement->bind(13, owner);
  if (!bound) return bound;
  return statement->run();
}

Result<std::optional<nlohmann::json>> find_for_entry(db::SqliteConnection& connection, std::string_view time_entry_id,
                                                     std::string_view owner) {
  auto statement = connection.cached(kFind);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, time_entry_id); !bound) return fail(bound.error());
  if (auto bound = statement->bind(2, owner); !bound) return fail(bound.error());
  auto step = statement->step();
  if (!step) return fail(step.error());
  if (!*step) return std::optional<nlohmann::json>{};
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const SqlCell cell = statement->cell(static_cast<int>(i));
    const std::string key(kNames[i]);
    switch (kKinds[i]) {
      case Kind::Text:
        if (const auto* text = std::get_if<std::string_view>(&cell)) out[key] = std::string(*text);
        else return fail(conversion(cell, i));
        break;
      case Kind::Integer:
        if (const auto* value = std::get_if<std::int64_t>(&cell)) out[key] = *value;
        else return fail(conversion(cell, i));
        break;
      case Kind::Number:
      case Kind::OptionalNumber:
        if (const auto* real = std::get_if<double>(&cell)) out[key] = *real;
        else if (const auto* value = std::get_if<std::int64_t>(&cell)) out[key] = static_cast<double>(*value);
        else if (kKinds[i] == Kind::OptionalNumber && std::holds_alternative<std::monostate>(cell)) out[key] = nullptr;
        else return fail(conversion(cell, i));
        break;
    }
  }
  return std::optional<nlohmann::json>(std::move(out));
}

}  // namespace zendaro::activity_entry_repository
