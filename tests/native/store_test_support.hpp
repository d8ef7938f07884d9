/*
 * Gives the store tests a throwaway home folder and short helpers for reading SQLite databases.
 * TempHome redirects the environment and has to outlive whatever uses its folder, since its
 * destructor restores the old variables and deletes the tree. The query helpers report an error as
 * a test failure and then return a fallback value, so the calling test goes on. dump builds on
 * rows_of to turn a database into one string that can be compared before and after a step.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/sqlite.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

namespace zendaro::test {

// Points HOME and the XDG folders at a fresh temporary folder for one test.
class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zendaro-store-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    root_ = ::mkdtemp(pattern.data());
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // An unset variable is kept as nullopt, apart from one set to an empty string, so the
      // destructor can restore either state.
      saved_.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    std::filesystem::create_directories(root_ / "home");
  }
  ~TempHome() {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i]) ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kVariables[i]);
    }
    // The error_code overloads keep a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    // A test may have made folders read-only; give them back before removing.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    // The iterator enters a folder only on the next increment, so the body can make that folder
    // readable first.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(root_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_folder() const { return root_ / "data" / "Zendaro"; }
  std::filesystem::path root_db() const { return data_folder() / "zendaro.db"; }

 private:
  // saved_ holds the old values in this order, and the destructor pairs the two by index.
  static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                               "XDG_RUNTIME_DIR"};
  std::filesystem::path root_;
  std::vector<std::optional<std::string>> saved_;
};

// The clock of a store opened as the desktop program opens it.
inline const Clock& machine_clock() {
  // A function-local static is built once, on first use, and the returned reference stays valid
  // until the program exits.
  static const SystemClock clock{};
  return clock;
}

inline db::SqliteConnection open_file(const std::filesystem::path& path, db::ClockVfsHandle vfs = nullptr) {
  auto connection = db::DatabaseConnection::open_sqlite(path, std::move(vfs));
  EXPECT_TRUE(connection.has_value()) << (connection ? "" : connection.error().display());
  return connection ? std::move(*connection) : db::SqliteConnection();
}

// ASSERT leaves only this helper, so the calling test continues after a failed statement.
inline void exec_ok(db::SqliteConnection& db, const std::string& sql) {
  auto done = db.exec(sql);
  ASSERT_TRUE(done.has_value()) << done.error().display() << "\n" << sql;
}

// A failed query and a missing value both give -1, so don't use this where -1 is a real result.
inline std::int64_t int_of(db::SqliteConnection& db, const std::string& sql) {
  auto value = db.query_int(sql);
  EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().display()) << "\n" << sql;
  return value && value->has_value() ? **value : -1;
}

inline std::optional<std::string> text_of(db::SqliteConnection& db, const std::string& sql) {
  auto value = db.query_text(sql);
  EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().display()) << "\n" << sql;
  return value ? *value : std::nullopt;
}

// Every row of a query, each row's columns joined by "|" (NULL as "NULL").
inline std::vector<std::string> rows_of(db::SqliteConnection& db, const std::string& sql) {
  std::vector<std::string> rows;
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << (stmt ? "" : stmt.error().display()) << "\n" << sql;
  if (!stmt) return rows;
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row.has_value()) << (row ? "" : row.error().display());
    // A failed step ends the loop like the last row does, and the rows read so far are returned.
    if (!row || !*row) break;
    std::string line;
    for (int i = 0; i < stmt->column_count(); ++i) {
      if (i > 0) line += "|";
      line += stmt->text(i).value_or("NULL");
    }
    rows.push_back(line);
  }
  return rows;
}

inline std::vector<std::string> column_names(db::SqliteConnection& db, const std::string& table) {
  return rows_of(db, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

// The whole schema and every row of every table, for "nothing changed" comparisons.
inline std::string dump(db::SqliteConnection& db) {
  std::string text;
  for (const auto& line : rows_of(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
    text += line + "\n";
  }
  // sqlite_sequence holds SQLite's AUTOINCREMENT counters and is left out of the row dump. Rows
  // are sorted by their first column to make two dumps comparable.
  for (const auto& table :
       rows_of(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY name")) {
    for (const auto& row : rows_of(db, "SELECT * FROM \"" + table + "\" ORDER BY 1")) text += table + ": " + row + "\n";
  }
  return text;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(ZENDARO_TEST_FIXTURES) / name;
}

inline mode_t mode_of(const std::filesystem::path& path) {
  // Zeroed first, so a path that stat cannot read gives mode 0. The mask drops the file type and
  // keeps the permission, setuid, setgid and sticky bits.
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

}  // namespace zendaro::test
