#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zendaro {

// One app usage segment of `app_entries`, as the range read answers it.
struct AppEntryRangeRow {
  std::string id;
  std::string user_id;
  std::optional<std::string> project_id;
  std::string time_entry_id;
  std::string app_name;
  std::optional<std::string> window_title;
  std::optional<std::string> icon_key;
  std::string start_time;
  std::optional<std::string> end_time;
  std::int64_t duration = 0;
  std::int64_t productive_time = 0;
  std::int64_t idle_time = 0;
  std::int64_t break_time = 0;
  std::optional<double> avg_intensity;
  std::optional<double> peak_intensity;
};

// A new segment as the session clock sends it; the seconds are fitted before the write.
struct AppEntryInsert {
  std::string time_entry_id;
  std::optional<std::string> project_id;
  std::string app_name;
  std::optional<std::string> window_title;
  std::optional<std::string> icon_key;
  std::string start_time;
  std::optional<std::string> end_time;
  std::int64_t duration = 0;
  std::int64_t productive_time = 0;
  std::int64_t idle_time = 0;
  std::int64_t break_time = 0;
  std::optional<double> avg_intensity;
  std::optional<double> peak_intensity;
};

// Segments summed per project and app (and window title when asked).
struct AppEntrySummary {
  std::optional<std::string> project_id;
  std::string app_name;
  std::optional<std::string> window_title;
  std::optional<std::string> icon_key;
  std::int64_t duration = 0;
  std::int64_t productive_time = 0;
  std::int64_t idle_time = 0;
  std::int64_t break_time = 0;
  std::int64_t open_count = 0;
  std::string category;
  std::optional<double> avg_intensity;
  std::optional<double> peak_intensity;
};

struct AppProjectSeconds {
  std::optional<std::string> project_id;
  std::int64_t seconds = 0;
};

// How one app's recent productive time was spread over projects.
struct AppProjectAffinity {
  std::vector<AppProjectSeconds> app_seconds_by_project;
  std::int64_t current_project_seconds = 0;
  std::int64_t lookback_days = 0;
};

void to_json(nlohmann::ordered_json& out, const AppEntryRangeRow& row);
void to_json(nlohmann::ordered_json& out, const AppEntrySummary& group);
void to_json(nlohmann::ordered_json& out, const AppProjectSeconds& pair);
void to_json(nlohmann::ordered_json& out, const AppProjectAffinity& affinity);

}  // namespace zendaro
