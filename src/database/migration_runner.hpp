#pragma once

#include <span>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

struct Migration;
// How one catalogue entry is applied: most go through run_migration with their text; the
// code-guarded ones probe the schema first.
using MigrationRunFn = Status (*)(SqliteConnection& db, const Migration& migration);

// One named step of the schema's history. The name is its identity in `migrations`.
struct Migration {
  std::string_view name;
  std::string_view (*text)();
  MigrationRunFn run = nullptr;
};

// Every migration, in the order a file moves through them.
std::span<const Migration> migration_catalog();

Result<bool> migration_already_applied(SqliteConnection& db, std::string_view name);
Status record_migration_applied(SqliteConnection& db, std::string_view name);

// True for texts that manage their own transaction (they switch foreign keys off around a
// table rebuild, and a pragma cannot take effect inside a transaction). A plain substring
// test, comments included.
bool manages_own_transaction(std::string_view sql);

// Applies one migration once.
Status run_migration(SqliteConnection& db, std::string_view name, std::string_view sql);
// Applies a catalogue entry the default way: run_migration with its text.
Status run_catalog_text(SqliteConnection& db, const Migration& migration);

// True while any migration of the catalogue is not recorded in the file (a new file, or one an
// older version left). A failed read counts as pending, so the caller takes the safe path.
bool migrations_pending(SqliteConnection& db);

// Brings a file to the current schema. The root database runs with both flags set: the
// safety copies before the identity migrations and the identity check at the end.
Status run_migrations_for(SqliteConnection& db, bool validate_identity, bool is_root);

namespace test_hooks {
// Runs the list up to and including `last` (with the root steps that come before it), so a
// test can build a file as an older version left it. An unknown name is a Validation error.
Status run_migrations_through(SqliteConnection& db, std::string_view last, bool is_root);
}  // namespace test_hooks

}  // namespace zendaro::db
