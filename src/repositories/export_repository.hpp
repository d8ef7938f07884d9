#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

// The tables an export may read, each with its fixed query (?1 = the owner). The name is
// matched exactly and only ever selects one of these texts: no outside text reaches the SQL.
struct ExportTable {
  std::string_view name;
  std::string_view query;
};
const ExportTable* find_export_table(std::string_view name);

namespace export_repository {

// The owner's rows of one export table, read one at a time so a large table never sits in
// memory. The connection stays held by the caller until the rows are done.
class OwnerRows {
 public:
  static Result<OwnerRows> open(db::SqliteConnection& connection, const ExportTable& table, std::string_view owner_id);

  const std::vector<std::string>& columns() const { return columns_; }
  // The next row's cells by storage class, valid until the next call; nullptr after the last.
  Result<const std::vector<SqlCell>*> next();

 private:
  explicit OwnerRows(db::Statement statement);

  db::Statement statement_;
  std::vector<std::string> columns_;
  std::vector<SqlCell> values_;
};

}  // namespace export_repository

}  // namespace zendaro
