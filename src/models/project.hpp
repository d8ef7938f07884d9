/*
 * Pairs plain record structs with constexpr field tables, each tying a column name to a struct
 * member. Generic templates find a table through its RecordInfo specialisation and walk it to
 * write JSON, read stored rows and pick the columns and values to bind. The order of a table
 * therefore sets the order of JSON keys, of selected columns and of values read by position. A new
 * column needs both a member and a table entry, since a member left out of the table is neither
 * read nor written.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// ProjectRow does not apply this by itself: its color starts as an empty string until something
// assigns it.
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
  // These two initialisers are also read results: a lenient cell that cannot be read leaves the
  // member as it was initialised, so a NULL sync_version comes back as 1.
  std::int64_t synced = 0;
  std::int64_t sync_version = 1;
  std::optional<std::string> client_id;
};

// Column order is the JSON key order. Strict on the eight required texts; the others read as
// absent (synced 0, sync_version 1) when NULL or of another storage class.
inline constexpr unsigned kLenientInsert = kInserted | kLenient;
using ProjectField = Field<ProjectRow, std::string, std::optional<std::string>, std::optional<double>, std::int64_t>;
// Keep the size in step with the entries. Too many entries fail to compile, but too few leave
// trailing fields with an empty name and a null member pointer.
inline constexpr std::array<ProjectField, 15> kProjectFields = {{
    {"id", &ProjectRow::id, kInserted},
    {"user_id", &ProjectRow::user_id, kInserted},
    {"name", &ProjectRow::name, kInserted},
    {"color", &ProjectRow::color, kInserted},
    {"description", &ProjectRow::description, kLenientInsert},
    {"icon", &ProjectRow::icon, kLenientInsert},
    {"billing_method", &ProjectRow::billing_method, kInserted},
    {"rate", &ProjectRow::rate, kLenientInsert},
    {"status", &ProjectRow::status, kInserted},
    {"archived_at", &ProjectRow::archived_at, kLenientInsert},
    {"created_at", &ProjectRow::created_at, kInserted},
    {"updated_at", &ProjectRow::updated_at, kInserted},
    {"synced", &ProjectRow::synced, kLenientInsert},
    {"sync_version", &ProjectRow::sync_version, kLenientInsert},
    {"client_id", &ProjectRow::client_id, kLenientInsert},
}};
template <>
struct RecordInfo<ProjectRow> {
  // Ends up in reader messages, as in "invalid type: null, expected struct ProjectRow".
  static constexpr std::string_view kName = "ProjectRow";
  static constexpr const auto& kFields = kProjectFields;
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

// The four second counts must be integers; revenue and effective_hourly read as absent when not
// numbers.
using ProjectEntryField = Field<ProjectEntryRow, std::string, std::int64_t, std::optional<double>>;
// No entry has kInserted, so an insert's column list built from this table would be empty. An
// INTEGER revenue of 120 still reads as 120.0.
inline constexpr std::array<ProjectEntryField, 10> kProjectEntryFields = {{
    {"id", &ProjectEntryRow::id},
    {"project_id", &ProjectEntryRow::project_id},
    {"duration", &ProjectEntryRow::duration},
    {"productive_time", &ProjectEntryRow::productive_time},
    {"idle_time", &ProjectEntryRow::idle_time},
    {"break_time", &ProjectEntryRow::break_time},
    {"revenue", &ProjectEntryRow::revenue, kLenient},
    {"effective_hourly", &ProjectEntryRow::effective_hourly, kLenient},
    {"created_at", &ProjectEntryRow::created_at},
    {"updated_at", &ProjectEntryRow::updated_at},
}};
template <>
struct RecordInfo<ProjectEntryRow> {
  static constexpr std::string_view kName = "ProjectEntryRow";
  static constexpr const auto& kFields = kProjectEntryFields;
};

// A subset of ProjectRow's columns, so a full project row can be read into it too.
struct TrayProjectRow {
  std::string id;
  std::string name;
};

using TrayProjectField = Field<TrayProjectRow, std::string>;
// Both are strict: a NULL name fails the read instead of giving an empty string.
inline constexpr std::array<TrayProjectField, 2> kTrayProjectFields = {{
    {"id", &TrayProjectRow::id},
    {"name", &TrayProjectRow::name},
}};
template <>
struct RecordInfo<TrayProjectRow> {
  static constexpr std::string_view kName = "TrayProjectRow";
  static constexpr const auto& kFields = kTrayProjectFields;
};

// What a project delete moved to "no project".
struct DeleteProjectOutcome {
  // Starting at zero, an outcome that moved nothing still answers both keys with 0.
  std::int64_t moved_entries = 0;
  std::int64_t moved_seconds = 0;
};

using DeleteProjectField = Field<DeleteProjectOutcome, std::int64_t>;
inline constexpr std::array<DeleteProjectField, 2> kDeleteProjectFields = {{
    {"moved_entries", &DeleteProjectOutcome::moved_entries},
    {"moved_seconds", &DeleteProjectOutcome::moved_seconds},
}};
template <>
struct RecordInfo<DeleteProjectOutcome> {
  static constexpr std::string_view kName = "DeleteProjectOutcome";
  static constexpr const auto& kFields = kDeleteProjectFields;
};

}  // namespace zendaro
