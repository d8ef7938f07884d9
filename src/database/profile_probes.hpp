#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Schema probes of the profile reopen and re-keying. Schema, table and column names are fixed
// names of the store's own lists, never outside input; storage failures are Database errors.

// A table of that name in the given schema ("main", or "rootdb" while the root is attached).
Result<bool> schema_table_exists(SqliteConnection& db, std::string_view schema, std::string_view table);
// The table's column names in column order; empty when the table is missing.
Result<std::vector<std::string>> schema_table_columns(SqliteConnection& db, std::string_view schema,
                                                      std::string_view table);
// A user_profile row with that id; false when the table is missing.
Result<bool> profile_row_exists(SqliteConnection& db, std::string_view id);
// Whether the table holds any row; false when it is missing.
Result<bool> table_has_rows(SqliteConnection& db, std::string_view table);

// Runs one statement with text parameters ?1, ?2, ... and answers how many rows it changed.
Result<std::int64_t> run_with_texts(SqliteConnection& db, std::string_view sql,
                                    std::initializer_list<std::string_view> texts);
// The first column of the statement's first row as an integer (0 without a row).
Result<std::int64_t> count_with_texts(SqliteConnection& db, std::string_view sql,
                                      std::initializer_list<std::string_view> texts);

}  // namespace zendaro::db
