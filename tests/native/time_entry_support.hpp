/*
 * Sets up a fixture that runs the registered time-entry and checkpoint commands and looks at what
 * they leave in the database. The constructor publishes the store as the active profile and caches
 * the owner's identity before it registers the commands. A test then sends JSON through the call
 * helpers and reads the outcome back with plain SQL on the same store. Rows can also be inserted
 * directly, which gives a test states that it did not reach through a command.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "commands/time_entry_commands.hpp"
#include "commands/tracking_checkpoint_commands.hpp"
#include "command_calls_support.hpp"
#include "lib/app_context.hpp"
#include "profile_store_support.hpp"
#include "registry/registry.hpp"
#include "util/clock.hpp"
#include "util/time.hpp"

namespace zendaro::test {

// The text must be a valid timestamp, because the parse result is dereferenced without a check.
inline time::Timestamp instant(std::string_view text) { return *time::parse_rfc3339(text); }

// The time-entry and checkpoint commands against one migrated profile database whose owner is
// the profile made here; a second profile stands for another owner on the same store.
class EntryCommandsTest : public ::testing::Test {
 protected:
  EntryCommandsTest()
      : clock(instant("2025-03-01T12:00:00Z")),
        app(main_thread, clock, 2, 2),
        owner(store.add_profile("Ada")),
        other(store.add_profile("Bo")) {
    EXPECT_TRUE(app.profiles().publish_active(store.handle()));
    app.profiles().cache_identity({owner.id, "device", std::nullopt});
    EXPECT_TRUE(register_time_entry_commands(app.registry()));
    EXPECT_TRUE(register_tracking_checkpoint_commands(app.registry()));
  }

  Outcome call(std::string_view name, const nlohmann::json& args) { return test_support::call(app, name, args); }
  nlohmann::ordered_json value_of(std::string_view name, const nlohmann::json& args) {
    return test_support::value_of(app, name, args);
  }
  std::string error_of(std::string_view name, const nlohmann::json& args) {
    return test_support::error_of(app, name, args);
  }

  nlohmann::ordered_json start(nlohmann::json args = nlohmann::json::object()) {
    return value_of("create_time_entry_local", args);
  }
  std::string start_id(nlohmann::json args = nlohmann::json::object()) {
    return start(std::move(args))["id"].get<std::string>();
  }
  // A checkpoint that succeeds answers with JSON null, so any other value fails the test here.
  void checkpoint(nlohmann::json args) { EXPECT_EQ(value_of("checkpoint_tracking_local", args), nullptr); }

  void exec(const std::string& sql) {
    store.with([&](db::SqliteConnection& c) { exec_ok(c, sql); });
  }
  std::int64_t integer(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) { return int_of(c, sql); });
  }
  std::optional<std::string> text(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) { return text_of(c, sql); });
  }
  double real(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) {
      auto stmt = c.prepare(sql);
      EXPECT_TRUE(stmt.has_value());
      // A statement that yields no row fails the test and prints its SQL. A failed prepare gives
      // -1.0 in place of a column value.
      EXPECT_TRUE(stmt && stmt->step().value_or(false)) << sql;
      return stmt ? stmt->real(0) : -1.0;
    });
  }
  std::vector<std::string> rows(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) { return rows_of(c, sql); });
  }
  std::string everything() {
    return store.with([&](db::SqliteConnection& c) { return dump(c); });
  }
  std::string column_of(const std::string& id, const std::string& column) {
    // SQL quote() turns a NULL column into the text NULL, which keeps it apart from the fallback
    // for an absent row. Text values come back inside single quotes.
    return text("SELECT quote(" + column + ") FROM time_entries WHERE id = '" + id + "'").value_or("<no row>");
  }

  // A project row written straight to the table, as the project commands would leave it.
  void add_project(const std::string& id, const std::string& billing, std::optional<double> rate,
                   const std::string& project_owner = "") {
    const std::string holder = project_owner.empty() ? owner.id : project_owner;
    // The rate is written as an SQL literal: 50 becomes 50.000000, and no rate becomes NULL.
    exec("INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) VALUES ('" + id +
         "', '" + holder + "', 'P " + id + "', '" + billing + "', " + (rate ? std::to_string(*rate) : "NULL") +
         ", '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
    // The totals row starts without any seconds or revenue named, so those columns take the
    // table's defaults.
    exec("INSERT INTO project_entries (id, project_id, created_at, updated_at) VALUES ('totals-" + id + "', '" + id +
         "', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
  }

  // An entry row written straight to the table with the given extra columns and values.
  void add_entry(const std::string& id, const std::string& columns, const std::string& values,
                 const std::string& entry_owner = "") {
    const std::string holder = entry_owner.empty() ? owner.id : entry_owner;
    // Columns and values are matching comma-separated SQL lists, and text values must arrive
    // already quoted: "start_time" goes with "'2025-03-01T10:00:00Z'".
    exec("INSERT INTO time_entries (id, user_id, created_at, updated_at" + (columns.empty() ? "" : ", " + columns) +
         ") VALUES ('" + id + "', '" + holder + "', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z'" +
         (values.empty() ? "" : ", " + values) + ")");
  }

  // Members are built in this order whatever the initializer list says: app takes main_thread and
  // clock, and both profiles are added to store, so those three must be declared first.
  ProfileDb store;
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app;
  UserProfile owner;
  UserProfile other;
};

}  // namespace zendaro::test
