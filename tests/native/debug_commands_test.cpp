/*
 * Runs the debug commands against a store that holds one project and checks the error text each
 * call returns. The store's contents, its raw file bytes and SQLite's change counter are recorded
 * once, before the first call. After each case all three are compared with that one baseline, so a
 * write by any command shows up even if a later command were to hide it from the contents.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/debug_commands.hpp"
#include "registry/args.hpp"
#include "store_commands_support.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// The profile store's files as they lie on disk (the database and, in WAL mode, its log).
std::string file_bytes(const std::filesystem::path& path) {
  // A file that can't be opened yields a marker instead of an empty string, so a missing log and a
  // log of zero length compare as different.
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<absent>");
}

class DebugStore : public test::StoreCommands {
 public:
  DebugStore() : StoreCommands({.families = test::record_families({register_debug_commands})}) {}

  std::string files() {
    const auto db = store.home().root() / "data.db";
    return file_bytes(db) + "|" + file_bytes(db.string() + "-wal");
  }
  // SQLite's counter grows with each inserted, updated or deleted row and does not go back. A row
  // added and removed again would leave the contents equal but not this number.
  int total_changes() {
    return store.with([](db::SqliteConnection& c) { return sqlite3_total_changes(c.raw()); });
  }
};

}  // namespace

TEST(DebugCommandsTest, AnswerTheFixedTextOnceTheArgumentsParseAndTouchNothing) {
  const std::string fixed(kDebugCommandsDisabledText);
  // `refused`: the argument the registry refuses before the body runs; empty: the fixed text.
  struct Case {
    const char* command;
    json args;
    std::string refused;
  } cases[] = {
      {"list_tables", json::object(), ""},
      {"list_tables", {{"table", "projects"}, {"limit", 5}}, ""},
      {"get_table_rows", json::object(), "table"},
      {"get_table_rows", {{"table", 7}}, "table"},
      {"get_table_rows", {{"table", "projects"}, {"limit", "100"}}, "limit"},
      {"get_table_rows", {{"table", "projects"}}, ""},
      {"get_table_rows", {{"table", "projects'; DROP TABLE projects; --"}, {"limit", 100}}, ""},
      {"seed_mock_data_local", {{"days", 14}}, ""},
      {"seed_mock_data_local", {{"days", nullptr}}, ""},
      {"seed_mock_data_local", json::object(), ""},
      {"seed_mock_data_local", {{"days", "14"}}, "days"},
      {"clear_mock_data_local", json::object(), ""},
  };
  DebugStore s;
  // Without a row in place, a command that clears data would have nothing to remove and could pass
  // unnoticed.
  s.project("kept");
  const std::string contents = s.everything();
  const std::string files = s.files();
  const int changes = s.total_changes();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    const std::string error = s.error_of(c.command, c.args);
    if (c.refused.empty()) {
      EXPECT_EQ(error, fixed);
    } else {
      // Only the start is compared here, since the reason after the colon differs by argument and
      // type. One full message is checked after the loop.
      const std::string prefix = "invalid args `" + c.refused + "` for command `" + c.command + "`: ";
      EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    }
    EXPECT_EQ(s.total_changes(), changes);
    EXPECT_EQ(s.files(), files);
    EXPECT_EQ(s.everything(), contents);
  }
  EXPECT_EQ(s.error_of("get_table_rows", json::object()),
            invalid_args_text("table", "get_table_rows", missing_key_text("get_table_rows", "table")));
  // The loop compares with the constant itself and would follow an edit to it; the length makes
  // such an edit fail here.
  EXPECT_EQ(fixed.size(), 46u);
}
