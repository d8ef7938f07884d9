/*
 * Checks how the local store starts: where its data folder lies, what a first and a second start
 * do, and which faults stop it with which message. Many cases run open_local_store on a
 * ProfileStore in a temporary home and compare the result with files, log text or the store's
 * handles. Others go a level lower, to the folder lookup, the settings of a single connection, its
 * lock, and refuse_replaced_root, which looks for signs of an earlier installation beside an
 * emptied root file. Where a start meets a damaged file, the case also checks that the existing
 * backup keeps its bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/profile_store.hpp"
#include "database/replaced_store.hpp"
#include "lib/store_init.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

TEST(DatabaseConfigTest, DataFolderFollowsXdgThenHome) {
  TempHome home;
  auto config = DatabaseConfig::default_config();
  ASSERT_TRUE(config.has_value()) << config.error().display();
  EXPECT_EQ(config->db_path, home.root() / "data" / "Zendaro" / "zendaro.db");
  // The lookup does more than return a path: it also creates the folder, with access for its owner
  // alone.
  EXPECT_EQ(test::mode_of(home.data_folder()), 0700u);

  // Relative values are not usable per the base directory rules, so HOME decides.
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  config = DatabaseConfig::default_config();
  ASSERT_TRUE(config.has_value()) << config.error().display();
  EXPECT_EQ(config->db_path, home.root() / "home" / ".local" / "share" / "Zendaro" / "zendaro.db");
  // The same mode is expected further up the path, not just on the last folder.
  EXPECT_EQ(test::mode_of(home.root() / "home" / ".local"), 0700u);

  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  // HOME is the last place looked at; with both variables gone the call fails instead of falling
  // back to the working directory.
  config = DatabaseConfig::default_config();
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().kind(), ErrorKind::Io);
  EXPECT_EQ(config.error().message(), "Could not determine app data directory");
}

TEST(DatabaseConfigTest, StartUpFailsWithTheConfigTextWhenNoFolderCanBeFound) {
  TempHome home;
  ProfileStore store;
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  auto started = open_local_store(store, test::machine_clock());
  ASSERT_FALSE(started.has_value());
  // Start-up keeps the text of the configuration error but puts its own in front, and reports it
  // as an internal error where the lookup itself gave an IO error.
  EXPECT_EQ(started.error().display(),
            "Internal error: Failed to get database config: Could not determine app data directory");
}

TEST(DatabaseConfigTest, DataFolderThatIsAFileFailsStartUpAndStaysAFile) {
  TempHome home;
  ProfileStore store;
  // Only the parent becomes a folder. The data folder's own path is then taken by a text file, so
  // the folder cannot be made there.
  std::filesystem::create_directories(home.root() / "data");
  { std::ofstream(home.data_folder()) << "not a folder"; }
  auto started = open_local_store(store, test::machine_clock());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().display(), "Internal error: Failed to get database config: Not a directory");
  EXPECT_EQ(test::read_file(home.data_folder()), "not a folder");
}

// Root passes every permission check, so as root the case runs again in a child process of this
// program under an unprivileged user; that child makes the folder and sees the refusal.
std::string run_this_case_unprivileged() {
  // The test's name is taken from the running test, so this must be called from within a test
  // body; elsewhere there is no current test and the pointer is null.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  // The link to this program is resolved before the command is built, because inside the command
  // /proc/self would mean the process started there. Error output is merged in, so a failure in
  // the child shows up in the parent's message.
  const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups -- " +
                              std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --gtest_brief=1 --gtest_filter=" + filter + " 2>&1";
  std::string output;
  // If the command cannot be started the text stays empty, and the caller's search for the success
  // line fails.
  if (FILE* child = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, child)) output.append(buffer, n);
    // This is a wait status and not the bare exit code, so an exit code of 1 appears as 256.
    const int status = ::pclose(child);
    if (status != 0) output += "\n(exit status " + std::to_string(status) + ")";
  }
  return output;
}

TEST(DatabaseConfigTest, ReadOnlyParentFailsStartUp) {
  // The child runs under another user and takes the path below this block, so it does not start a
  // child again.
  if (::geteuid() == 0) {
    const std::string child = run_this_case_unprivileged();
    // Asking for exactly one passed test matters, since a filter that matches nothing would report
    // 0 tests and still exit with success.
    EXPECT_NE(child.find("[  PASSED  ] 1 test."), std::string::npos) << child;
    return;
  }
  TempHome home;
  ProfileStore store;
  std::filesystem::create_directories(home.root() / "data");
  // The parent can be read and entered but not written to, so creating the data folder inside it
  // is refused.
  std::filesystem::permissions(home.root() / "data", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
  auto started = open_local_store(store, test::machine_clock());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().display(), "Internal error: Failed to get database config: Permission denied");
}

TEST(DatabaseConnectionTest, OpenSqliteSetsTheConnectionUp) {
  TempHome home;
  // Neither folder exists yet, so opening the file has to create both levels.
  const auto path = home.root() / "nested" / "folder" / "data.db";
  auto db = test::open_file(path);
  ASSERT_TRUE(db);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(test::mode_of(path.parent_path()), 0700u);
  // SQLite keeps foreign key checks and the busy timeout per connection and not in the file, so
  // they must be set at each opening. WAL mode, in contrast, is stored in the file.
  EXPECT_EQ(test::int_of(db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(test::text_of(db, "PRAGMA journal_mode"), "wal");
  // In milliseconds: a statement that meets a lock keeps trying for up to five seconds.
  EXPECT_EQ(test::int_of(db, "PRAGMA busy_timeout"), 5000);
}

TEST(DatabaseConnectionTest, GarbageRootFileFailsStartUpUntouched) {
  TempHome home;
  ProfileStore store;
  std::filesystem::create_directories(home.data_folder());
  // Two 4096-byte blocks without SQLite's file header, so the content is rejected as soon as it is
  // read.
  const std::string garbage(8192, 'x');
  { std::ofstream(home.root_db(), std::ios::binary) << garbage; }
  { std::ofstream(home.root_db().string() + ".bak", std::ios::binary) << "previous backup"; }

  auto started = open_local_store(store, test::machine_clock());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().display(), "Database error: file is not a database");
  EXPECT_EQ(test::read_file(home.root_db()), garbage);
  // The backup must not be refreshed from a root file that could not be read.
  EXPECT_EQ(test::read_file(home.root_db().string() + ".bak"), "previous backup");
}

TEST(ProfileStoreTest, ActiveFailsWhileNoProfileIsActive) {
  TempHome home;
  ProfileStore store;
  // Both slots of a new store are empty, and asking for either gives an error, not a null handle.
  auto handle = store.active();
  ASSERT_FALSE(handle.has_value());
  EXPECT_EQ(handle.error().display(), "Internal error: Active profile database not initialized");

  auto root = store.root();
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().display(), "Internal error: Root database not initialized");

  auto opened = DatabaseConnection::open_sqlite(home.root() / "p.db");
  ASSERT_TRUE(opened.has_value());
  auto shared = std::make_shared<SharedConnection>(std::move(*opened));
  ASSERT_TRUE(store.publish_active(shared).has_value());
  auto active = store.active();
  ASSERT_TRUE(active.has_value());
  // The store hands out the very connection that was published, not a second one to the same file.
  EXPECT_EQ(active->get(), shared.get());

  // A handle taken before the slot empties stays usable; new callers are refused.
  ASSERT_TRUE(store.clear_active().has_value());
  EXPECT_FALSE(store.active().has_value());
  // The handle shares ownership, so emptying the slot does not close the connection under a caller
  // who is still using it.
  auto locked = (*active)->lock();
  ASSERT_TRUE(locked.has_value());
  EXPECT_TRUE((*locked)->exec("CREATE TABLE still_open (x)").has_value());
}

TEST(DatabaseConnectionTest, FirstStartCreatesTheRootAndItsBackup) {
  TempHome home;
  ProfileStore store;
  log::Capture capture;
  auto started = open_local_store(store, test::machine_clock());
  ASSERT_TRUE(started.has_value()) << started.error().display();

  EXPECT_TRUE(std::filesystem::exists(home.root_db()));
  EXPECT_TRUE(std::filesystem::exists(home.data_folder() / "zendaro.db.bak"));
  EXPECT_TRUE(capture.contains("[DB] Using root database at: " + home.root_db().string() + "\n"));
  EXPECT_TRUE(capture.contains("[DB] Refreshed backup at " + home.data_folder().string() + "/zendaro.db.bak"));

  auto root = store.root();
  ASSERT_TRUE(root.has_value());
  auto db = (*root)->lock();
  ASSERT_TRUE(db.has_value());
  // The recorded names must match the catalog in number and order, so a skipped or misplaced
  // migration fails the case.
  std::vector<std::string> expected;
  for (const auto& migration : migration_catalog()) expected.emplace_back(migration.name);
  EXPECT_EQ(test::rows_of(**db, "SELECT name FROM migrations ORDER BY id"), expected);
}

TEST(DatabaseConnectionTest, SecondOpenIntoOneStoreIsRefusedAndKeepsTheFirstConnection) {
  TempHome home;
  ProfileStore store;
  ASSERT_TRUE(open_local_store(store, test::machine_clock()).has_value());
  auto first = store.root();
  ASSERT_TRUE(first.has_value());

  auto again = open_local_store(store, test::machine_clock());
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().display(), "Internal error: Database already initialized");
  auto still = store.root();
  ASSERT_TRUE(still.has_value());
  // The refusal has to come without touching the slot; a swapped root connection would show here
  // as a different pointer.
  EXPECT_EQ(still->get(), first->get());
}

TEST(DatabaseConnectionTest, SecondStartAppliesNothing) {
  TempHome home;
  ProfileStore store;
  ASSERT_TRUE(open_local_store(store, test::machine_clock()).has_value());
  std::string before;
  {
    auto db = (*store.root())->lock();
    // The dump is taken in a block of its own, so the lock is released before the second start
    // opens the same files.
    before = test::dump(**db);
  }

  log::Capture capture;
  // A second store plays the next program start, because opening twice into the same one is
  // refused.
  ProfileStore next_run;
  ASSERT_TRUE(open_local_store(next_run, test::machine_clock()).has_value());
  auto db = (*next_run.root())->lock();
  EXPECT_EQ(test::dump(**db), before);
  EXPECT_EQ(capture.out().find("Running migration:"), std::string::npos) << capture.out();
  EXPECT_TRUE(capture.contains("Migration 001_create_user_profile already applied, skipping"));
}

TEST(DatabaseConnectionTest, LockHeldByATaskThatDiedIsPoisoned) {
  TempHome home;
  auto opened = DatabaseConnection::open_sqlite(home.root() / "p.db");
  ASSERT_TRUE(opened.has_value());
  auto shared = std::make_shared<SharedConnection>(std::move(*opened));
  // The exception is caught inside the thread, as one that leaves a thread's function ends the
  // process. By then the held lock has already been destroyed during unwinding.
  std::thread([&] {
    try {
      auto held = shared->lock();
      throw std::runtime_error("task died");
    } catch (const std::exception&) {
    }
  }).join();
  // The lock is free again, yet the connection is refused: what the failed task left half done is
  // not known, so later callers get an error.
  auto locked = shared->lock();
  ASSERT_FALSE(locked.has_value());
  EXPECT_EQ(locked.error().display(), "Internal error: poisoned lock: another task failed inside");
}

TEST(DatabaseConnectionTest, TruncatedRootFileFailsStartUpAndKeepsTheBackup) {
  TempHome home;
  ProfileStore store;
  {
    // The first run is closed at the end of this block, so its root file and backup are complete
    // when they are read and cut.
    ProfileStore first_run;
    ASSERT_TRUE(open_local_store(first_run, test::machine_clock()).has_value());
  }
  const auto backup = home.data_folder() / "zendaro.db.bak";
  const std::string previous = test::read_file(backup);
  // With a write-ahead log still there, SQLite could take missing pages from it and the truncation
  // might go unnoticed.
  ASSERT_FALSE(std::filesystem::exists(home.root_db().string() + "-wal"));
  // The first third keeps the file header, so the file still counts as a database and fails as
  // malformed, unlike the garbage file above.
  std::filesystem::resize_file(home.root_db(), std::filesystem::file_size(home.root_db()) / 3);

  log::Capture capture;
  auto started = open_local_store(store, test::machine_clock());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().display(), "Database error: database disk image is malformed");
  EXPECT_FALSE(capture.contains("[DB] Refreshed backup"));
  EXPECT_EQ(test::read_file(backup), previous);
}

TEST(DatabaseConnectionTest, EmptiedRootIsRefusedOnlyWhenAnEarlierInstallationShows) {
  // Empty is a file of zero bytes, NoTables a database without any table, and NoIdentity one that
  // holds only an unrelated table.
  enum class Root { Missing, Empty, NoTables, Legacy, NoIdentity, Current };
  enum class Backup { None, NoTables, Legacy, Current };
  // The root is refused when it has neither canonical_identity nor user_profile while something
  // beside it points to an earlier installation: a profiles folder, or a backup with one of these
  // tables. An empty root alone is an ordinary first start, and a root with either table is
  // accepted.
  struct Case {
    const char* name;
    Root root;
    Backup backup;
    bool profiles;
    bool refused;
  } cases[] = {
      {"first start", Root::Missing, Backup::None, false, false},
      {"empty root alone", Root::Empty, Backup::None, false, false},
      {"first start that ended before its migrations", Root::NoTables, Backup::NoTables, false, false},
      {"store from before the identity tables", Root::Legacy, Backup::Legacy, false, false},
      {"current store", Root::Current, Backup::Current, true, false},
      {"empty root, backup with the identity", Root::Empty, Backup::Current, false, true},
      {"empty root, backup from before the identity", Root::Empty, Backup::Legacy, false, true},
      {"missing root, profiles folder", Root::Missing, Backup::None, true, true},
      {"root without tables, profiles folder", Root::NoTables, Backup::NoTables, true, true},
      {"root without the identity, backup with it", Root::NoIdentity, Backup::Current, false, true},
      {"root without the identity, profiles folder", Root::NoIdentity, Backup::Legacy, true, true},
  };
  // An empty statement still leaves a file behind, since opening creates it. The connection closes
  // on return, before the folder is listed.
  const auto make_db = [](const std::filesystem::path& path, const std::string& sql) {
    auto db = test::open_file(path);
    if (!sql.empty()) test::exec_ok(db, sql);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::filesystem::create_directories(home.data_folder());
    const auto root = home.root_db();
    const std::filesystem::path backup = root.string() + ".bak";
    switch (c.root) {
      case Root::Missing: break;
      // Opening the stream creates the file, and with nothing written it stays at zero bytes.
      case Root::Empty: std::ofstream(root, std::ios::binary).flush(); break;
      case Root::NoTables: make_db(root, ""); break;
      case Root::Legacy: make_db(root, "CREATE TABLE user_profile (id TEXT PRIMARY KEY)"); break;
      case Root::NoIdentity: make_db(root, "CREATE TABLE something_else (x)"); break;
      case Root::Current: make_db(root, "CREATE TABLE canonical_identity (id INTEGER PRIMARY KEY)"); break;
    }
    switch (c.backup) {
      case Backup::None: break;
      case Backup::NoTables: make_db(backup, ""); break;
      case Backup::Legacy: make_db(backup, "CREATE TABLE user_profile (id TEXT PRIMARY KEY)"); break;
      case Backup::Current: make_db(backup, "CREATE TABLE canonical_identity (id INTEGER PRIMARY KEY)"); break;
    }
    if (c.profiles) std::filesystem::create_directories(home.data_folder() / "profiles" / "p1");
    // Records the name and content of each entry directly in the data folder. Folders count by
    // name only, so a change inside profiles would not be seen.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : std::filesystem::directory_iterator(home.data_folder()))
      before.emplace_back(entry.path().filename(), entry.is_regular_file() ? test::read_file(entry.path()) : "");

    const Status checked = refuse_replaced_root(root);
    EXPECT_EQ(!checked.has_value(), c.refused) << (checked ? "" : checked.error().display());

    // Looking changes nothing: no file is made, none is written.
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& entry : std::filesystem::directory_iterator(home.data_folder()))
      after.emplace_back(entry.path().filename(), entry.is_regular_file() ? test::read_file(entry.path()) : "");
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }

  TempHome home;
  // The folder holds no profile and there is no backup file, so this also shows that the bare
  // profiles folder is enough for a refusal.
  std::filesystem::create_directories(home.data_folder() / "profiles");
  std::ofstream(home.root_db(), std::ios::binary).flush();
  const Status refused = refuse_replaced_root(home.root_db());
  ASSERT_FALSE(refused.has_value());
  // The message names both the emptied root and the sign that gave the earlier installation away,
  // so the two paths are compared in full.
  EXPECT_EQ(refused.error().display(),
            "Internal error: Root database " + home.root_db().string() + " is empty while " +
                (home.data_folder() / "profiles").string() +
                " shows an earlier installation; nothing was changed and the backup " + home.root_db().string() +
                ".bak was kept");
}
