/*
 * Writes a note row as an ordered JSON object, its keys in the order assigned. Both links are
 * always given a key, even when unset.
 */
#include "models/workbook_note.hpp"

#include "models/json_fields.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const WorkbookNoteRow& row) {
  // Starts from a fresh object, so nothing the caller's value held survives.
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["user_id"] = row.user_id;
  out["note_time"] = row.note_time;
  out["date_local"] = row.date_local;
  out["body"] = row.body;
  out["source"] = row.source;
  out["time_entry_id"] = or_null(row.time_entry_id);
  out["project_id"] = or_null(row.project_id);
  out["created_at"] = row.created_at;
  out["updated_at"] = row.updated_at;
}

}  // namespace zendaro
