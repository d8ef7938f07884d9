#include "services/user_service.hpp"

#include <algorithm>

namespace zendaro::user_service {

namespace {

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

// Characters, not bytes: a name in any script gets the same 100.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

Status invalid(std::string_view message) { return fail(Error::validation(std::string(message))); }

}  // namespace

Status validate_display_name(std::string_view name) {
  if (is_blank(name)) return invalid(kDisplayNameEmpty);
  if (char_count(name) > 100) return invalid(kDisplayNameTooLong);
  return {};
}

Status validate_email(std::string_view email) {
  if (is_blank(email)) return invalid(kEmailEmpty);
  if (email.find('@') == std::string_view::npos || email.find('.') == std::string_view::npos)
    return invalid(kEmailInvalid);
  return {};
}

Status validate_timezone(std::string_view timezone) {
  if (is_blank(timezone)) return invalid(kTimezoneEmpty);
  if (timezone != "UTC" && timezone.find('/') == std::string_view::npos) return invalid(kTimezoneInvalid);
  return {};
}

Status validate_daily_goal(double hours) {
  // Written so that NaN fails too.
  if (!(hours > 0 && hours <= 24)) return invalid(kDailyGoalRange);
  return {};
}

Status validate_idle_threshold(std::int32_t seconds) {
  if (seconds < 1 || seconds > 3600) return invalid(kIdleThresholdRange);
  return {};
}

Status validate_break_interval(std::int32_t minutes) {
  if (minutes < 1 || minutes > 240) return invalid(kBreakIntervalRange);
  return {};
}

Status validate_data_retention(std::int32_t days) {
  if (days < 1 || days > 365) return invalid(kDataRetentionRange);
  return {};
}

std::int32_t clamp_check_in_interval(std::int32_t minutes) { return std::clamp(minutes, 5, 240); }

}  // namespace zendaro::user_service
