/*
 * Asks an open SQLite connection whether tables and columns exist and whether rows still belong to
 * the legacy owner. The row count goes through the table and column checks first, so a store at an
 * older schema gives 0 instead of an error. The store-wide check runs that count down the fixed
 * owner list. Nothing is written, and a storage error ends the probe at once and goes to the
 * caller.
 */
#include "database/schema_probe.hpp"

#include <array>
#include <utility>

namespace zendaro::db {

namespace {
// Owner columns that may still carry the legacy owner, probed in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kLegacyOwnerColumns{{
    {"user_profile", "id"},
    {"time_entries", "user_id"},
    {"projects", "user_id"},
    {"clients", "user_id"},
    {"app_entries", "user_id"},
    {"app_category_map", "user_id"},
    {"app_icons", "user_id"},
    {"autostart_rules", "user_id"},
    {"focus_templates", "user_id"},
    {"sync_outbox", "local_profile_id"},
    {"onboarding_progress", "user_id"},
    {"onboarding_responses_local", "user_id"},
    {"privacy_consents_local", "user_id"},
}};
}  // namespace

std::string quote_identifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    // A quote inside the name is doubled so it cannot end the identifier early: a"b becomes
    // "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

Result<bool> table_exists(SqliteConnection& db, std::string_view table) {
  // The type filter keeps out views and indexes of the same name.
  auto stmt = db.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind(1, table); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  return *row && stmt->int64(0) != 0;
}

Result<bool> column_exists(SqliteConnection& db, std::string_view table, std::string_view column) {
  auto stmt = db.prepare("PRAGMA table_info(" + quote_identifier(table) + ")");
  if (!stmt) return fail(stmt.error());
  while (true) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return false;
    if (stmt->text(1) == column) return true;
  }
}

Result<std::int64_t> count_local_user_rows(SqliteConnection& db, std::string_view table,
                                           std::string_view column) {
  auto has_table = table_exists(db, table);
  if (!has_table) return fail(has_table.error());
  if (!*has_table) return 0;
  // SQLite may read a double-quoted name that matches no column as a string literal, so the count
  // below could not be relied on to report a missing column.
  auto has_column = column_exists(db, table, column);
  if (!has_column) return fail(has_column.error());
  if (!*has_column) return 0;
  auto count = db.query_int("SELECT COUNT(*) FROM " + quote_identifier(table) + " WHERE " +
                            quote_identifier(column) + " = 'local-user'");
  if (!count) return fail(count.error());
  return count->value_or(0);
}

std::span<const std::pair<std::string_view, std::string_view>> legacy_owner_columns() { return kLegacyOwnerColumns; }

Result<bool> legacy_local_user_rows_exist(SqliteConnection& db) {
  for (const auto& [table, column] : kLegacyOwnerColumns) {
    auto count = count_local_user_rows(db, table, column);
    if (!count) return fail(count.error());
    // One hit settles the answer, so later tables are not counted; a store without legacy rows
    // goes through the whole list.
    if (*count > 0) return true;
  }
  return false;
}

}  // namespace zendaro::db
