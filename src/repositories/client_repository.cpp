#include "repositories/client_repository.hpp"

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"

namespace zendaro::client_repository {

namespace {

constexpr std::string_view kFind =
    "SELECT id, user_id, name, contact_name, email, notes, default_rate, status, archived_at, created_at, "
    "updated_at, synced, sync_version FROM clients WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kExists = "SELECT 1 FROM clients WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kList =
    "SELECT id, user_id, name, contact_name, email, notes, default_rate, status, archived_at, created_at, "
    "updated_at, synced, sync_version FROM clients WHERE user_id = ?1 "
    "ORDER BY name COLLATE NOCASE ASC, created_at ASC";
constexpr std::string_view kInsert =
    "INSERT INTO clients (id, user_id, name, contact_name, email, notes, default_rate, status, archived_at, "
    "created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
constexpr std::string_view kUpdateFields =
    "UPDATE clients SET name = ?3, contact_name = ?4, email = ?5, notes = ?6, default_rate = ?7, updated_at = ?8 "
    "WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kUpdateNotes =
    "UPDATE clients SET notes = ?3, updated_at = ?4 WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kUpdateStatus =
    "UPDATE clients SET status = ?3, archived_at = ?4, updated_at = ?5 WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kDetachProjects =
    "UPDATE projects SET client_id = NULL, updated_at = ?3 WHERE user_id = ?1 AND client_id = ?2";
constexpr std::string_view kDropUnsent =
    "DELETE FROM sync_outbox WHERE local_profile_id = ?1 AND entity_type = 'client' AND entity_id = ?2 "
    "AND operation = 'upsert' AND status IN ('pending', 'failed')";
constexpr std::string_view kDelete = "DELETE FROM clients WHERE id = ?2 AND user_id = ?1";

cells::Column at(const db::Statement& row, int index, std::string_view name) { return {row.cell(index), index, name}; }

Status done(Result<std::int64_t> ran) {
  if (!ran) return fail(ran.error());
  return {};
}

}  // namespace

Result<ClientRow> map_client_row(const db::Statement& row) {
  ClientRow out;
  struct Text {
    int index;
    std::string_view name;
    std::string ClientRow::*member;
  };
  static constexpr Text kTexts[] = {{0, "id", &ClientRow::id},
                                    {1, "user_id", &ClientRow::user_id},
                                    {2, "name", &ClientRow::name},
                                    {7, "status", &ClientRow::status},
                                    {9, "created_at", &ClientRow::created_at},
                                    {10, "updated_at", &ClientRow::updated_at}};
  for (const auto& column : kTexts) {
    auto value = cells::text(at(row, column.index, column.name));
    if (!value) return fail(value.error());
    out.*column.member = std::move(*value);
  }
  struct Optional {
    int index;
    std::string_view name;
    std::optional<std::string> ClientRow::*member;
  };
  static constexpr Optional kOptional[] = {{3, "contact_name", &ClientRow::contact_name},
                                           {4, "email", &ClientRow::email},
                                           {5, "notes", &ClientRow::notes},
                                           {8, "archived_at", &ClientRow::archived_at}};
  for (const auto& column : kOptional) {
    auto value = cells::optional_text(at(row, column.index, column.name));
    if (!value) return fail(value.error());
    out.*column.member = std::move(*value);
  }
  auto rate = cells::optional_real(at(row, 6, "default_rate"));
  if (!rate) return fail(rate.error());
  out.default_rate = *rate;
  out.synced = cells::integer_or(row.cell(11), 0);
  out.sync_version = cells::integer_or(row.cell(12), 1);
  return out;
}

Result<std::optional<ClientRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kFind, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<ClientRow>{};
  auto row = map_client_row(*statement);
  if (!row) return fail(row.error());
  return std::optional<ClientRow>(std::move(*row));
}

Result<bool> exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kExists, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  return *found;
}

Result<std::vector<ClientRow>> list(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, kList, owner);
  if (!statement) return fail(statement.error());
  std::vector<ClientRow> out;
  while (true) {
    auto more = statement->step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = map_client_row(*statement);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

Status insert(db::SqliteConnection& connection, const ClientRow& row) {
  return done(run_bound(connection, kInsert, row.id, row.user_id, row.name, row.contact_name, row.email, row.notes,
                        row.default_rate, row.status, row.archived_at, row.created_at, row.updated_at, row.synced,
                        row.sync_version));
}

Status update_fields(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                     const ClientFields& fields, std::string_view now) {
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
