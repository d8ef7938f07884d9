#include <gtest/gtest.h>

#include "database/connection.hpp"
#include "database/sqlite.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;

TEST(SqliteStatementTest, CellTellsTheStorageClassesApart) {
  auto db = SqliteConnection::open(":memory:", DatabaseConnection::kOpenFlags);
  ASSERT_TRUE(db.has_value());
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
    ASSERT_TRUE(first->exec("CREATE TABLE IF NOT EXISTS t (x)"));
    {
      auto tx = Transaction::begin(*first, c.mode);
      ASSERT_TRUE(tx.has_value());
      EXPECT_TRUE(first->in_transaction());
      auto other = second->exec("BEGIN IMMEDIATE");
      EXPECT_EQ(!other.has_value(), c.second_writer_blocked);
      if (other) ASSERT_TRUE(second->exec("ROLLBACK"));
      else EXPECT_EQ(other.error().message(), "database is locked");
      ASSERT_TRUE(first->exec("INSERT INTO t VALUES (1)"));
    }
    // Not committed: the guard rolled the insert back.
    EXPECT_FALSE(first->in_transaction());
    EXPECT_EQ(test::int_of(*first, "SELECT COUNT(*) FROM t"), 0);
  }
}
