#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// One row of `clients`, as every client command answers it.
struct ClientRow {
  std::string id;
  std::string user_id;
  std::string name;
  std::optional<std::string> contact_name;
  std::optional<std::string> email;
  std::optional<std::string> notes;
  std::optional<double> default_rate;
  std::string status;
  std::optional<std::string> archived_at;
  std::string created_at;
  std::string updated_at;
  std::int64_t synced = 0;
  std::int64_t sync_version = 1;
};

// Column order is the JSON key order. Strict on the first eleven columns (the optional ones may be
// NULL; an INTEGER default_rate reads as a number); synced reads as 0 and sync_version as 1 when
// NULL or not an integer.
using ClientField = Field<ClientRow, std::string, std::optional<std::string>, std::optional<double>, std::int64_t>;
inline constexpr std::array<ClientField, 13> kClientFields = {{
    {"id", &ClientRow::id, kInserted},
    {"user_id", &ClientRow::user_id, kInserted},
    {"name", &ClientRow::name, kInserted},
    {"contact_name", &ClientRow::contact_name, kInserted},
    {"email", &ClientRow::email, kInserted},
    {"notes", &ClientRow::notes, kInserted},
    {"default_rate", &ClientRow::default_rate, kInserted},
    {"status", &ClientRow::status, kInserted},
    {"archived_at", &ClientRow::archived_at, kInserted},
    {"created_at", &ClientRow::created_at, kInserted},
    {"updated_at", &ClientRow::updated_at, kInserted},
    {"synced", &ClientRow::synced, kInserted | kLenient},
    {"sync_version", &ClientRow::sync_version, kInserted | kLenient},
}};
template <>
struct RecordInfo<ClientRow> {
  static constexpr std::string_view kName = "ClientRow";
  static constexpr const auto& kFields = kClientFields;
};

struct DeleteClientOutcome {
  std::int64_t detached_projects = 0;
};

using DeleteClientField = Field<DeleteClientOutcome, std::int64_t>;
inline constexpr std::array<DeleteClientField, 1> kDeleteClientFields = {{
    {"detached_projects", &DeleteClientOutcome::detached_projects},
}};
template <>
struct RecordInfo<DeleteClientOutcome> {
  static constexpr std::string_view kName = "DeleteClientOutcome";
  static constexpr const auto& kFields = kDeleteClientFields;
};

}  // namespace zendaro
