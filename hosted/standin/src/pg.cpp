/*
 * Wraps libpq so that connections and results are freed automatically and failures come back as
 * PgError values. A connection comes from open, and both exec forms pass their raw result through
 * check, which sorts success from failure.
 */
#include "pg.hpp"

namespace zendaro::hosted {
namespace {

// Replaces libpq's default processor, which prints server notices to stderr.
void ignore_notice(void*, const char*) {}

// libpq returns null for a field the server did not send, and a std::string must not be built from
// null.
std::string field(const PGresult* result, int code) {
  const char* value = PQresultErrorField(result, code);
  return value ? value : "";
}

}  // namespace

std::expected<PgConnection, PgError> PgConnection::open(const PgConnInfo& info) {
  std::vector<const char*> keys;
  std::vector<const char*> values;
  for (const auto& [k, v] : info) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  // libpq reads both arrays up to a null entry. The other pointers borrow from info, which
  // outlives the call.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    PgError error;
    error.sqlstate = "08006";
    // The message is copied before PQfinish frees the connection that owns it; a failed connection
    // object still has to be finished.
    error.message = conn ? PQerrorMessage(conn) : "out of memory";
    error.connection_lost = true;
    if (conn) PQfinish(conn);
    return std::unexpected(error);
  }
  PQsetNoticeProcessor(conn, &ignore_notice, nullptr);
  return PgConnection(conn);
}

bool PgConnection::healthy() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

// Takes ownership of result: on success PgResult keeps it, otherwise it is cleared here once its
// fields are copied. A null result counts as a fatal error.
std::expected<PgResult, PgError> PgConnection::check(PGresult* result) {
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgResult(result);
  PgError error;
  if (result) {
    error.sqlstate = field(result, PG_DIAG_SQLSTATE);
    error.message = field(result, PG_DIAG_MESSAGE_PRIMARY);
    error.detail = field(result, PG_DIAG_MESSAGE_DETAIL);
    error.hint = field(result, PG_DIAG_MESSAGE_HINT);
    PQclear(result);
  }
  if (!healthy()) {
    error.connection_lost = true;
    // A code the server managed to send is kept; the generic connection failure code only fills a
    // gap.
    if (error.sqlstate.empty()) error.sqlstate = "08006";
  }
  if (error.message.empty()) error.message = PQerrorMessage(conn_.get());
  return std::unexpected(error);
}

std::expected<PgResult, PgError> PgConnection::exec(const std::string& sql) {
  return check(PQexec(conn_.get(), sql.c_str()));
}

std::expected<PgResult, PgError> PgConnection::exec(const std::string& sql, const PgParams& params) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  values.reserve(params.size());
  lengths.reserve(params.size());
  for (const auto& p : params) {
    // libpq sends a text parameter up to its first NUL, so such a value would arrive cut short;
    // PostgreSQL text cannot hold U+0000 at all, and refuses it with this error.
    if (p && p->find('\0') != std::string::npos) {
      return std::unexpected(PgError{"22P05", "unsupported Unicode escape sequence",
                                     "\\u0000 cannot be converted to text.", {}, false});
    }
    // A missing value is sent as SQL NULL, while an empty string stays an empty string. The
    // pointers borrow from params until the call returns.
    values.push_back(p ? p->c_str() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  return check(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                            values.data(), lengths.data(), nullptr, 0));
}

}  // namespace zendaro::hosted
