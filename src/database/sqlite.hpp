#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"
#include "models/sql_cell.hpp"

namespace zendaro::db {

class Statement;

// One SQLite connection, closed when it goes out of scope. Not thread-safe by itself: the
// connections are opened in no-mutex mode and callers serialise through SharedConnection.
class SqliteConnection {
 public:
  static Result<SqliteConnection> open(const std::string& path, int flags);

  SqliteConnection() = default;
  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  explicit operator bool() const { return handle_ != nullptr; }
  sqlite3* raw() const { return handle_; }

  // Runs every statement of a batch in order; stops at the first failure.
  Status exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);

  // The connection's last error as a Database error.
  Error last_error() const;
  // True while a transaction is open on the connection.
  bool in_transaction() const;
  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;

  // First column of the first row; nullopt when the query yields no row or NULL.
  Result<std::optional<std::string>> query_text(std::string_view sql);
  Result<std::optional<std::int64_t>> query_int(std::string_view sql);

 private:
  explicit SqliteConnection(sqlite3* handle) : handle_(handle) {}
  void close();

  sqlite3* handle_ = nullptr;
};

// A prepared statement with typed binds (1-based, as in SQL) and reads (0-based columns). The
// storage-class read (cell) is for readers that must tell INTEGER 2 from REAL 2.0 or refuse TEXT
// in an INTEGER column, and that stream large results without copying each text.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind(int index, std::string_view value);
  Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status bind(int index, std::int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Status bind(int index, double value);
  Status bind(int index, std::nullptr_t);
  template <class T>
  Status bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }

  // true while a row is available; false once the statement is done.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Status run();
  Status reset();

  bool is_null(int column) const;
  std::optional<std::string> text(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;
  int column_count() const;
  // Valid while the statement lives.
  std::string_view column_name(int column) const;
  // The value by storage class; a text is borrowed and valid until the next step.
  SqlCell cell(int column) const;

 private:
  friend class SqliteConnection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Status check_bind(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Deferred takes the write lock at the first write; immediate takes it at BEGIN, so a read and
// the write that depends on it see one state.
enum class TransactionMode { Deferred, Immediate };

// A transaction that rolls back unless it was committed.
class Transaction {
 public:
  static Result<Transaction> begin(SqliteConnection& db, TransactionMode mode = TransactionMode::Deferred);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status commit();

 private:
  explicit Transaction(SqliteConnection& db) : db_(&db) {}
  SqliteConnection* db_;
  bool open_ = true;
};

}  // namespace zendaro::db
