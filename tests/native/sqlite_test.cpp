/*
 * Exercises the SQLite wrapper on real databases, in memory or in a temporary folder: reading
 * typed cells, the lock a transaction takes, and the statement cache of a connection. The cache
 * tests lease a statement with cached(), let its scope end to hand it back, and lease the same
 * text again to see what carries over. Scopes do much of the work: the end of a block returns a
 * statement, rolls back a transaction or closes a connection, so moving a check across a brace
 * changes what it tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "database/connection.hpp"
#include "database/sqlite.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;

TEST(SqliteStatementTest, CellTellsTheStorageClassesApart) {
  auto db = SqliteConnection::open(":memory:", DatabaseConnection::kOpenFlags);
  ASSERT_TRUE(db.has_value());
  // One literal for each storage class, plus the empty text, which has to stay a text and not turn
  // into NULL. The blob x'010203' is three bytes long, and that length is what the BlobCell
  // comparison below looks at.
  auto stmt = db->prepare("SELECT NULL AS a, 2 AS b, 2.0 AS c, 'x,y' AS d, x'010203' AS e, '' AS f");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_TRUE(stmt->step().value());
  struct Case {
    const char* name;
    SqlCell expected;
  } cases[] = {
      {"a", std::monostate{}},
      {"b", std::int64_t{2}},
      {"c", 2.0},
      {"d", std::string_view("x,y")},
      {"e", BlobCell{3}},
      {"f", std::string_view("")},
  };
  ASSERT_EQ(stmt->column_count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < stmt->column_count(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(stmt->column_name(i), c.name);
    const SqlCell cell = stmt->cell(i);
    // This has to stop the test on a mismatch: the std::get calls below throw when the expected
    // value holds another alternative than the cell.
    ASSERT_EQ(cell.index(), c.expected.index()) << c.name;
    EXPECT_EQ(storage_class_name(cell), storage_class_name(c.expected)) << c.name;
    if (const auto* blob = std::get_if<BlobCell>(&cell)) EXPECT_EQ(blob->bytes, std::get<BlobCell>(c.expected).bytes);
    if (const auto* integer = std::get_if<std::int64_t>(&cell)) EXPECT_EQ(*integer, std::get<std::int64_t>(c.expected));
    if (const auto* real = std::get_if<double>(&cell)) EXPECT_EQ(*real, std::get<double>(c.expected));
    if (const auto* text = std::get_if<std::string_view>(&cell))
      EXPECT_EQ(*text, std::get<std::string_view>(c.expected)) << c.name;
  }
}

// Two connections on one file, opened without a busy timeout so a held write lock shows at once.
TEST(SqliteTransactionTest, ImmediateTakesTheWriteLockAtBegin) {
  test::TempHome home;
  const auto path = (home.root() / "t.db").string();
  struct Case {
    TransactionMode mode;
    bool second_writer_blocked;
  } cases[] = {{TransactionMode::Deferred, false}, {TransactionMode::Immediate, true}};
  for (const auto& c : cases) {
    auto first = SqliteConnection::open(path, DatabaseConnection::kOpenFlags);
    auto second = SqliteConnection::open(path, DatabaseConnection::kOpenFlags);
    ASSERT_TRUE(first && second);
    // Both cases use the same file, so the second one finds the table already made. Its count of 0
    // at the end also depends on the first case having left no row behind.
    ASSERT_TRUE(first->exec("CREATE TABLE IF NOT EXISTS t (x)"));
    {
      auto tx = Transaction::begin(*first, c.mode);
      ASSERT_TRUE(tx.has_value());
      EXPECT_TRUE(first->in_transaction());
      // A deferred BEGIN takes no lock until a statement needs one, so the second connection gets
      // the write lock here. After an immediate BEGIN the first connection already holds it.
      auto other = second->exec("BEGIN IMMEDIATE");
      EXPECT_EQ(!other.has_value(), c.second_writer_blocked);
      // Given back at once, or the insert on the first connection would itself run into the lock.
      if (other) ASSERT_TRUE(second->exec("ROLLBACK"));
      else EXPECT_EQ(other.error().message(), "database is locked");
      ASSERT_TRUE(first->exec("INSERT INTO t VALUES (1)"));
    }
    // Not committed: the guard rolled the insert back.
    EXPECT_FALSE(first->in_transaction());
    EXPECT_EQ(test::int_of(*first, "SELECT COUNT(*) FROM t"), 0);
  }
}

namespace {
// A ":memory:" database belongs to its one connection and goes away with it, so each test that
// calls this starts from an empty store.
SqliteConnection memory_db() {
  auto db = SqliteConnection::open(":memory:", DatabaseConnection::kOpenFlags);
  if (!db) ADD_FAILURE() << db.error().message();
  return std::move(*db);
}
}  // namespace

TEST(SqliteStatementCacheTest, ReuseStartsWithNoBindingsAndNoRowInProgress) {
  auto db = memory_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2), (3)"));
  {
    auto bound = db.cached("SELECT ?1");
    ASSERT_TRUE(bound);
    ASSERT_TRUE(bound->bind(1, 5));
    ASSERT_TRUE(bound->step().value());
    EXPECT_EQ(bound->int64(0), 5);
  }
  {
    auto again = db.cached("SELECT ?1");
    ASSERT_TRUE(again);
    // Nothing is bound this time. SQLite reads an unbound parameter as NULL, so a 5 here could
    // only come from the lease before.
    ASSERT_TRUE(again->step().value());
    EXPECT_TRUE(again->is_null(0)) << "the last user's binding leaked";
  }
  {
    // Left after the first of three rows; its read must not stay open on the connection.
    auto rows = db.cached("SELECT x FROM t ORDER BY x");
    ASSERT_TRUE(rows && rows->step().value());
    EXPECT_EQ(rows->int64(0), 1);
  }
  EXPECT_FALSE(db.in_transaction());
  auto rows = db.cached("SELECT x FROM t ORDER BY x");
  // This begins at row 1 again. A statement handed back without a reset would go on to row 2.
  ASSERT_TRUE(rows && rows->step().value());
  EXPECT_EQ(rows->int64(0), 1);
  // Two different texts have been used so far. Leasing the second one again adds no entry, and the
  // count includes it while it is out.
  EXPECT_EQ(db.cached_count(), 2u);

  // A second lease of a text in use is a statement of its own, with its own position.
  auto nested = db.cached("SELECT x FROM t ORDER BY x");
  ASSERT_TRUE(nested && nested->step().value());
  EXPECT_EQ(nested->int64(0), 1);
  ASSERT_TRUE(rows->step().value());
  EXPECT_EQ(rows->int64(0), 2);
  EXPECT_EQ(db.cached_count(), 2u);
}

TEST(SqliteStatementCacheTest, StaysSmallWhenManyTextsPassThrough) {
  auto db = memory_db();
  // Eight texts more than the cache holds, so it has to let some go. Each lease ends within its
  // own turn of the loop, which leaves the statement idle before the next text arrives.
  const std::size_t texts = detail::StatementCache::kCapacity + 8;
  for (std::size_t i = 0; i < texts; ++i) {
    auto statement = db.cached("SELECT " + std::to_string(i));
    ASSERT_TRUE(statement && statement->step().value());
    EXPECT_EQ(statement->int64(0), static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(db.cached_count(), detail::StatementCache::kCapacity);
  // The most recent texts are still served, with the right values.
  auto last = db.cached("SELECT " + std::to_string(texts - 1));
  ASSERT_TRUE(last && last->step().value());
  EXPECT_EQ(last->int64(0), static_cast<std::int64_t>(texts - 1));
  EXPECT_EQ(db.cached_count(), detail::StatementCache::kCapacity);
}

TEST(SqliteStatementCacheTest, AFailedStepLeavesTheNextUserACleanStatement) {
  auto db = memory_db();
  // Row 1 makes an insert of 1 collide. Row 2 holds a text that json() rejects, so the select
  // yields a good first row and fails on the second, which run() meets only by stepping past the
  // first.
  ASSERT_TRUE(db.exec("CREATE TABLE t (x INTEGER UNIQUE, doc TEXT); INSERT INTO t VALUES (1, '{}'), (2, 'not json')"));
  struct Case {
    const char* name;
    std::string sql;
    std::string error;
  } cases[] = {
      {"constraint", "INSERT INTO t (x) VALUES (?1)", "UNIQUE constraint failed: t.x"},
      {"second row", "SELECT x, json(doc) FROM t WHERE x >= ?1 ORDER BY x", "malformed JSON"},
  };
  for (const auto& c : cases) {
    {
      auto statement = db.cached(c.sql);
      ASSERT_TRUE(statement) << c.name;
      ASSERT_TRUE(statement->bind(1, 1));
      auto done = statement->run();
      ASSERT_FALSE(done) << c.name;
      EXPECT_EQ(done.error().message(), c.error) << c.name;
    }
    auto next = db.cached(c.sql);
    ASSERT_TRUE(next) << c.name;
    // 3 collides with nothing, so the insert goes through. The select then matches just that new
    // row, whose doc is NULL, and json(NULL) gives NULL and no error.
    ASSERT_TRUE(next->bind(1, 3));
    auto step = next->step();
    ASSERT_TRUE(step) << c.name << ": " << step.error().message();
  }
  // A single step was enough to store the row of the repeated insert.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM t WHERE x = 3"), 1);
}

TEST(SqliteStatementCacheTest, KeptStatementsFollowASchemaChange) {
  auto db = memory_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)"));
  const std::string read = "SELECT * FROM t";
  {
    auto statement = db.cached(read);
    ASSERT_TRUE(statement && statement->step().value());
    EXPECT_EQ(statement->column_count(), 1);
  }
  {
    // A migration in its own transaction, as the runner does it, with the statement kept idle.
    auto tx = Transaction::begin(db, TransactionMode::Immediate);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db.exec("ALTER TABLE t ADD COLUMN y INTEGER NOT NULL DEFAULT 7"));
    ASSERT_TRUE(tx->commit());
  }
  {
    auto statement = db.cached(read);
    // SQLite prepares a statement again when a step finds the schema changed, so the columns are
    // read after the step. The row that was already there shows the new column's default, 7.
    ASSERT_TRUE(statement && statement->step().value());
    ASSERT_EQ(statement->column_count(), 2);
    EXPECT_EQ(statement->column_name(1), "y");
    EXPECT_EQ(statement->int64(1), 7);
  }
  // A kept statement does not hold the table: it can be dropped and made again.
  ASSERT_TRUE(db.exec("DROP TABLE t"));
  {
    auto gone = db.cached(read);
    // cached() may already refuse the text if it has to prepare it anew. If it hands out a kept
    // statement, the step is what must report the dropped table.
    if (gone) {
      auto step = gone->step();
      ASSERT_FALSE(step);
      EXPECT_EQ(step.error().message(), "no such table: t");
    }
  }
  ASSERT_TRUE(db.exec("CREATE TABLE t (z TEXT); INSERT INTO t VALUES ('back')"));
  auto statement = db.cached(read);
  ASSERT_TRUE(statement && statement->step().value());
  EXPECT_EQ(statement->column_name(0), "z");
  EXPECT_EQ(statement->text(0), "back");
}

// The WAL file goes away only when the last connection really closes, which SQLite defers
// while any statement of it is not finalized.
TEST(SqliteStatementCacheTest, ClosingTheConnectionFinalizesItsStatements) {
  test::TempHome home;
  const auto path = home.root() / "c.db";
  const auto wal = std::filesystem::path(path.string() + "-wal");
  auto open = [&] {
    auto db = SqliteConnection::open(path.string(), DatabaseConnection::kOpenFlags);
    EXPECT_TRUE(db);
    EXPECT_TRUE(db->exec("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (x)"));
    return std::move(*db);
  };
  {
    auto db = open();
    // Three turns through one cached text store 0, 1 and 2, which is the count of 3 that the
    // second block reads.
    for (int i = 0; i < 3; ++i) {
      auto insert = db.cached("INSERT INTO t VALUES (?1)");
      ASSERT_TRUE(insert && insert->bind(1, i) && insert->run());
    }
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(transaction && transaction->commit());
    // Guards the test itself: with nothing kept in the cache, the close below would prove nothing
    // about kept statements.
    EXPECT_GT(db.cached_count(), 0u);
    ASSERT_TRUE(std::filesystem::exists(wal));
  }
  EXPECT_FALSE(std::filesystem::exists(wal)) << "a kept statement held the connection open";

  // A statement still leased at the close is finalized when it is dropped, not put back.
  std::optional<Statement> leased;
  {
    auto db = open();
    auto read = db.cached("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(read);
    // Moved out of the block so that the lease outlives db, which is destroyed at the closing
    // brace.
    leased.emplace(std::move(*read));
    ASSERT_TRUE(leased->step().value());
    EXPECT_EQ(leased->int64(0), 3);
  }
  EXPECT_TRUE(std::filesystem::exists(wal));
  leased.reset();
  EXPECT_FALSE(std::filesystem::exists(wal));
}
