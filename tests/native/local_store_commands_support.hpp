#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/client_commands.hpp"
#include "commands/project_commands.hpp"
#include "commands/workbook_notes_commands.hpp"
#include "command_calls_support.hpp"
#include "lib/app_context.hpp"
#include "profile_store_support.hpp"
#include "registry/registry.hpp"
#include "util/clock.hpp"
#include "util/time.hpp"

namespace zendaro::test {

// The project, client and note commands against one migrated profile database whose owner has
// an identity row, so the change-capture triggers queue events as they do in the app.
class LocalStoreCommands {
 public:
  LocalStoreCommands() : clock(time::now()), app(main_thread, clock, 2, 2), owner(store.add_profile("Ada").id) {
    EXPECT_TRUE(app.profiles().publish_active(store.handle()));
    app.profiles().cache_identity({owner, "device-1", std::nullopt});
    exec(fmt::format("INSERT OR IGNORE INTO canonical_identity (profile_id, device_id, is_active, created_at, "
                     "updated_at) VALUES ('{}', 'device-1', 0, 'c', 'u')",
                     owner));
    EXPECT_TRUE(register_project_commands(app.registry()));
    EXPECT_TRUE(register_client_commands(app.registry()));
    EXPECT_TRUE(register_workbook_notes_commands(app.registry()));
  }

  // Each command runs a millisecond after the one before, as a person's commands do: the rows
  // take the app clock, which stands still here otherwise.
  Outcome call(std::string_view name, const nlohmann::json& args) {
    tick();
    return test_support::call(app, name, args);
  }
  nlohmann::json value_of(std::string_view name, const nlohmann::json& args) {
    tick();
    return nlohmann::json(test_support::value_of(app, name, args));
  }
  // The answer with its keys in the order the command wrote them.
  nlohmann::ordered_json ordered_of(std::string_view name, const nlohmann::json& args) {
    tick();
    return test_support::value_of(app, name, args);
  }
  std::string error_of(std::string_view name, const nlohmann::json& args) {
    tick();
    return test_support::error_of(app, name, args);
  }
  void tick() { clock.advance(std::chrono::milliseconds(1)); }

  void exec(const std::string& sql) {
    store.with([&](db::SqliteConnection& c) { exec_ok(c, sql); });
  }
  std::vector<std::string> rows(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) { return rows_of(c, sql); });
  }
  std::string row(const std::string& sql) {
    const auto found = rows(sql);
    return found.empty() ? "none" : found.front();
  }
  std::int64_t count(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) { return int_of(c, sql); });
  }
  std::string everything() {
    return store.with([](db::SqliteConnection& c) { return dump(c); });
  }

  // Back to an empty store between the cases of a table (one migrated store serves them all).
  void clear() {
    exec("DELETE FROM workbook_notes; DELETE FROM app_entries; DELETE FROM autostart_rules; DELETE FROM time_entries; "
         "DELETE FROM projects; DELETE FROM clients; DELETE FROM sync_outbox; DELETE FROM sync_tombstones");
  }

  // Rows written as another module or the cloud pull would leave them.
  void project(const std::string& id, const std::string& method = "none", const std::string& rate = "NULL",
               const std::string& status = "active", const std::string& created = "2025-01-01T00:00:00Z") {
    exec(fmt::format("INSERT INTO projects (id, user_id, name, description, billing_method, rate, status, created_at, "
                     "updated_at) VALUES ('{0}', '{1}', 'Project {0}', 'old', '{2}', {3}, '{4}', '{5}', 'u0')",
                     id, owner, method, rate, status, created));
    exec(fmt::format("INSERT INTO project_entries (id, project_id, created_at, updated_at) "
                     "VALUES ('t-{0}', '{0}', 'c0', 'u0')",
                     id));
  }
  void entry(const std::string& id, const std::string& project_id, const std::string& duration,
             const std::string& start = "2025-01-01T10:00:00Z", bool open = false) {
    exec(fmt::format("INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, status, "
                     "duration, productive_time, created_at, updated_at) "
                     "VALUES ('{}', '{}', '{}', '{}', {}, {}, '{}', {}, {}, 'c0', 'entry-stamp')",
                     id, owner, project_id, start, open ? "NULL" : "'2025-01-01T11:00:00Z'", open ? 1 : 0,
                     open ? "RUNNING" : "FINALIZED", duration, duration));
  }
  void client(const std::string& id, const std::string& name = "Acme", const std::string& created = "c0") {
    exec(fmt::format("INSERT INTO clients (id, user_id, name, created_at, updated_at) VALUES ('{}', '{}', '{}', '{}', "
                     "'u0')",
                     id, owner, name, created));
  }

  test::ProfileDb store;
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app;
  std::string owner;
};

}  // namespace zendaro::test
