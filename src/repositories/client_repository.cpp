/*
 * Reads and writes client rows, along with the project links and outbox events tied to them. Each
 * call binds its values to one fixed SQL text and runs it on the caller's connection, passing
 * failures back as results. Reads, updates and deletes match on the owner, so another owner's row
 * behaves like a missing one. Nothing here opens a transaction, so a caller that deletes a client
 * must group detach_projects, drop_unsent_upserts and delete_row itself.
 */
#include "repositories/client_repository.hpp"

#include <fmt/format.h>

#include "repositories/bound_statement.hpp"

namespace zendaro::client_repository {

namespace {

using record_fields::select_list;

// Built on first use and then kept, since the column list is put together at run time. ?1 is the
// id and ?2 the owner, the reverse of find's parameters; both are string_views, so a swap would
// still compile.
const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM clients WHERE id = ?1 AND user_id = ?2", select_list<ClientRow>());
  return sql;
}
constexpr std::string_view kExists = "SELECT 1 FROM clients WHERE id = ?1 AND user_id = ?2";
// NOCASE folds ASCII letters only: 'acme' and 'Acme' tie and created_at decides, while 'É' and 'é'
// sort apart.
const std::string& list_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM clients WHERE user_id = ?1 ORDER BY name COLLATE NOCASE ASC, created_at ASC",
      select_list<ClientRow>());
  return sql;
}
constexpr std::string_view kUpdateFields =
    "UPDATE clients SET name = ?3, contact_name = ?4, email = ?5, notes = ?6, default_rate = ?7, updated_at = ?8 "
    "WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kUpdateNotes =
    "UPDATE clients SET notes = ?3, updated_at = ?4 WHERE id = ?1 AND user_id = ?2";
// archived_at is overwritten on each status change, so a caller that wants to keep the old time
// must pass it again.
constexpr std::string_view kUpdateStatus =
    "UPDATE clients SET status = ?3, archived_at = ?4, updated_at = ?5 WHERE id = ?1 AND user_id = ?2";
// From here on ?1 is the owner and ?2 the id.
constexpr std::string_view kDetachProjects =
    "UPDATE projects SET client_id = NULL, updated_at = ?3 WHERE user_id = ?1 AND client_id = ?2";
constexpr std::string_view kDropUnsent =
    "DELETE FROM sync_outbox WHERE local_profile_id = ?1 AND entity_type = 'client' AND entity_id = ?2 "
    "AND operation = 'upsert' AND status IN ('pending', 'failed')";
constexpr std::string_view kDelete = "DELETE FROM clients WHERE id = ?2 AND user_id = ?1";

}  // namespace

Result<ClientRow> map_client_row(const db::Statement& row) { return read_fields<ClientRow>(row); }

Result<std::optional<ClientRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, find_sql(), id, owner);
  if (!statement) return fail(statement.error());
  return find_one<ClientRow>(*statement);
}

Result<bool> exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kExists, id, owner);
  if (!statement) return fail(statement.error());
  // The query yields a row only on a match, so the step itself is the answer.
  auto found = statement->step();
  if (!found) return fail(found.error());
  return *found;
}

Result<std::vector<ClientRow>> list(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, list_sql(), owner);
  if (!statement) return fail(statement.error());
  return collect_rows<ClientRow>(*statement);
}

Status insert(db::SqliteConnection& connection, const ClientRow& row) {
  // The same kInserted goes into the text and into run_record, so that columns and bound values
  // agree.
  static const std::string sql = record_fields::insert_sql<ClientRow>("clients", kInserted);
  return done(run_record(connection, sql, row, kInserted));
}

Status update_fields(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                     const ClientFields& fields, std::string_view now) {
  // All five fields are written, so a caller changing one must pass the current values of the
  // rest.
  return done(run_bound(connection, kUpdateFields, id, owner, fields.name, fields.contact_name, fields.email,
                        fields.notes, fields.default_rate, now));
}

Status update_notes(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                    const std::optional<std::string>& notes, std::string_view now) {
  return done(run_bound(connection, kUpdateNotes, id, owner, notes, now));
}

Status update_status(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                     std::string_view status, const std::optional<std::string>& archived_at, std::string_view now) {
  return done(run_bound(connection, kUpdateStatus, id, owner, status, archived_at, now));
}

Result<std::int64_t> detach_projects(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                     std::string_view now) {
  return run_bound(connection, kDetachProjects, owner, id, now);
}

Status drop_unsent_upserts(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  return done(run_bound(connection, kDropUnsent, owner, id));
}

Status delete_row(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  return done(run_bound(connection, kDelete, owner, id));
}

}  // namespace zendaro::client_repository
