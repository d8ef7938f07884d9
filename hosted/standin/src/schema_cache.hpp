#pragma once

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pg.hpp"

namespace zendaro::hosted {

struct ColumnInfo {
  std::string name;
  std::string type;  // as the catalog prints it, e.g. "timestamp with time zone"
  std::string default_expr;  // the catalog's own text of the column default; empty: none
};

struct TableInfo {
  std::string name;
  std::vector<ColumnInfo> columns;
  std::vector<std::string> primary_key;
  std::vector<std::vector<std::string>> unique_keys;  // primary key included

  const ColumnInfo* column(const std::string& name) const;
};

enum class ReturnKind { Void, Scalar, Composite, SetOf };

struct FunctionArg {
  std::string name;
  std::string type;
};

struct FunctionInfo {
  std::string name;
  std::vector<FunctionArg> args;  // input arguments only
  int defaults = 0;               // the last `defaults` arguments may be left out
  ReturnKind kind = ReturnKind::Scalar;
};

// What the REST subset may name: the tables, columns, keys and functions of schema public.
struct SchemaCache {
  std::map<std::string, TableInfo> tables;
  std::multimap<std::string, FunctionInfo> functions;
};

std::expected<SchemaCache, PgError> load_schema_cache(PgConnection& conn);

// Parses the text form of a one-dimensional PostgreSQL array.
std::vector<std::string> parse_pg_array(std::string_view text);

class SchemaCacheHolder {
 public:
  std::shared_ptr<const SchemaCache> get() const;
  void set(SchemaCache cache);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const SchemaCache> cache_ = std::make_shared<SchemaCache>();
};

}  // namespace zendaro::hosted
