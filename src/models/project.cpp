/*
 * Writes project rows, project entries, tray rows and deletion outcomes as JSON objects. Each
 * writer replaces `out` with an empty object first, so no earlier key survives, and then adds its
 * keys one by one in the order they appear in the output.
 */
#include "models/project.hpp"

#include "models/json_fields.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const ProjectRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["user_id"] = row.user_id;
  out["name"] = row.name;
  out["color"] = row.color;
  out["description"] = or_null(row.description);
  out["icon"] = or_null(row.icon);
  out["billing_method"] = row.billing_method;
  out["rate"] = or_null(row.rate);
  out["status"] = row.status;
  out["archived_at"] = or_null(row.archived_at);
  out["created_at"] = row.created_at;
  out["updated_at"] = row.updated_at;
  out["synced"] = row.synced;
  out["sync_version"] = row.sync_version;
  // The client link is written last, after the sync fields, and is null for a project without a
  // client.
  out["client_id"] = or_null(row.client_id);
}

void to_json(nlohmann::ordered_json& out, const ProjectEntryRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["project_id"] = row.project_id;
  out["duration"] = row.duration;
  out["productive_time"] = row.productive_time;
  out["idle_time"] = row.idle_time;
  out["break_time"] = row.break_time;
  // Null for revenue or the hourly figure means there is no value, which a reader can tell apart
  // from an earned 0.
  out["revenue"] = or_null(row.revenue);
  out["effective_hourly"] = or_null(row.effective_hourly);
  out["created_at"] = row.created_at;
  out["updated_at"] = row.updated_at;
}

void to_json(nlohmann::ordered_json& out, const TrayProjectRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["name"] = row.name;
}

void to_json(nlohmann::ordered_json& out, const DeleteProjectOutcome& outcome) {
  out = nlohmann::ordered_json::object();
  out["moved_entries"] = outcome.moved_entries;
  out["moved_seconds"] = outcome.moved_seconds;
}

}  // namespace zendaro
