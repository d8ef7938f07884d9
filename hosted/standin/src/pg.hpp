#pragma once

#include <libpq-fe.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zendaro::hosted {

// A database error with the fields the REST error body carries.
struct PgError {
  std::string sqlstate;
  std::string message;
  std::string detail;
  std::string hint;
  bool connection_lost = false;
};

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* result) : result_(result, &PQclear) {}

  int rows() const { return result_ ? PQntuples(result_.get()) : 0; }
  bool is_null(int row, int col) const { return PQgetisnull(result_.get(), row, col) != 0; }
  std::string_view value(int row, int col) const {
    return {PQgetvalue(result_.get(), row, col),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, col))};
  }
  std::string text(int row, int col) const { return std::string(value(row, col)); }
  std::optional<std::string> optional_text(int row, int col) const {
    if (is_null(row, col)) return std::nullopt;
    return text(row, col);
  }

 private:
  std::shared_ptr<PGresult> result_;
};

using PgParams = std::vector<std::optional<std::string>>;
using PgConnInfo = std::vector<std::pair<std::string, std::string>>;

class PgConnection {
 public:
  static std::expected<PgConnection, PgError> open(const PgConnInfo& info);

  PgConnection(PgConnection&&) noexcept = default;
  PgConnection& operator=(PgConnection&&) noexcept = default;

  bool healthy() const;
  // Simple protocol: several statements, no parameters.
  std::expected<PgResult, PgError> exec(const std::string& sql);
  // Every value travels as a parameter of unknown type, so the server infers it from its context.
  std::expected<PgResult, PgError> exec(const std::string& sql, const PgParams& params);

 private:
  explicit PgConnection(PGconn* conn) : conn_(conn, &PQfinish) {}
  std::expected<PgResult, PgError> check(PGresult* result);

  std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

// Runs fn inside one transaction on conn; rolls back when fn or the commit fails.
template <class Fn>
auto in_transaction(PgConnection& conn, Fn&& fn) -> decltype(fn()) {
  if (auto begun = conn.exec("BEGIN"); !begun) return std::unexpected(begun.error());
  auto result = fn();
  if (!result) {
    (void)conn.exec("ROLLBACK");
    return result;
  }
  if (auto committed = conn.exec("COMMIT"); !committed) {
    (void)conn.exec("ROLLBACK");
    return std::unexpected(committed.error());
  }
  return result;
}

}  // namespace zendaro::hosted
