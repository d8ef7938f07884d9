/*
 * Seeds time entries and saves app segments for tests that run the app entry commands on a
 * migrated profile. Time entries go in by direct SQL, while segments pass through the registered
 * command. The icon lookup is shared with the app, so a test can change or read it after setup. A
 * separate guard switches the process time zone and restores it when it leaves scope.
 */
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "commands/app_entries_commands.hpp"
#include "local_store_commands_support.hpp"
#include "platform/fake/app_icon_lookup.hpp"

namespace zendaro::test {

// The app entry commands on one migrated profile with a fake icon lookup.
class AppEntriesCommands : public LocalStoreCommands {
 public:
  AppEntriesCommands() {
    EXPECT_TRUE(register_app_entries_commands(app.registry()));
    app.manage<platform::AppIconLookup>(lookup);
  }

  // A time entry as the tracking store leaves it, optionally with a focus template.
  void time_entry(const std::string& id, const std::optional<std::string>& project,
                  const std::optional<std::string>& template_id = std::nullopt,
                  const std::string& start = "2025-03-10T09:00:00.000Z", std::int64_t productive = 0) {
    // Values are pasted into the SQL as they stand, so ids and times must hold no single quote.
    // The productive time also fills duration, while the end time is fixed, so duration does not
    // follow from the start.
    exec(fmt::format("INSERT INTO time_entries (id, user_id, project_id, template_id, start_time, end_time, is_active, "
                     "status, duration, productive_time, created_at, updated_at) VALUES ('{}', '{}', {}, {}, '{}', "
                     "'2025-03-10T10:00:00.000Z', 0, 'FINALIZED', {}, {}, 'c0', 'u0')",
                     id, owner, quoted(project), quoted(template_id), start, productive, productive));
  }

  static std::string quoted(const std::optional<std::string>& text) {
    return text ? "'" + *text + "'" : "NULL";
  }

  // A segment through the command, as the session clock saves it.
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
    // Keys in extra replace the defaults of the same name, so an extra idleTime of 5 overrides the
    // zero above.
    args.update(extra);
    auto answer = call("insert_app_entry_local", args);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->is_null());
  }

  std::shared_ptr<platform::FakeAppIconLookup> lookup = std::make_shared<platform::FakeAppIconLookup>();
};

// Pins the process's time zone for one test and puts the earlier one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The value is copied, since setenv may invalidate the pointer that getenv returned.
    if (const char* before = std::getenv("TZ")) saved_ = before;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    // An unset TZ means the system's zone and an empty one means UTC, so a variable that was
    // absent is removed rather than set empty.
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace zendaro::test
