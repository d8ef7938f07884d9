/*
 * Checks when a database file is copied to the .bak beside it, when the previous copy is kept
 * instead, and that a copy broken off midway leaves the previous one readable. Some cases call
 * snapshot_database_file directly; the deferred ones open a store or build a path and connection
 * pair, and let start_deferred_backups or refresh_deferred_backup do the copying afterwards. A
 * separate pre-canonical copy, made by backup_database_file, is written once and then left alone.
 * Results are judged by the captured log text and by opening or reading the copy itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "database/backup.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "lib/store_init.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// A small database with enough rows to span several pages.
void fill(SqliteConnection& db, int rows) {
  // IF NOT EXISTS lets a second call add another batch to the same table, which the pre-canonical
  // case relies on.
  test::exec_ok(db, "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, body TEXT)");
  test::exec_ok(db, "CREATE INDEX IF NOT EXISTS idx_items_body ON items(body)");
  // Each body is 13 characters of label plus 80 hex digits from 40 random bytes, so 2000 rows hold
  // about 186 KB of text, far more than one page. At least one row is inserted even for a count of
  // 0, since the recursion starts with SELECT 1.
  test::exec_ok(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows) +
                        ") INSERT INTO items (body) SELECT printf('row %08d %s', i, hex(randomblob(40))) FROM n");
}

// Overwrites the middle of a checkpointed file behind SQLite's back, so quick_check fails.
void scribble_over(const std::filesystem::path& path) {
  // Opening for both reading and writing keeps the existing bytes; output mode alone would
  // truncate the file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const auto size = std::filesystem::file_size(path);
  // The midpoint is rounded down to a multiple of 4096, then moved on by 100. For a file of 409600
  // bytes the write starts at 204900, and its 3000 bytes end within the same 4096-byte block.
  file.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096) + 100);
  const std::string junk(3000, '\x5a');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Gives the row count of a copy that passes a full integrity check. The negative results tell the
// failures apart in a test report: -1 for a file that does not open, -2 for a damaged one, -3 for
// a count that cannot be read.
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
    // The {} is filled with the database path inside the loop, because each case gets a temporary
    // folder of its own.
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
    // The previous copy is plain text, so a copy that was left alone can be recognised by its
    // content.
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
        // The checkpoint has put all pages into the main file by now. Pages still in the
        // write-ahead log would be read from there and hide the damage.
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
      // The connection is only there to have one to pass; no file exists at the path, and that is
      // what this case is about.
      auto memory = SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      db = std::move(*memory);
    }

    // Capturing starts after the setup, so only messages of the snapshot itself are compared.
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
    // The copy is built under this name, and no outcome may leave it behind, whether refreshed,
    // refused or without a file.
    EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial"));
  }
}

TEST(DatabaseBackupTest, StoreWithoutIdentityRowsNeverReplacesTheBackupOfOne) {
  // A store without identity rows must not replace a copy that shows an earlier installation. On
  // the copy's side a canonical_identity table is enough even without rows, and so is
  // user_profile. On the store's side an empty canonical_identity is not enough, while a
  // user_profile table is when the copy is equally old.
  const std::string identity = "CREATE TABLE canonical_identity (profile_id TEXT PRIMARY KEY)";
  const std::string one_row = "INSERT INTO canonical_identity VALUES ('p1')";
  struct Case {
    const char* name;
    std::vector<std::string> store;   // statements that build the store being opened
    std::vector<std::string> backup;  // the same for its previous copy; empty: no copy at all
    bool refresh;
  } cases[] = {
      {"store with identity rows replaces any copy", {identity, one_row}, {identity, one_row}, true},
      {"empty store keeps a copy with identity", {}, {identity, one_row}, false},
      {"store with an empty identity table keeps a copy with identity", {identity}, {identity, one_row}, false},
      {"store of other tables keeps a copy with identity", {"CREATE TABLE notes (x)"}, {identity}, false},
      {"empty store keeps a copy from before the identity tables", {}, {"CREATE TABLE user_profile (id)"}, false},
      {"older store replaces an older copy", {"CREATE TABLE user_profile (id)"}, {"CREATE TABLE user_profile (id)"},
       true},
      {"first start: an empty store and no copy", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const auto path = home.root() / "data.db";
    const auto copy = home.root() / "data.db.bak";
    if (!c.backup.empty()) {
      auto old = test::open_file(copy);
      for (const auto& sql : c.backup) test::exec_ok(old, sql);
      // Leaving WAL mode moves everything into the main file and removes the log, so the bytes
      // read next are the whole copy.
      test::exec_ok(old, "PRAGMA journal_mode = DELETE");
    }
    const std::string before = c.backup.empty() ? "" : test::read_file(copy);
    auto db = test::open_file(path);
    for (const auto& sql : c.store) test::exec_ok(db, sql);

    log::Capture capture;
    DatabaseConnection::snapshot_database_file(db, path);
    if (c.refresh) {
      EXPECT_EQ(capture.out(), "[DB] Refreshed backup at " + copy.string() + "\n");
      EXPECT_EQ(capture.err(), "");
    } else {
      EXPECT_EQ(capture.out(), "");
      EXPECT_EQ(capture.err(), "[DB] Skipping backup refresh — " + path.string() + " holds no identity rows while " +
                                   copy.string() + " shows an earlier installation (keeping previous backup)\n");
      EXPECT_EQ(test::read_file(copy), before);
    }
  }
}

TEST(DatabaseBackupTest, CopyTakenWhileAnotherConnectionWritesIsConsistent) {
  TempHome home;
  const auto path = home.root() / "data.db";
  auto db = test::open_file(path);
  // The 5000 rows are committed before the writer starts, so even the first copy has rows to
  // count.
  fill(db, 5000);

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    auto other = test::open_file(path);
    // Each committed round adds 50 rows and removes the 25 with the lowest ids, so pages change
    // under the copy but the table never runs empty. The result is ignored because a refused lock
    // costs only that round.
    while (!stop.load()) {
      (void)other.exec("BEGIN IMMEDIATE; INSERT INTO items (body) SELECT body FROM items LIMIT 50; "
                       "DELETE FROM items WHERE id IN (SELECT id FROM items ORDER BY id LIMIT 25); COMMIT;");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 5; ++round) {
    DatabaseConnection::snapshot_database_file(db, path);
    // The exact count depends on timing, so only a positive one is asked for; a torn copy would
    // give -2. EXPECT is needed here, since returning from the test while the writer is still
    // joinable would end the whole process.
    EXPECT_GT(rows_in_copy(home.root() / "data.db.bak"), 0) << "round " << round;
  }
  // Has to come before the join, which would otherwise wait forever.
  stop = true;
  writer.join();
}

TEST(DatabaseBackupTest, PreCanonicalCopyIsWrittenOnce) {
  TempHome home;
  // backup_database_file takes no path, so the root file must lie in the data folder it works out
  // from the environment.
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

  // The store now has 200 rows, so 100 in the copy shows that it is still the first one.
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
  // Without either variable there is no data folder to look in, so the call returns an error
  // instead of a path.
  auto made = backup_database_file();
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().display(), "IO error: Could not determine app data directory");
}

namespace {
// Both files of a store that has run once, with each `.bak` as that first run left it.
struct SecondStart {
  test::TempHome home;
  std::string root_copy, profile_copy;
  std::filesystem::path profile;

  SecondStart() {
    {
      // The store, the handle and the lock all end with this block, so the first run has let go of
      // its files before the copies are read and the case opens them again.
      ProfileStore first_run;
      // A fatal assertion returns from its function and does not compile in a constructor, hence
      // EXPECT.
      EXPECT_TRUE(open_local_store(first_run, test::machine_clock()).has_value());
      auto active = first_run.active();
      auto locked = (*active)->lock();
      // SQLite itself is asked for the file behind the active profile, so nothing here depends on
      // how profile files are named.
      const auto file = test::text_of(**locked, "SELECT file FROM pragma_database_list WHERE name = 'main'");
      profile = *file;
    }
    root_copy = test::read_file(home.root_db().string() + ".bak");
    profile_copy = test::read_file(profile.string() + ".bak");
  }
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}
}  // namespace

TEST(DeferredBackupTest, StartWithNothingPendingCopiesOnlyOnceTheWindowIsUp) {
  SecondStart start;
  ProfileStore store;
  {
    log::Capture capture;
    ASSERT_TRUE(open_local_store(store, test::machine_clock(), BackupTiming::Deferred).has_value());
    EXPECT_FALSE(capture.contains("[DB] Refreshed backup")) << capture.out();
    EXPECT_TRUE(capture.contains("[DB] Using root database at: " + start.home.root_db().string()));
  }
  // Byte equality shows that opening the store left both copies exactly as the first run wrote
  // them.
  EXPECT_EQ(test::read_file(start.home.root_db().string() + ".bak"), start.root_copy);
  EXPECT_EQ(test::read_file(start.profile.string() + ".bak"), start.profile_copy);

  auto active = store.active();
  ASSERT_TRUE(active.has_value());
  {
    auto locked = (*active)->lock();
    // The writer gets a table of its own, so the count of items in the copy is 20000 at whatever
    // moment the copy is taken.
    test::exec_ok(**locked, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
    fill(**locked, 20000);
  }

  // The app keeps writing through its own connection, one short hold at a time, while the
  // copies run on the pool.
  std::atomic<bool> copying{true};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    while (copying.load()) {
      auto locked = (*active)->lock();
      ASSERT_TRUE(locked.has_value());
      test::exec_ok(**locked, "INSERT INTO notes (body) VALUES ('written during the copy')");
      ++writes;
    }
  });
  log::Capture capture;
  {
    TaskPool pool("blocking", 1);
    // Two copies are queued, one for the root file and one for the active profile's file.
    EXPECT_EQ(start_deferred_backups(store, pool), 2u);
    // The checks below read the finished copies, so they depend on shutdown returning only after
    // both queued tasks have run.
    pool.shutdown();
  }
  // Cleared only after the pool is done, so that the writer stays busy for the whole time of the
  // copying.
  copying = false;
  writer.join();

  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(count_of(capture.out(), "[DB] Refreshed backup at "), 2) << capture.out();
  EXPECT_TRUE(capture.contains("[DB] Refreshed backup at " + start.home.root_db().string() + ".bak"));
  EXPECT_TRUE(capture.contains("[DB] Refreshed backup at " + start.profile.string() + ".bak"));
  // Without this check the case would also pass if the writer had never got hold of the
  // connection.
  EXPECT_GT(writes.load(), 0);
  EXPECT_EQ(rows_in_copy(start.profile.string() + ".bak"), 20000) << "a consistent copy with every row";
  EXPECT_FALSE(std::filesystem::exists(start.profile.string() + ".bak.partial"));

  // Taking the list ends the deferral: nothing is left, and later openings copy at once.
  EXPECT_FALSE(store.backups_deferred());
  TaskPool pool("blocking", 1);
  EXPECT_EQ(start_deferred_backups(store, pool), 0u);
}

TEST(DeferredBackupTest, PendingMigrationStillCopiesBeforeMigrating) {
  test::TempHome home;
  std::int64_t applied_before = 0;
  {
    auto old = test::open_file(home.root_db());
    // Stops partway through the catalog, which leaves a root file with migrations still to run.
    ASSERT_TRUE(test_hooks::run_migrations_through(old, "040_create_autostart_rules", true).has_value());
    // The number of applied migrations marks the old state; a copy taken after migrating would
    // hold more.
    applied_before = test::int_of(old, "SELECT COUNT(*) FROM migrations");
    EXPECT_TRUE(migrations_pending(old));
  }

  ProfileStore store;
  ASSERT_TRUE(open_local_store(store, test::machine_clock(), BackupTiming::Deferred).has_value());
  // The root's copy is the file as the older version left it; the new profile file was copied
  // at its opening too, since its migrations were all to run.
  auto copy = SqliteConnection::open(home.root_db().string() + ".bak", SQLITE_OPEN_READONLY);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(test::int_of(*copy, "SELECT COUNT(*) FROM migrations"), applied_before);
  EXPECT_TRUE(store.take_deferred_backups().empty());

  auto root = store.root();
  auto locked = (*root)->lock();
  // The copy kept the old state, but the live root has been brought fully up to date by the same
  // opening.
  EXPECT_FALSE(migrations_pending(**locked));
}

TEST(DeferredBackupTest, FailedQuickCheckKeepsThePreviousCopy) {
  TempHome home;
  const auto path = home.root() / "data.db";
  const auto copy = home.root() / "data.db.bak";
  { std::ofstream(copy) << "previous copy"; }
  auto db = test::open_file(path);
  fill(db, 2000);
  test::exec_ok(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  scribble_over(path);
  // The old connection is closed before a new one opens, so no cached page can stand in for the
  // damaged one.
  db = SqliteConnection();
  auto shared = std::make_shared<SharedConnection>(test::open_file(path));

  log::Capture capture;
  refresh_deferred_backup({path, shared});
  EXPECT_EQ(capture.err(), "[DB] Skipping backup refresh — quick_check failed for " + path.string() +
                               " (keeping previous backup)\n");
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(test::read_file(copy), "previous copy");
  EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial"));
}

TEST(DeferredBackupTest, KillDuringTheCopyLeavesThePreviousCopyReadable) {
  TempHome home;
  const auto path = home.root() / "data.db";
  const auto copy = home.root() / "data.db.bak";
  const auto partial = std::filesystem::path(copy.string() + ".partial");
  {
    auto db = test::open_file(path);
    fill(db, 1000);
    // This copy is taken before the bulk table exists and holds 1000 items; it is the one that
    // must survive the kill.
    DatabaseConnection::snapshot_database_file(db, path);
    // Enough pages that the copy is still running when it is killed.
    test::exec_ok(db, "CREATE TABLE bulk (body BLOB)");
    // 40000 blobs of 2000 bytes make about 80 MB to copy.
    test::exec_ok(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                      "INSERT INTO bulk SELECT randomblob(2000) FROM n");
  }
  ASSERT_EQ(rows_in_copy(copy), 1000);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A connection of its own: SQLite connections never cross a fork.
    auto shared = std::make_shared<SharedConnection>(test::open_file(path));
    // The child then leaves through _exit, so the destructor of TempHome does not delete the
    // folder the parent still uses.
    refresh_deferred_backup({path, shared});
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code ignored;
  while (std::filesystem::file_size(partial, ignored) < 1024 * 1024 && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, nullptr, WNOHANG) == child) FAIL() << "the copy ended before it could be killed";
    std::this_thread::yield();
  }
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that had completed its copy would show a normal exit here, and the case would prove
  // nothing about an interruption.
  ASSERT_TRUE(WIFSIGNALED(status)) << "killed in the middle of the copy";

  EXPECT_EQ(rows_in_copy(copy), 1000) << "the previous copy is whole and unchanged";
  // The next refresh clears what the killed one left and completes.
  auto db = test::open_file(path);
  auto shared = std::make_shared<SharedConnection>(std::move(db));
  log::Capture capture;
  refresh_deferred_backup({path, shared});
  EXPECT_TRUE(capture.contains("[DB] Refreshed backup at " + copy.string())) << capture.err();
  EXPECT_FALSE(std::filesystem::exists(partial));
}
