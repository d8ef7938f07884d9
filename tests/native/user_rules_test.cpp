#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "services/user_service.hpp"

using namespace zendaro;
namespace us = zendaro::user_service;

namespace {

// "" when the rule accepts, else the display text the web side would get.
std::string verdict(const Status& status) { return status ? "" : status.error().display(); }

std::string v(std::string_view message) { return "Validation error: " + std::string(message); }

}  // namespace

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
      {"name", us::validate_display_name, [] { std::string s; for (int i = 0; i < 100; ++i) s += "\xc3\xa9"; return s; }(), ""},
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

  struct Goal {
    double hours;
    bool ok;
  } goals[] = {{0.0, false}, {-1.0, false}, {0.01, true}, {24.0, true}, {24.001, false}, {std::nan(""), false}};
  for (const auto& g : goals)
    EXPECT_EQ(verdict(us::validate_daily_goal(g.hours)), g.ok ? "" : v(us::kDailyGoalRange)) << g.hours;

  struct Clamp {
    std::int32_t given, stored;
  } clamps[] = {{2, 5}, {5, 5}, {15, 15}, {240, 240}, {500, 240}, {-7, 5}};
  for (const auto& c : clamps) EXPECT_EQ(us::clamp_check_in_interval(c.given), c.stored) << c.given;
}
