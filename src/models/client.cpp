/*
 * Writes client rows and the outcome of deleting a client as JSON. Both writers start from an
 * empty object and add keys in output order, so moving an assignment changes the answer's key
 * order.
 */
#include "models/client.hpp"

#include "models/json_fields.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const ClientRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["user_id"] = row.user_id;
  out["name"] = row.name;
  out["contact_name"] = or_null(row.contact_name);
  out["email"] = or_null(row.email);
  out["notes"] = or_null(row.notes);
  // Null keeps a client with no default rate distinct from one whose rate is 0.
  out["default_rate"] = or_null(row.default_rate);
  out["status"] = row.status;
  out["archived_at"] = or_null(row.archived_at);
  out["created_at"] = row.created_at;
  out["updated_at"] = row.updated_at;
  out["synced"] = row.synced;
  out["sync_version"] = row.sync_version;
}

void to_json(nlohmann::ordered_json& out, const DeleteClientOutcome& outcome) {
  out = nlohmann::ordered_json::object();
  out["detached_projects"] = outcome.detached_projects;
}

}  // namespace zendaro
