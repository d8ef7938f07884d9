#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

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

struct DeleteClientOutcome {
  std::int64_t detached_projects = 0;
};

void to_json(nlohmann::ordered_json& out, const ClientRow& row);
void to_json(nlohmann::ordered_json& out, const DeleteClientOutcome& outcome);

}  // namespace zendaro
