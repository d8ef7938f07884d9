#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zendaro {

// One journal note of `workbook_notes`.
struct WorkbookNoteRow {
  std::string id;
  std::string user_id;
  std::string note_time;
  std::string date_local;
  std::string body;
  std::string source;
  std::optional<std::string> time_entry_id;
  std::optional<std::string> project_id;
  std::string created_at;
  std::string updated_at;
};

void to_json(nlohmann::ordered_json& out, const WorkbookNoteRow& row);

}  // namespace zendaro
