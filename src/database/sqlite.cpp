#include "database/sqlite.hpp"

#include "database/clock_vfs.hpp"

#include <mutex>
#include <utility>

namespace zendaro::db {

namespace {
Error error_of(sqlite3* db, int rc) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return Error::from_sqlite(rc, message != nullptr ? message : sqlite3_errstr(rc));
}
}  // namespace

void configure_sqlite() {
  // Every ephemeral b-tree (a CHECK with an IN list, an INSERT ... SELECT that reads its own
  // target) gets a page cache, and SQLite's default pre-allocates 20 pages for it in one block.
  // Freed right away at the top of the heap, that block makes malloc return memory to the
  // system on every statement, which costs milliseconds per write in a threaded process. Pages
  // allocated one at a time never trip that. Must run before SQLite initialises; it is a no-op
  // (SQLITE_MISUSE) if something else initialised it first.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

Result<SqliteConnection> SqliteConnection::open(const std::string& path, int flags,
                                                std::shared_ptr<const ClockVfs> vfs) {
  configure_sqlite();
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, vfs ? vfs->name() : nullptr);
  if (rc != SQLITE_OK) {
    Error error = error_of(handle, rc);
    // sqlite3_open_v2 hands out a handle even on failure; it still has to be closed.
    sqlite3_close_v2(handle);
    return fail(std::move(error));
  }
  return SqliteConnection(handle, std::move(vfs));
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      vfs_(std::move(other.vfs_)),
      cache_(std::move(other.cache_)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    vfs_ = std::move(other.vfs_);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::close() {
  if (cache_) {
    cache_->close();
    cache_.reset();
  }
  if (handle_ != nullptr) {
    // v2 defers the close until the last statement is finalised instead of failing.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
  vfs_.reset();
}

Status SqliteConnection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    Error error = Error::from_sqlite(rc, message != nullptr ? message : sqlite3_errmsg(handle_));
    sqlite3_free(message);
    return fail(std::move(error));
  }
  return {};
}

Result<Statement> SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error_of(handle_, rc));
  }
  return Statement(handle_, stmt);
}

Result<Statement> SqliteConnection::cached(std::string_view sql) {
  if (!cache_) cache_ = std::make_shared<detail::StatementCache>();
  if (sqlite3_stmt* kept = cache_->lease(sql)) return Statement(handle_, kept, cache_);
  auto fresh = prepare(sql);
  if (!fresh || fresh->stmt_ == nullptr) return fresh;
  // A full cache of leased statements, or a second lease of a text in use, gets a plain one.
  if (!cache_->adopt(sql, fresh->stmt_)) return fresh;
  return Statement(handle_, std::exchange(fresh->stmt_, nullptr), cache_);
}

Error SqliteConnection::last_error() const { return error_of(handle_, sqlite3_errcode(handle_)); }

bool SqliteConnection::in_transaction() const {
  return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0;
}

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(handle_); }

std::int64_t SqliteConnection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }

Result<std::optional<std::string>> SqliteConnection::query_text(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  return stmt->text(0);
}

Result<std::optional<std::int64_t>> SqliteConnection::query_int(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row || stmt->is_null(0)) return std::optional<std::int64_t>{};
  return stmt->int64(0);
}

namespace detail {

StatementCache::~StatementCache() { close(); }

sqlite3_stmt* StatementCache::lease(std::string_view sql) {
  if (closed_) return nullptr;
  for (auto& entry : entries_) {
    if (entry.leased || entry.sql != sql) continue;
    entry.leased = true;
    entry.last_used = ++clock_;
    return entry.stmt;
  }
  return nullptr;
}

bool StatementCache::adopt(std::string_view sql, sqlite3_stmt* stmt) {
  if (closed_) return false;
  for (const auto& entry : entries_)
    if (entry.sql == sql) return false;
  if (entries_.size() >= kCapacity) {
    // Evict the idle statement used longest ago; none idle means this one stays uncached.
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (!it->leased && (oldest == entries_.end() || it->last_used < oldest->last_used)) oldest = it;
    if (oldest == entries_.end()) return false;
    sqlite3_finalize(oldest->stmt);
    entries_.erase(oldest);
  }
  entries_.push_back({std::string(sql), stmt, true, ++clock_});
  return true;
}

void StatementCache::give_back(sqlite3_stmt* stmt) {
  for (auto& entry : entries_) {
    if (entry.stmt != stmt) continue;
    // Reset also ends a step that failed or stopped mid-rows, so the next user starts clean
    // and no read stays open on the connection.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    entry.leased = false;
    return;
  }
  sqlite3_finalize(stmt);
}

void StatementCache::close() {
  for (const auto& entry : entries_)
    if (!entry.leased) sqlite3_finalize(entry.stmt);
  // Leased statements are no longer tracked: give_back finalizes what it does not find.
  entries_.clear();
  closed_ = true;
}

}  // namespace detail

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), home_(std::move(other.home_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    home_ = std::move(other.home_);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ != nullptr) {
    if (home_)
      home_->give_back(stmt_);
    else
      sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  home_.reset();
}

Status Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) return fail(error_of(db_, rc));
  return {};
}

Status Statement::bind(int index, std::string_view value) {
  return check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}

Status Statement::bind(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind(int index, double value) {
  return check_bind(sqlite3_bind_double(stmt_, index, value));
}

Status Statement::bind(int index, std::nullptr_t) { return check_bind(sqlite3_bind_null(stmt_, index)); }

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(error_of(db_, rc));
}

Status Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return fail(row.error());
    if (!*row) return {};
  }
}

Status Statement::reset() {
  sqlite3_reset(stmt_);
  return check_bind(sqlite3_clear_bindings(stmt_));
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::optional<std::string> Statement::text(int column) const {
  if (is_null(column)) return std::nullopt;
  const auto* data = sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string_view Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

SqlCell Statement::cell(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt_, column)};
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
      return std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    case SQLITE_BLOB: return BlobCell{static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    default: return std::monostate{};
  }
}

std::string_view Statement::blob(int column) const {
  const void* bytes = sqlite3_column_blob(stmt_, column);
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  if (!bytes || size == 0) return {};
  return std::string_view(static_cast<const char*>(bytes), size);
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

namespace {
// Transaction control runs on every write, so it goes through the statement cache too.
Status run_cached(SqliteConnection& db, std::string_view sql) {
  auto statement = db.cached(sql);
  if (!statement) return fail(statement.error());
  return statement->run();
}
}  // namespace

Result<Transaction> Transaction::begin(SqliteConnection& db, TransactionMode mode) {
  const char* begin = mode == TransactionMode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  if (auto started = run_cached(db, begin); !started) return fail(started.error());
  return Transaction(db);
}

Transaction::Transaction(Transaction&& other) noexcept
    : db_(other.db_), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
  // A statement error may already have ended the transaction; only roll back one that is open.
  if (open_ && db_->in_transaction()) (void)run_cached(*db_, "ROLLBACK");
}

Status Transaction::commit() {
  if (auto done = run_cached(*db_, "COMMIT"); !done) return fail(done.error());
  open_ = false;
  return {};
}

}  // namespace zendaro::db
