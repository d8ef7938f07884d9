#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/record_fields.hpp"

namespace zendaro {

inline constexpr std::string_view kUncategorized = "Uncategorized";

// What an app usage segment records, as the range read answers it and the session clock sends
// it. Strict on app_name and start_time; the others read as absent (the seconds as 0) when NULL or
// of another storage class.
struct AppEntrySegment {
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

inline constexpr std::array<Field<AppEntrySegment, std::string, std::optional<std::string>, std::int64_t,
                                  std::optional<double>>,
                            11>
    kAppEntrySegmentFields = {{
        {"app_name", &AppEntrySegment::app_name},
        {"window_title", &AppEntrySegment::window_title, kLenient},
        {"icon_key", &AppEntrySegment::icon_key, kLenient},
        {"start_time", &AppEntrySegment::start_time},
        {"end_time", &AppEntrySegment::end_time, kLenient},
        {"duration", &AppEntrySegment::duration, kLenient},
        {"productive_time", &AppEntrySegment::productive_time, kLenient},
        {"idle_time", &AppEntrySegment::idle_time, kLenient},
        {"break_time", &AppEntrySegment::break_time, kLenient},
        {"avg_intensity", &AppEntrySegment::avg_intensity, kLenient},
        {"peak_intensity", &AppEntrySegment::peak_intensity, kLenient},
    }};

// One segment of `app_entries`, as the range read answers it.
struct AppEntryRangeRow : AppEntrySegment {
  std::string id;
  std::string user_id;
  std::optional<std::string> project_id;
  std::string time_entry_id;
};

// Column order is the JSON key order; the segment's fields follow the row's own.
using AppEntryRangeField =
    Field<AppEntryRangeRow, std::string, std::optional<std::string>, std::int64_t, std::optional<double>>;
inline constexpr auto kAppEntryRangeFields =
    join_fields(std::array<AppEntryRangeField, 4>{{
                    {"id", &AppEntryRangeRow::id},
                    {"user_id", &AppEntryRangeRow::user_id},
                    {"project_id", &AppEntryRangeRow::project_id, kLenient},
                    {"time_entry_id", &AppEntryRangeRow::time_entry_id},
                }},
                inherit_fields<AppEntryRangeRow>(kAppEntrySegmentFields));
template <>
struct RecordInfo<AppEntryRangeRow> {
  static constexpr std::string_view kName = "AppEntryRangeRow";
  static constexpr const auto& kFields = kAppEntryRangeFields;
};

// A new segment as the session clock sends it; the seconds are fitted before the write.
struct AppEntryInsert : AppEntrySegment {
  std::string time_entry_id;
  std::optional<std::string> project_id;
};

// The command's parameters in order (timeEntryId, projectId, appName, ...) and the inserted
// columns. The segment's lenient reads only matter to stored rows, which an insert never reads.
using AppEntryInsertField =
    Field<AppEntryInsert, std::string, std::optional<std::string>, std::int64_t, std::optional<double>>;
inline constexpr auto kAppEntryInsertFields =
    join_fields(std::array<AppEntryInsertField, 2>{{
                    {"time_entry_id", &AppEntryInsert::time_entry_id, kInserted},
                    {"project_id", &AppEntryInsert::project_id, kInserted},
                }},
                inherit_fields<AppEntryInsert>(kAppEntrySegmentFields, kInserted));
template <>
struct RecordInfo<AppEntryInsert> {
  static constexpr std::string_view kName = "AppEntryInsert";
  static constexpr const auto& kFields = kAppEntryInsertFields;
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
  std::string category{kUncategorized};
  std::optional<double> avg_intensity;
  std::optional<double> peak_intensity;
};

// Strict on app_name only; an app without a category is "Uncategorized".
using AppEntrySummaryField =
    Field<AppEntrySummary, std::string, std::optional<std::string>, std::int64_t, std::optional<double>>;
inline constexpr std::array<AppEntrySummaryField, 12> kAppEntrySummaryFields = {{
    {"project_id", &AppEntrySummary::project_id, kLenient},
    {"app_name", &AppEntrySummary::app_name},
    {"window_title", &AppEntrySummary::window_title, kLenient},
    {"icon_key", &AppEntrySummary::icon_key, kLenient},
    {"duration", &AppEntrySummary::duration, kLenient},
    {"productive_time", &AppEntrySummary::productive_time, kLenient},
    {"idle_time", &AppEntrySummary::idle_time, kLenient},
    {"break_time", &AppEntrySummary::break_time, kLenient},
    {"open_count", &AppEntrySummary::open_count, kLenient},
    {"category", &AppEntrySummary::category, kLenient},
    {"avg_intensity", &AppEntrySummary::avg_intensity, kLenient},
    {"peak_intensity", &AppEntrySummary::peak_intensity, kLenient},
}};
template <>
struct RecordInfo<AppEntrySummary> {
  static constexpr std::string_view kName = "AppEntrySummary";
  static constexpr const auto& kFields = kAppEntrySummaryFields;
};

struct AppProjectSeconds {
  std::optional<std::string> project_id;
  std::int64_t seconds = 0;
};

using AppProjectSecondsField = Field<AppProjectSeconds, std::optional<std::string>, std::int64_t>;
inline constexpr std::array<AppProjectSecondsField, 2> kAppProjectSecondsFields = {{
    {"project_id", &AppProjectSeconds::project_id},
    {"seconds", &AppProjectSeconds::seconds},
}};
template <>
struct RecordInfo<AppProjectSeconds> {
  static constexpr std::string_view kName = "AppProjectSeconds";
  static constexpr const auto& kFields = kAppProjectSecondsFields;
};

// How one app's recent productive time was spread over projects.
struct AppProjectAffinity {
  std::vector<AppProjectSeconds> app_seconds_by_project;
  std::int64_t current_project_seconds = 0;
  std::int64_t lookback_days = 0;
};

void to_json(nlohmann::ordered_json& out, const AppProjectAffinity& affinity);

}  // namespace zendaro
