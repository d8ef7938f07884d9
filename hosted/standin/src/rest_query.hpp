#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "http.hpp"
#include "pg.hpp"
#include "schema_cache.hpp"

namespace zendaro::hosted {

// A refusal in the REST error shape: {"code","details","hint","message"}.
struct RestError {
  int status = 400;
  std::string code;
  std::string message;
  std::string details;
  std::string hint;
};

HttpResponse rest_error_response(const RestError& error);

// One statement and its parameters. Identifiers come from the schema cache and are quoted;
// every value is a parameter; operators and keywords come from fixed sets.
struct SqlStatement {
  std::string sql;
  PgParams params;
};

struct Prefer {
  bool representation = false;
  bool merge_duplicates = false;
  bool ignore_duplicates = false;
  bool count_exact = false;
  bool missing_default = false;  // keys a row leaves out take the column default, not NULL
};

Prefer parse_prefer(std::string_view header);

inline constexpr long long kMaxRows = 1000;

struct ReadPlan {
  SqlStatement statement;  // one row: the JSON array text, its row count, the total when asked
  long long offset = 0;
  bool counted = false;
};

std::expected<ReadPlan, RestError> plan_read(const TableInfo& table, const QueryPairs& query,
                                             const Prefer& prefer);

// Inserts and upserts; the body is a JSON object or an array of objects.
std::expected<SqlStatement, RestError> plan_insert(const TableInfo& table, const QueryPairs& query,
                                                   const Prefer& prefer, const std::string& body);

std::expected<SqlStatement, RestError> plan_update(const TableInfo& table, const QueryPairs& query,
                                                   const Prefer& prefer, const std::string& body);

struct CallPlan {
  SqlStatement statement;
  ReturnKind kind = ReturnKind::Scalar;
};

std::expected<CallPlan, RestError> plan_call(const SchemaCache& cache, const std::string& name,
                                             const std::string& body);

}  // namespace zendaro::hosted
