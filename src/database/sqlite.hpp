#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.hpp"
#include "models/sql_cell.hpp"

namespace zendaro::db {

class Statement;
class ClockVfs;

// The process-wide SQLite settings; they must be made before SQLite initialises, so whatever
// may be first to touch SQLite (an open, a VFS registration) calls this first.
void configure_sqlite();

namespace detail {
// Prepared statements kept per connection, keyed by their SQL text. Touched only by the
// connection's holder: leasing and handing back happen under the same lock as every other use.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 32;

  ~StatementCache();
  // An idle statement for exactly this text, now leased; nullptr when none is kept.
  sqlite3_stmt* lease(std::string_view sql);
  // Keeps a freshly prepared statement as leased; false when the cache cannot take it.
  bool adopt(std::string_view sql, sqlite3_stmt* stmt);
  // Resets, unbinds and marks idle a leased statement; finalizes it once the cache is closed.
  void give_back(sqlite3_stmt* stmt);
  // Finalizes the idle statements; leased ones are finalized when handed back.
  void close();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt;
    bool leased;
    std::uint64_t last_used;
  };
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
  bool closed_ = false;
};
}  // namespace detail

// One SQLite connection, closed when it goes out of scope. Not thread-safe by itself: the
// connections are opened in no-mutex mode and callers serialise through SharedConnection.
class SqliteConnection {
 public:
  // On the given clock VFS when one is passed (the connection keeps it registered until it is
  // closed), else on SQLite's default VFS.
  static Result<SqliteConnection> open(const std::string& path, int flags,
                                       std::shared_ptr<const ClockVfs> vfs = nullptr);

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
  // Like prepare, but reuses the statement kept for this exact text, so a hot path skips the
  // compile (for an UPDATE that includes its triggers). The statement goes back to the cache,
  // reset and unbound, when it is destroyed; it must not outlive the connection's lock. For
  // fixed SQL texts only: text built per call would just churn the cache.
  Result<Statement> cached(std::string_view sql);
  // How many statements the cache holds, idle or leased.
  std::size_t cached_count() const { return cache_ ? cache_->size() : 0; }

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
  SqliteConnection(sqlite3* handle, std::shared_ptr<const ClockVfs> vfs) : handle_(handle), vfs_(std::move(vfs)) {}
  void close();

  sqlite3* handle_ = nullptr;
  // Outlives the handle: SQLite reaches the VFS until the close.
  std::shared_ptr<const ClockVfs> vfs_;
  // Shared with leased statements so one handed back after the close finalizes instead of
  // touching a freed cache; the pointer also stays put when the connection is moved.
  std::shared_ptr<detail::StatementCache> cache_;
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
  // A BLOB's bytes, borrowed like a text; empty for an empty blob.
  std::string_view blob(int column) const;
  // The ?N parameters the statement declares.
  int parameter_count() const;

 private:
  friend class SqliteConnection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<detail::StatementCache> home = nullptr)
      : db_(db), stmt_(stmt), home_(std::move(home)) {}
  Status check_bind(int rc);
  void release();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  // Set for a statement leased from the connection's cache.
  std::shared_ptr<detail::StatementCache> home_;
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
