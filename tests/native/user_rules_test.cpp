/*
 * Exercises the profile rules and merge_update on plain values, with no database: kNow stands in
 * for the clock and holder_of for the e-mail lookup. The validators run through tables whose rows
 * pair an input with an expected text, where an empty text means accepted. Merging then takes a
 * JSON request, applies the rules to the fields it carries and gives back either a new profile or
 * the first error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "services/user_service.hpp"

using namespace zendaro;
namespace us = zendaro::user_service;
using nlohmann::json;

namespace {

// "" when the rule accepts, else the display text the web side would get.
std::string verdict(const Status& status) { return status ? "" : status.error().display(); }

std::string v(std::string_view message) { return "Validation error: " + std::string(message); }

}  // namespace

// Emptiness is judged without the spaces but length with them: four spaces count as empty, while a
// space, 99 letters and a space make 101 characters and are too long. For time zones the shape
// decides, not a list of zones: Not/AZone passes, CET and utc fail, and a leading space is not
// trimmed off.
TEST(UserRulesTest, TextRules) {
  struct Case {
    const char* rule;
    std::function<Status(std::string_view)> check;
    std::string value;
    std::string expected;
  } cases[] = {
      {"name", us::validate_display_name, "Ada", ""},
      {"name", us::validate_display_name, "   Ada", ""},
      {"name", us::validate_display_name, std::string(100, 'n'), ""},
      {"name", us::validate_display_name, std::string(101, 'n'), v(us::kDisplayNameTooLong)},
      // 100 two-byte characters are 100 characters.
      {"name", us::validate_display_name,
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\xc3\xa9";
         return s;
       }(),
       ""},
      {"name", us::validate_display_name, " " + std::string(99, 'n') + " ", v(us::kDisplayNameTooLong)},
      {"name", us::validate_display_name, "    ", v(us::kDisplayNameEmpty)},
      {"name", us::validate_display_name, "", v(us::kDisplayNameEmpty)},
      {"email", us::validate_email, "ada@example.com", ""},
      {"email", us::validate_email, "a.b@c", ""},
      {"email", us::validate_email, "ada@example", v(us::kEmailInvalid)},
      {"email", us::validate_email, "ada.example.com", v(us::kEmailInvalid)},
      {"email", us::validate_email, " \t", v(us::kEmailEmpty)},
      {"timezone", us::validate_timezone, "UTC", ""},
      {"timezone", us::validate_timezone, "America/New_York", ""},
      {"timezone", us::validate_timezone, "Etc/GMT+2", ""},
      {"timezone", us::validate_timezone, "Not/AZone", ""},
      {"timezone", us::validate_timezone, " UTC", v(us::kTimezoneInvalid)},
      {"timezone", us::validate_timezone, "CET", v(us::kTimezoneInvalid)},
      {"timezone", us::validate_timezone, "utc", v(us::kTimezoneInvalid)},
      {"timezone", us::validate_timezone, "  ", v(us::kTimezoneEmpty)},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.check(c.value)), c.expected) << c.rule << " '" << c.value << "'";
}

TEST(UserRulesTest, NumberRules) {
  // Each rule is tried at both ends of its range, which are accepted, and one step outside: for
  // the break interval 1 and 240 pass, 0 and 241 fail.
  struct Case {
    const char* rule;
    std::function<Status(std::int32_t)> check;
    std::int32_t value;
    std::string expected;
  } cases[] = {
      {"idle", us::validate_idle_threshold, 1, ""},
      {"idle", us::validate_idle_threshold, 3600, ""},
      {"idle", us::validate_idle_threshold, 0, v(us::kIdleThresholdRange)},
      {"idle", us::validate_idle_threshold, 3601, v(us::kIdleThresholdRange)},
      {"break", us::validate_break_interval, 1, ""},
      {"break", us::validate_break_interval, 240, ""},
      {"break", us::validate_break_interval, 0, v(us::kBreakIntervalRange)},
      {"break", us::validate_break_interval, 241, v(us::kBreakIntervalRange)},
      {"retention", us::validate_data_retention, 1, ""},
      {"retention", us::validate_data_retention, 365, ""},
      {"retention", us::validate_data_retention, 0, v(us::kDataRetentionRange)},
      {"retention", us::validate_data_retention, -3, v(us::kDataRetentionRange)},
      {"retention", us::validate_data_retention, 366, v(us::kDataRetentionRange)},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.check(c.value)), c.expected) << c.rule << " " << c.value;

  // Zero is outside the range and 24 inside. NaN needs its own row because < and > are false for
  // it, so a rule written as hours <= 0 || hours > 24 would accept it.
  struct Goal {
    double hours;
    bool ok;
  } goals[] = {{0.0, false}, {-1.0, false}, {0.01, true}, {24.0, true}, {24.001, false}, {std::nan(""), false}};
  for (const auto& g : goals)
    EXPECT_EQ(verdict(us::validate_daily_goal(g.hours)), g.ok ? "" : v(us::kDailyGoalRange)) << g.hours;

  // A check-in interval out of range is moved to the nearest end and gives no error: 2 becomes 5
  // and 500 becomes 240.
  struct Clamp {
    std::int32_t given, stored;
  } clamps[] = {{2, 5}, {5, 5}, {15, 15}, {240, 240}, {500, 240}, {-7, 5}};
  for (const auto& c : clamps) EXPECT_EQ(us::clamp_check_in_interval(c.given), c.stored) << c.given;
}

namespace {

// The half second shows that a stamp keeps its milliseconds: it must come out as .500 further
// down.
const time::Timestamp kNow = time::parse_rfc3339("2024-06-01T08:00:00.5Z").value();

UserProfile stored_profile() {
  UserProfile p = UserProfile::new_profile("Ada", "ada@example.com", "UTC", time::now());
  // A value has to be set here, so that a null in a request would show if it cleared the field.
  p.default_template_id = "pomodoro";
  return p;
}

// Another row ("other-id") holds taken@example.com; the stored profile holds its own e-mail.
std::optional<std::string> holder_of(const UserProfile& self, const std::string& email) {
  if (email == "taken@example.com") return std::string("other-id");
  // The profile's own address is reported as held too, so merge_update must compare the holder's
  // id with the stored one before it refuses.
  if (self.email && email == *self.email) return self.id;
  return std::nullopt;
}

Result<UserProfile> merge(const UserProfile& stored, const json& request) {
  return us::merge_update(stored, read_update_user_request(request), kNow,
                          [&](const std::string& email) { return holder_of(stored, email); });
}

}  // namespace

// Rows with two faults settle the order of the checks: with a blank name and the zone CET the
// name's error must come back, and with goal 30 and idle 0 the goal's.
TEST(UserRulesTest, MergeChecksInFieldOrderBeforeChangingAnything) {
  const UserProfile stored = stored_profile();
  struct Case {
    const char* name;
    json request;
    std::string error;
  } cases[] = {
      {"name checked before timezone", {{"timezone", "CET"}, {"display_name", " "}}, v(us::kDisplayNameEmpty)},
      {"own e-mail accepted", {{"email", "ada@example.com"}}, ""},
      {"free e-mail accepted", {{"email", "new@example.com"}}, ""},
      {"other row's e-mail refused", {{"email", "taken@example.com"}}, v("Email taken@example.com already exists")},
      {"e-mail format before the lookup", {{"email", "taken"}}, v(us::kEmailInvalid)},
      {"timezone", {{"timezone", "EST"}}, v(us::kTimezoneInvalid)},
      {"goal zero", {{"daily_goal_hours", 0}}, v(us::kDailyGoalRange)},
      {"idle 0", {{"idle_threshold_minutes", 0}}, v(us::kIdleThresholdRange)},
      {"idle 3601", {{"idle_threshold_minutes", 3601}}, v(us::kIdleThresholdRange)},
      {"idle 3600", {{"idle_threshold_minutes", 3600}}, ""},
      {"break 241", {{"break_interval_minutes", 241}}, v(us::kBreakIntervalRange)},
      {"retention 366", {{"data_retention_days", 366}}, v(us::kDataRetentionRange)},
      {"goal before idle", {{"idle_threshold_minutes", 0}, {"daily_goal_hours", 30}}, v(us::kDailyGoalRange)},
  };
  for (const auto& c : cases) {
    const auto merged = merge(stored, c.request);
    EXPECT_EQ(merged ? "" : merged.error().display(), c.error) << c.name;
  }
}

TEST(UserRulesTest, MergeKeepsWhatIsNotGivenAndStampsTheCheckInChoice) {
  const UserProfile stored = stored_profile();
  EXPECT_EQ(merge(stored, json::object()).value(), stored);
  // Null counts as not given: neither the template nor the e-mail is cleared.
  EXPECT_EQ(merge(stored, json{{"default_template_id", nullptr}, {"email", nullptr}}).value(), stored);

  const UserProfile renamed = merge(stored, json{{"display_name", "  Ada L."}, {"auth_user_id", "acct-1"}}).value();
  EXPECT_EQ(renamed.display_name, "  Ada L.");
  // The account link is not taken from an update request, while the name above is stored with its
  // leading spaces.
  EXPECT_EQ(renamed.auth_user_id, std::nullopt);

  // Sending either check-in field stamps the choice, even when the value does not change, as in
  // the first row, where the stored flag is already false. The field not sent keeps its stored
  // value, 15 or false, and 2 and 500 are clamped to 5 and 240 rather than refused.
  struct Case {
    json request;
    std::int32_t interval;
    bool enabled;
  } cases[] = {
      {{{"project_check_in_enabled", false}}, 15, false},
      {{{"project_check_in_enabled", true}}, 15, true},
      {{{"project_check_in_interval_minutes", 2}}, 5, false},
      {{{"project_check_in_interval_minutes", 500}}, 240, false},
      {{{"project_check_in_interval_minutes", 30}}, 30, false},
  };
  for (const auto& c : cases) {
    const UserProfile merged = merge(stored, c.request).value();
    EXPECT_EQ(merged.project_check_in_interval_minutes, c.interval) << c.request;
    EXPECT_EQ(merged.project_check_in_enabled, c.enabled) << c.request;
    EXPECT_EQ(merged.project_check_in_choice_at, "2024-06-01T08:00:00.500+00:00") << c.request;
  }
  EXPECT_EQ(merge(stored, json{{"theme", "dark"}}).value().project_check_in_choice_at, std::nullopt);
}
