#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Probes of the schema a file is at. Table and column names are always fixed names from the
// store's own lists, never outside input; storage failures come back as Database errors.

// A table of that name in the main schema.
Result<bool> table_exists(SqliteConnection& db, std::string_view table);
// True when the table has a column spelled exactly so (case-sensitive).
Result<bool> column_exists(SqliteConnection& db, std::string_view table, std::string_view column);
// The name in double quotes, inner double quotes doubled.
std::string quote_identifier(std::string_view name);
// Rows whose owner column holds the legacy owner "local-user"; 0 without table or column.
Result<std::int64_t> count_local_user_rows(SqliteConnection& db, std::string_view table,
                                           std::string_view column);
// The owner columns that may still hold the legacy owner, in the order they are probed.
std::span<const std::pair<std::string_view, std::string_view>> legacy_owner_columns();
// True as soon as one owner column of the store still holds "local-user".
Result<bool> legacy_local_user_rows_exist(SqliteConnection& db);

}  // namespace zendaro::db
