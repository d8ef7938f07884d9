/*
 * Keeps an icon key and a category for each app name of an owner, in two separate tables. The two
 * writes treat an existing row differently: an icon key is kept as first stored, while a category
 * is overwritten and marked for sync again. Each function prepares, binds and runs one statement.
 */
#include "repositories/app_icon_repository.hpp"

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"

namespace zendaro::app_icon_repository {

namespace {

constexpr std::string_view kFindKey = "SELECT icon_key FROM app_icons WHERE user_id = ?1 AND app_name = ?2";
// OR IGNORE turns a clash with an existing row into a no-op that still succeeds, so the caller has
// to use find_key to learn which key is stored.
constexpr std::string_view kInsertKey =
    "INSERT OR IGNORE INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?5, 0, 1)";
// On conflict the first row's id and created_at stay, and ?1 goes unused. A row at sync_version 1
// moves to 2 even if the category is the same.
constexpr std::string_view kUpsertCategory =
    "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?5, 0, 1) "
    "ON CONFLICT(user_id, app_name) DO UPDATE SET category = excluded.category, updated_at = excluded.updated_at, "
    "synced = 0, sync_version = app_category_map.sync_version + 1";

}  // namespace

Result<std::optional<std::string>> find_key(db::SqliteConnection& connection, std::string_view owner,
                                            std::string_view app_name) {
  auto statement = prepare_bound(connection, kFindKey, owner, app_name);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  // No row is an empty result, not a failure.
  if (!*found) return std::optional<std::string>{};
  auto key = cells::text({statement->cell(0), 0, "icon_key"});
  if (!key) return fail(key.error());
  return std::optional<std::string>(std::move(*key));
}

Status insert_key_if_missing(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                             std::string_view app_name, std::string_view icon_key, std::string_view stamp) {
  auto ran = run_bound(connection, kInsertKey, id, owner, app_name, icon_key, stamp);
  if (!ran) return fail(ran.error());
  return {};
}

Status upsert_category(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                       std::string_view app_name, std::string_view category, std::string_view stamp) {
  auto ran = run_bound(connection, kUpsertCategory, id, owner, app_name, category, stamp);
  if (!ran) return fail(ran.error());
  return {};
}

}  // namespace zendaro::app_icon_repository
