#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "database/backup.hpp"
#include "database/connection.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// A small database with enough rows to span several pages.
void fill(SqliteConnection& db, int rows) {
  test::exec_ok(db, "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, body TEXT)");
  test::exec_ok(db, "CREATE INDEX IF NOT EXISTS idx_items_body ON items(body)");
  test::exec_ok(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows) +
                        ") INSERT INTO items (body) SELECT printf('row %08d %s', i, hex(randomblob(40))) FROM n");
}

std::int64_t rows_in_copy(const std::filesystem::path& copy) {
  auto db = SqliteConnection::open(copy.string(), SQLITE_OPEN_READONLY);
  if (!db) return -1;
  auto integrity = db->query_text("PRAGMA integrity_check");
  if (!integrity || *integrity != std::optional<std::string>("ok")) return -2;
  auto count = db->query_int("SELECT COUNT(*) FROM items");
  return count && count->has_value() ? **count : -3;
}
}  // namespace

TEST(DatabaseBackupTest, SnapshotCases) {
  struct Case {
    const char* name;
    bool file_exists;
    bool corrupt;
    bool expect_refresh;
    const char* expect_err;
  } cases[] = {
      {"healthy file refreshes the copy", true, false, true, ""},
      {"failing quick check keeps the previous copy", true, true, false,
       "[DB] Skipping backup refresh — quick_check failed for {} (keeping previous backup)\n"},
      {"missing file does nothing and says nothing", false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const auto path = home.root() / "data.db";
    const auto copy = home.root() / "data.db.bak";
    { std::ofstream(copy) << "previous copy"; }

    SqliteConnection db;
    if (c.file_exists) {
      db = test::open_file(path);
      fill(db, 2000);
      if (c.corrupt) {
        // Scribble over the middle of the file behind SQLite's back: the index no longer
        // matches its table, which quick_check reports.
        test::exec_ok(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = std::filesystem::file_size(path);
        file.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096) + 100);
        const std::string junk(3000, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        file.close();
        // Drop the page cache so the damage is read.
        db = SqliteConnection();
        db = test::open_file(path);
      }
    } else {
      auto memory = SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      db = std::move(*memory);
    }

    log::Capture capture;
    DatabaseConnection::snapshot_database_file(db, path);

    std::string expected_err = c.expect_err;
    if (auto at = expected_err.find("{}"); at != std::string::npos) expected_err.replace(at, 2, path.string());
    EXPECT_EQ(capture.err(), expected_err);
    if (c.expect_refresh) {
      EXPECT_EQ(capture.out(), "[DB] Refreshed backup at " + copy.string() + "\n");
      EXPECT_EQ(rows_in_copy(copy), 2000);
    } else {
      EXPECT_EQ(capture.out(), "");
      EXPECT_EQ(test::read_file(copy), "previous copy");
    }
    EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial"));
  }
}

TEST(DatabaseBackupTest, CopyTakenWhileAnotherConnectionWritesIsConsistent) {
  TempHome home;
  const auto path = home.root() / "data.db";
  auto db = test::open_file(path);
  fill(db, 5000);

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    auto other = test::open_file(path);
    while (!stop.load()) {
      (void)other.exec("BEGIN IMMEDIATE; INSERT INTO items (body) SELECT body FROM items LIMIT 50; "
                       "DELETE FROM items WHERE id IN (SELECT id FROM items ORDER BY id LIMIT 25); COMMIT;");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 5; ++round) {
    DatabaseConnection::snapshot_database_file(db, path);
    EXPECT_GT(rows_in_copy(home.root() / "data.db.bak"), 0) << "round " << round;
  }
  stop = true;
  writer.join();
}

TEST(DatabaseBackupTest, PreCanonicalCopyIsWrittenOnce) {
  TempHome home;
  const auto root = home.data_folder() / "zendaro.db";
  const auto copy = home.data_folder() / "zendaro.db.pre-canonical.bak";

  {
    // No root file yet: nothing copied, nothing said, the path still comes back.
    log::Capture capture;
    auto made = backup_database_file();
    ASSERT_TRUE(made.has_value()) << made.error().display();
    EXPECT_EQ(*made, copy);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(capture.out(), "");
  }

  auto db = test::open_file(root);
  fill(db, 100);
  {
    log::Capture capture;
    auto made = backup_database_file();
    ASSERT_TRUE(made.has_value()) << made.error().display();
    EXPECT_EQ(capture.out(), "[DB] Created pre-canonical identity backup at: " + copy.string() + "\n");
    EXPECT_EQ(rows_in_copy(copy), 100);
  }

  fill(db, 100);
  {
    log::Capture capture;
    auto made = backup_database_file();
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(capture.out(), "[DB] Canonical identity backup already exists at: " + copy.string() + "\n");
    EXPECT_EQ(rows_in_copy(copy), 100) << "an existing copy is never replaced";
  }
}

TEST(DatabaseBackupTest, PreCanonicalCopyFailureIsAnIoError) {
  TempHome home;
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  auto made = backup_database_file();
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().display(), "IO error: Could not determine app data directory");
}
