#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_calls_support.hpp"
#include "commands/client_commands.hpp"
#include "commands/project_commands.hpp"
#include "commands/time_entry_commands.hpp"
#include "commands/tracking_checkpoint_commands.hpp"
#include "commands/workbook_notes_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/fake/app_icon_lookup.hpp"
#include "profile_store_support.hpp"
#include "registry/registry.hpp"
#include "util/clock.hpp"
#include "util/time.hpp"

namespace zendaro::test {

inline time::Timestamp instant(std::string_view text) { return *time::parse_rfc3339(text); }

using RegisterFamily = Status (*)(Registry&);

// How a case's profile store starts.
struct StoreSetup {
  // The families whose commands the case calls, registered in this order.
  std::vector<RegisterFamily> families;
  // Where the app clock starts; it stands still unless `tick` or the case moves it.
  time::Timestamp start = time::now();
  // Each command runs a millisecond after the one before, as a person's commands do.
  bool tick = true;
  // The owner's identity row, so the change-capture triggers queue events as they do in the app.
  bool identity_row = true;
  std::string device = "device-1";
  // A second profile on the same store, standing for another owner.
  bool other_profile = false;
};

// The project, client and note families, which most store cases call beside their own.
inline std::vector<RegisterFamily> record_families(std::initializer_list<RegisterFamily> more = {}) {
  std::vector<RegisterFamily> families{register_project_commands, register_client_commands,
                                       register_workbook_notes_commands};
  families.insert(families.end(), more);
  return families;
}

// The time-entry and checkpoint cases: a clock held at a known instant, a second owner, and no
// identity row (nothing queued for sync).
inline StoreSetup entry_setup() {
  return {.families = {register_time_entry_commands, register_tracking_checkpoint_commands},
          .start = instant("2025-03-01T12:00:00Z"),
          .tick = false,
          .identity_row = false,
          .device = "device",
          .other_profile = true};
}

// The one fixture of command tests on a profile store: the families' commands against one migrated
// profile database whose owner is the profile made here, called through the registry as the main
// window calls them, with a fake icon lookup for the app entry commands.
class StoreCommands {
 public:
  explicit StoreCommands(StoreSetup setup)
      : clock(setup.start), store(&clock), app(main_thread, clock, 2, 2), owner(store.add_profile("Ada").id),
        tick_(setup.tick) {
    if (setup.other_profile) other = store.add_profile("Bo").id;
    EXPECT_TRUE(app.profiles().publish_active(store.handle()));
    app.profiles().cache_identity({owner, setup.device, std::nullopt});
    if (setup.identity_row) {
      exec(fmt::format("INSERT OR IGNORE INTO canonical_identity (profile_id, device_id, is_active, created_at, "
                       "updated_at) VALUES ('{}', '{}', 0, 'c', 'u')",
                       owner, setup.device));
    }
    app.manage<platform::AppIconLookup>(lookup);
    for (RegisterFamily family : setup.families) EXPECT_TRUE(family(app.registry()));
  }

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
  std::int64_t integer(const std::string& sql) { return count(sql); }
  std::optional<std::string> text(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) { return text_of(c, sql); });
  }
  double real(const std::string& sql) {
    return store.with([&](db::SqliteConnection& c) {
      auto stmt = c.prepare(sql);
      EXPECT_TRUE(stmt.has_value());
      EXPECT_TRUE(stmt && stmt->step().value_or(false)) << sql;
      return stmt ? stmt->real(0) : -1.0;
    });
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
  // A project row straight to the table, as the project commands would leave it.
  void add_project(const std::string& id, const std::string& billing, std::optional<double> rate,
                   const std::string& project_owner = "") {
    const std::string holder = project_owner.empty() ? owner : project_owner;
    exec("INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) VALUES ('" + id +
         "', '" + holder + "', 'P " + id + "', '" + billing + "', " + (rate ? std::to_string(*rate) : "NULL") +
         ", '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
    exec("INSERT INTO project_entries (id, project_id, created_at, updated_at) VALUES ('totals-" + id + "', '" + id +
         "', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
  }
  // An entry row straight to the table with the given extra columns and values.
  void add_entry(const std::string& id, const std::string& columns, const std::string& values,
                 const std::string& entry_owner = "") {
    const std::string holder = entry_owner.empty() ? owner : entry_owner;
    exec("INSERT INTO time_entries (id, user_id, created_at, updated_at" + (columns.empty() ? "" : ", " + columns) +
         ") VALUES ('" + id + "', '" + holder + "', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z'" +
         (values.empty() ? "" : ", " + values) + ")");
  }
  // A time entry as the tracking store leaves it, optionally with a focus template.
  void time_entry(const std::string& id, const std::optional<std::string>& project,
                  const std::optional<std::string>& template_id = std::nullopt,
                  const std::string& start = "2025-03-10T09:00:00.000Z", std::int64_t productive = 0) {
    exec(fmt::format("INSERT INTO time_entries (id, user_id, project_id, template_id, start_time, end_time, is_active, "
                     "status, duration, productive_time, created_at, updated_at) VALUES ('{}', '{}', {}, {}, '{}', "
                     "'2025-03-10T10:00:00.000Z', 0, 'FINALIZED', {}, {}, 'c0', 'u0')",
                     id, owner, quoted(project), quoted(template_id), start, productive, productive));
  }
  static std::string quoted(const std::optional<std::string>& text) {
    return text ? "'" + *text + "'" : "NULL";
  }
  std::string column_of(const std::string& id, const std::string& column) {
    return text("SELECT quote(" + column + ") FROM time_entries WHERE id = '" + id + "'").value_or("<no row>");
  }

  // Commands as the session clock sends them.
  nlohmann::ordered_json start(nlohmann::json args = nlohmann::json::object()) {
    return ordered_of("create_time_entry_local", args);
  }
  std::string start_id(nlohmann::json args = nlohmann::json::object()) {
    return start(std::move(args))["id"].get<std::string>();
  }
  void checkpoint(nlohmann::json args) { EXPECT_EQ(ordered_of("checkpoint_tracking_local", args), nullptr); }
  void segment(const std::string& entry, const std::optional<std::string>& project, const std::string& app_name,
               const std::optional<std::string>& title, const std::string& start, std::int64_t productive,
               nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json args = {{"userId", nullptr},
                           {"timeEntryId", entry},
                           {"projectId", project ? nlohmann::json(*project) : nlohmann::json(nullptr)},
                           {"appName", app_name},
                           {"windowTitle", title ? nlohmann::json(*title) : nlohmann::json(nullptr)},
                           {"startTime", start},
                           {"duration", productive},
                           {"productiveTime", productive},
                           {"idleTime", 0},
                           {"breakTime", 0}};
    args.update(extra);
    auto answer = call("insert_app_entry_local", args);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->is_null());
  }

  void tick() {
    if (tick_) clock.advance(std::chrono::milliseconds(1));
  }

  // The clock first: the store's connection reads it until the store is gone.
  ManualClock clock;
  ProfileDb store;
  ManualExecutor main_thread;
  AppContext app;
  std::string owner;
  std::string other;
  std::shared_ptr<platform::FakeAppIconLookup> lookup = std::make_shared<platform::FakeAppIconLookup>();

 private:
  bool tick_;
};

// Pins the process's time zone for one test and puts the earlier one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) saved_ = before;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace zendaro::test
