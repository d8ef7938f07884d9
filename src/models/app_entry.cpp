#include "models/app_entry.hpp"

#include "models/json_fields.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const AppEntryRangeRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["user_id"] = row.user_id;
  out["project_id"] = or_null(row.project_id);
  out["time_entry_id"] = row.time_entry_id;
  out["app_name"] = row.app_name;
  out["window_title"] = or_null(row.window_title);
  out["icon_key"] = or_null(row.icon_key);
  out["start_time"] = row.start_time;
  out["end_time"] = or_null(row.end_time);
  out["duration"] = row.duration;
  out["productive_time"] = row.productive_time;
  out["idle_time"] = row.idle_time;
  out["break_time"] = row.break_time;
  out["avg_intensity"] = or_null(row.avg_intensity);
  out["peak_intensity"] = or_null(row.peak_intensity);
}

void to_json(nlohmann::ordered_json& out, const AppEntrySummary& group) {
  out = nlohmann::ordered_json::object();
  out["project_id"] = or_null(group.project_id);
  out["app_name"] = group.app_name;
  out["window_title"] = or_null(group.window_title);
  out["icon_key"] = or_null(group.icon_key);
  out["duration"] = group.duration;
  out["productive_time"] = group.productive_time;
  out["idle_time"] = group.idle_time;
  out["break_time"] = group.break_time;
  out["open_count"] = group.open_count;
  out["category"] = group.category;
  out["avg_intensity"] = or_null(group.avg_intensity);
  out["peak_intensity"] = or_null(group.peak_intensity);
}

void to_json(nlohmann::ordered_json& out, const AppProjectSeconds& pair) {
  out = nlohmann::ordered_json::object();
  out["project_id"] = or_null(pair.project_id);
  out["seconds"] = pair.seconds;
}

void to_json(nlohmann::ordered_json& out, const AppProjectAffinity& affinity) {
  out = nlohmann::ordered_json::object();
  out["app_seconds_by_project"] = affinity.app_seconds_by_project;
  out["current_project_seconds"] = affinity.current_project_seconds;
  out["lookback_days"] = affinity.lookback_days;
}

}  // namespace zendaro
