#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace zendaro {

inline constexpr std::string_view kDefaultProjectColor = "#C77D4C";

// One row of `projects`, as every project command answers it.
struct ProjectRow {
  std::string id;
  std::string user_id;
  std::string name;
  std::string color;
  std::optional<std::string> description;
  std::optional<std::string> icon;
  std::string billing_method;
  std::optional<double> rate;
  std::string status;
  std::optional<std::string> archived_at;
  std::string created_at;
  std::string updated_at;
  std::int64_t synced = 0;
  std::int64_t sync_version = 1;
  std::optional<std::string> client_id;
};

// A project's all-time totals row (`project_entries`).
struct ProjectEntryRow {
  std::string id;
  std::string project_id;
  std::int64_t duration = 0;
  std::int64_t productive_time = 0;
  std::int64_t idle_time = 0;
  std::int64_t break_time = 0;
  std::optional<double> revenue;
  std::optional<double> effective_hourly;
  std::string created_at;
  std::string updated_at;
};

struct TrayProjectRow {
  std::string id;
  std::string name;
};

// What a project delete moved to "no project".
struct DeleteProjectOutcome {
  std::int64_t moved_entries = 0;
  std::int64_t moved_seconds = 0;
};

// Keys in column order, absent values as null.
void to_json(nlohmann::ordered_json& out, const ProjectRow& row);
void to_json(nlohmann::ordered_json& out, const ProjectEntryRow& row);
void to_json(nlohmann::ordered_json& out, const TrayProjectRow& row);
void to_json(nlohmann::ordered_json& out, const DeleteProjectOutcome& outcome);

}  // namespace zendaro
