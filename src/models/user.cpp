#include "models/user.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <type_traits>

#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro {

using nlohmann::json;
using nlohmann::ordered_json;

DaySchedule DaySchedule::weekday() { return DaySchedule{true, "09:00", "17:00"}; }

WorkSchedule WorkSchedule::default_week() { return WorkSchedule{}; }

UserProfile UserProfile::new_profile(std::string display_name, std::optional<std::string> email, std::string timezone,
                                     time::Timestamp now) {
  UserProfile profile;
  profile.id = ids::new_uuid_v4();
  profile.display_name = std::move(display_name);
  profile.email = std::move(email);
  profile.timezone = std::move(timezone);
  profile.created_at = time::format_offset(now);
  profile.updated_at = profile.created_at;
  return profile;
}

const std::array<ProfileField, 75> kUserProfileFields = {{
    {"id", &UserProfile::id},
    {"auth_user_id", &UserProfile::auth_user_id},
    {"display_name", &UserProfile::display_name},
    {"email", &UserProfile::email},
    {"avatar_url", &UserProfile::avatar_url},
    {"onboarding_completed", &UserProfile::onboarding_completed},
    {"onboarding_step", &UserProfile::onboarding_step},
    {"work_schedule", &UserProfile::work_schedule},
    {"timezone", &UserProfile::timezone},
    {"daily_goal_hours", &UserProfile::daily_goal_hours},
    {"notifications_enabled", &UserProfile::notifications_enabled},
    {"idle_reminder_enabled", &UserProfile::idle_reminder_enabled},
    {"idle_threshold_minutes", &UserProfile::idle_threshold_minutes},
    {"break_reminder_enabled", &UserProfile::break_reminder_enabled},
    {"break_interval_minutes", &UserProfile::break_interval_minutes},
    {"break_over_notification_enabled", &UserProfile::break_over_notification_enabled},
    {"screen_monitoring_allowed", &UserProfile::screen_monitoring_allowed},
    {"app_tracking_allowed", &UserProfile::app_tracking_allowed},
    {"data_retention_days", &UserProfile::data_retention_days},
    {"language", &UserProfile::language},
    {"first_day_of_week", &UserProfile::first_day_of_week},
    {"date_format", &UserProfile::date_format},
    {"time_format", &UserProfile::time_format},
    {"theme", &UserProfile::theme},
    {"accent_color", &UserProfile::accent_color},
    {"weekly_goal_hours", &UserProfile::weekly_goal_hours},
    {"monthly_goal_hours", &UserProfile::monthly_goal_hours},
    {"auto_pause_on_idle", &UserProfile::auto_pause_on_idle},
    {"prompt_discard_idle", &UserProfile::prompt_discard_idle},
    {"resume_after_idle", &UserProfile::resume_after_idle},
    {"blur_window_titles", &UserProfile::blur_window_titles},
    {"track_breaks", &UserProfile::track_breaks},
    {"prompt_break_notes", &UserProfile::prompt_break_notes},
    {"two_factor_enabled", &UserProfile::two_factor_enabled},
    {"auto_start_next_session", &UserProfile::auto_start_next_session},
    {"focus_notifications_enabled", &UserProfile::focus_notifications_enabled},
    {"project_check_in_enabled", &UserProfile::project_check_in_enabled},
    {"widget_coach_enabled", &UserProfile::widget_coach_enabled},
    {"schedule_reminder_enabled", &UserProfile::schedule_reminder_enabled},
    {"goal_pacing_alert_enabled", &UserProfile::goal_pacing_alert_enabled},
    {"project_check_in_interval_minutes", &UserProfile::project_check_in_interval_minutes},
    {"project_check_in_choice_at", &UserProfile::project_check_in_choice_at},
    {"play_sounds", &UserProfile::play_sounds},
    {"dnd_enabled", &UserProfile::dnd_enabled},
    {"dnd_start", &UserProfile::dnd_start},
    {"dnd_end", &UserProfile::dnd_end},
    {"goal_completion_notification_enabled", &UserProfile::goal_completion_notification_enabled},
    {"goal_milestone_notifications_enabled", &UserProfile::goal_milestone_notifications_enabled},
    {"daily_summary_enabled", &UserProfile::daily_summary_enabled},
    {"weekly_report_enabled", &UserProfile::weekly_report_enabled},
    {"bill_idle_time", &UserProfile::bill_idle_time},
    {"show_app_icons", &UserProfile::show_app_icons},
    {"anonymous_usage", &UserProfile::anonymous_usage},
    {"crash_reporting", &UserProfile::crash_reporting},
    {"background_sync", &UserProfile::background_sync},
    {"insights_enabled", &UserProfile::insights_enabled},
    {"insights_allow_window_titles", &UserProfile::insights_allow_window_titles},
    {"tracking_interval_seconds", &UserProfile::tracking_interval_seconds},
    {"default_template_id", &UserProfile::default_template_id},
    {"focus_duration_minutes", &UserProfile::focus_duration_minutes},
    {"default_hourly_rate", &UserProfile::default_hourly_rate},
    {"currency", &UserProfile::currency},
    {"rounding_rule", &UserProfile::rounding_rule},
    {"launch_on_startup", &UserProfile::launch_on_startup},
    {"start_tracking_on_launch", &UserProfile::start_tracking_on_launch},
    {"show_in_menu_bar", &UserProfile::show_in_menu_bar},
    {"minimize_to_tray", &UserProfile::minimize_to_tray},
    {"break_threshold_minutes", &UserProfile::break_threshold_minutes},
    {"candle_global_combined_offset", &UserProfile::candle_global_combined_offset},
    {"candle_global_wick_offset", &UserProfile::candle_global_wick_offset},
    {"candle_global_flame_offset", &UserProfile::candle_global_flame_offset},
    {"created_at", &UserProfile::created_at},
    {"updated_at", &UserProfile::updated_at},
    {"synced", &UserProfile::synced},
    {"sync_version", &UserProfile::sync_version},
}};

const std::array<UpdateField, 67> kUpdateUserRequestFields = {{
    {"auth_user_id", &UpdateUserRequest::auth_user_id},
    {"display_name", &UpdateUserRequest::display_name},
    {"email", &UpdateUserRequest::email},
    {"avatar_url", &UpdateUserRequest::avatar_url},
    {"work_schedule", &UpdateUserRequest::work_schedule},
    {"timezone", &UpdateUserRequest::timezone},
    {"daily_goal_hours", &UpdateUserRequest::daily_goal_hours},
    {"notifications_enabled", &UpdateUserRequest::notifications_enabled},
    {"idle_reminder_enabled", &UpdateUserRequest::idle_reminder_enabled},
    {"idle_threshold_minutes", &UpdateUserRequest::idle_threshold_minutes},
    {"break_reminder_enabled", &UpdateUserRequest::break_reminder_enabled},
    {"break_interval_minutes", &UpdateUserRequest::break_interval_minutes},
    {"break_over_notification_enabled", &UpdateUserRequest::break_over_notification_enabled},
    {"screen_monitoring_allowed", &UpdateUserRequest::screen_monitoring_allowed},
    {"app_tracking_allowed", &UpdateUserRequest::app_tracking_allowed},
    {"data_retention_days", &UpdateUserRequest::data_retention_days},
    {"language", &UpdateUserRequest::language},
    {"first_day_of_week", &UpdateUserRequest::first_day_of_week},
    {"date_format", &UpdateUserRequest::date_format},
    {"time_format", &UpdateUserRequest::time_format},
    {"theme", &UpdateUserRequest::theme},
    {"accent_color", &UpdateUserRequest::accent_color},
    {"weekly_goal_hours", &UpdateUserRequest::weekly_goal_hours},
    {"monthly_goal_hours", &UpdateUserRequest::monthly_goal_hours},
    {"auto_pause_on_idle", &UpdateUserRequest::auto_pause_on_idle},
    {"prompt_discard_idle", &UpdateUserRequest::prompt_discard_idle},
    {"resume_after_idle", &UpdateUserRequest::resume_after_idle},
    {"blur_window_titles", &UpdateUserRequest::blur_window_titles},
    {"track_breaks", &UpdateUserRequest::track_breaks},
    {"prompt_break_notes", &UpdateUserRequest::prompt_break_notes},
    {"two_factor_enabled", &UpdateUserRequest::two_factor_enabled},
    {"auto_start_next_session", &UpdateUserRequest::auto_start_next_session},
    {"focus_notifications_enabled", &UpdateUserRequest::focus_notifications_enabled},
    {"project_check_in_enabled", &UpdateUserRequest::project_check_in_enabled},
    {"widget_coach_enabled", &UpdateUserRequest::widget_coach_enabled},
    {"schedule_reminder_enabled", &UpdateUserRequest::schedule_reminder_enabled},
    {"goal_pacing_alert_enabled", &UpdateUserRequest::goal_pacing_alert_enabled},
    {"project_check_in_interval_minutes", &UpdateUserRequest::project_check_in_interval_minutes},
    {"play_sounds", &UpdateUserRequest::play_sounds},
    {"dnd_enabled", &UpdateUserRequest::dnd_enabled},
    {"dnd_start", &UpdateUserRequest::dnd_start},
    {"dnd_end", &UpdateUserRequest::dnd_end},
    {"goal_completion_notification_enabled", &UpdateUserRequest::goal_completion_notification_enabled},
    {"goal_milestone_notifications_enabled", &UpdateUserRequest::goal_milestone_notifications_enabled},
    {"daily_summary_enabled", &UpdateUserRequest::daily_summary_enabled},
    {"weekly_report_enabled", &UpdateUserRequest::weekly_report_enabled},
    {"bill_idle_time", &UpdateUserRequest::bill_idle_time},
    {"show_app_icons", &UpdateUserRequest::show_app_icons},
    {"anonymous_usage", &UpdateUserRequest::anonymous_usage},
    {"crash_reporting", &UpdateUserRequest::crash_reporting},
    {"background_sync", &UpdateUserRequest::background_sync},
    {"insights_enabled", &UpdateUserRequest::insights_enabled},
    {"insights_allow_window_titles", &UpdateUserRequest::insights_allow_window_titles},
    {"tracking_interval_seconds", &UpdateUserRequest::tracking_interval_seconds},
    {"default_template_id", &UpdateUserRequest::default_template_id},
    {"focus_duration_minutes", &UpdateUserRequest::focus_duration_minutes},
    {"default_hourly_rate", &UpdateUserRequest::default_hourly_rate},
    {"currency", &UpdateUserRequest::currency},
    {"rounding_rule", &UpdateUserRequest::rounding_rule},
    {"launch_on_startup", &UpdateUserRequest::launch_on_startup},
    {"start_tracking_on_launch", &UpdateUserRequest::start_tracking_on_launch},
    {"show_in_menu_bar", &UpdateUserRequest::show_in_menu_bar},
    {"minimize_to_tray", &UpdateUserRequest::minimize_to_tray},
    {"break_threshold_minutes", &UpdateUserRequest::break_threshold_minutes},
    {"candle_global_combined_offset", &UpdateUserRequest::candle_global_combined_offset},
    {"candle_global_wick_offset", &UpdateUserRequest::candle_global_wick_offset},
    {"candle_global_flame_offset", &UpdateUserRequest::candle_global_flame_offset},
}};

const ProfileField* find_profile_field(std::string_view name) {
  for (const auto& field : kUserProfileFields)
    if (field.name == name) return &field;
  return nullptr;
}

void apply_given_fields(const UpdateUserRequest& request, UserProfile& profile) {
  for (const auto& field : kUpdateUserRequestFields) {
    if (field.name == "auth_user_id") continue;
    const ProfileField* target = find_profile_field(field.name);
    if (!target) continue;
    std::visit(
        [&](auto from, auto to) {
          const auto& given = request.*from;
          if (!given) return;
          using Given = typename std::decay_t<decltype(given)>::value_type;
          using Stored = std::decay_t<decltype(profile.*to)>;
          if constexpr (std::is_same_v<Stored, Given>) {
            profile.*to = *given;
          } else if constexpr (std::is_same_v<Stored, std::optional<Given>>) {
            profile.*to = *given;
          }
        },
        field.member, target->member);
  }
}

// ---- reading requests -------------------------------------------------------------------

namespace {

std::string found_text(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", value.dump());
    case json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case json::value_t::string:
      return fmt::format("string {}", value.dump(-1, ' ', false, json::error_handler_t::replace));
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

[[noreturn]] void invalid_type(const json& value, std::string_view expected) {
  throw RecordReadError(fmt::format("invalid type: {}, expected {}", found_text(value), expected));
}

std::string read_text(const json& value) {
  if (!value.is_string()) invalid_type(value, "a string");
  return value.get<std::string>();
}

bool read_bool(const json& value) {
  if (!value.is_boolean()) invalid_type(value, "a boolean");
  return value.get<bool>();
}

// Only a JSON integer is an int: 30.0 and 3e1 are refused although their value is whole.
std::int32_t read_int(const json& value) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  bool in_range = false;
  if (value.is_number_unsigned()) {
    in_range = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    in_range = v >= lo && v <= hi;
  } else {
    invalid_type(value, "i32");
  }
  if (!in_range) throw RecordReadError(fmt::format("invalid value: integer `{}`, expected i32", value.dump()));
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

double read_real(const json& value) {
  if (!value.is_number()) invalid_type(value, "f64");
  return value.get<double>();
}

// One field of a record as the struct reader sees it: a key, whether it must be there, and
// what to do with a present, non-null value (a required field also gets nulls, to refuse them).
struct FieldRead {
  std::string_view name;
  bool required;
  std::function<void(const json&)> read;
};

// An object by key or an array by position, with the length and missing-field texts.
void read_struct(const json& value, std::string_view struct_name, const std::vector<FieldRead>& fields) {
  const std::string expected = fmt::format("struct {}", struct_name);
  if (value.is_object()) {
    for (const auto& field : fields) {
      const auto it = value.find(field.name);
      if (it == value.end()) continue;
      if (it->is_null() && !field.required) continue;
      field.read(*it);
    }
    for (const auto& field : fields)
      if (field.required && !value.contains(field.name))
        throw RecordReadError(fmt::format("missing field `{}`", field.name));
    return;
  }
  if (value.is_array()) {
    const size_t count = std::min(value.size(), fields.size());
    for (size_t i = 0; i < count; ++i) {
      const json& element = value[i];
      if (element.is_null() && !fields[i].required) continue;
      fields[i].read(element);
    }
    if (value.size() < fields.size())
      throw RecordReadError(
          fmt::format("invalid length {}, expected {} with {} elements", value.size(), expected, fields.size()));
    if (value.size() > fields.size())
      throw RecordReadError(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    return;
  }
  invalid_type(value, expected);
}

}  // namespace

DaySchedule read_day_schedule(const json& value) {
  DaySchedule day;
  read_struct(value, "DaySchedule",
              {
                  {"enabled", true, [&](const json& v) { day.enabled = read_bool(v); }},
                  {"start", false, [&](const json& v) { day.start = read_text(v); }},
                  {"end", false, [&](const json& v) { day.end = read_text(v); }},
              });
  return day;
}

WorkSchedule read_work_schedule(const json& value) {
  WorkSchedule week;
  auto day = [](DaySchedule& target) { return [&target](const json& v) { target = read_day_schedule(v); }; };
  read_struct(value, "WorkSchedule",
              {
                  {"monday", true, day(week.monday)},
                  {"tuesday", true, day(week.tuesday)},
                  {"wednesday", true, day(week.wednesday)},
                  {"thursday", true, day(week.thursday)},
                  {"friday", true, day(week.friday)},
                  {"saturday", true, day(week.saturday)},
                  {"sunday", true, day(week.sunday)},
              });
  return week;
}

CreateUserRequest read_create_user_request(const json& value) {
  CreateUserRequest request;
  read_struct(value, "CreateUserRequest",
              {
                  {"display_name", true, [&](const json& v) { request.display_name = read_text(v); }},
                  {"email", false, [&](const json& v) { request.email = read_text(v); }},
                  {"timezone", true, [&](const json& v) { request.timezone = read_text(v); }},
                  {"daily_goal_hours", false, [&](const json& v) { request.daily_goal_hours = read_real(v); }},
              });
  return request;
}

UpdateUserRequest read_update_user_request(const json& value) {
  UpdateUserRequest request;
  std::vector<FieldRead> fields;
  fields.reserve(kUpdateUserRequestFields.size());
  for (const auto& field : kUpdateUserRequestFields) {
    std::function<void(const json&)> read = std::visit(
        [&request](auto member) -> std::function<void(const json&)> {
          using Value = typename std::decay_t<decltype(request.*member)>::value_type;
          return [&request, member](const json& v) {
            if constexpr (std::is_same_v<Value, std::string>) request.*member = read_text(v);
            else if constexpr (std::is_same_v<Value, bool>) request.*member = read_bool(v);
            else if constexpr (std::is_same_v<Value, std::int32_t>) request.*member = read_int(v);
            else if constexpr (std::is_same_v<Value, double>) request.*member = read_real(v);
            else request.*member = read_work_schedule(v);
          };
        },
        field.member);
    fields.push_back({field.name, false, std::move(read)});
  }
  read_struct(value, "UpdateUserRequest", fields);
  return request;
}

void from_json(const json& value, CreateUserRequest& request) { request = read_create_user_request(value); }
void from_json(const json& value, UpdateUserRequest& request) { request = read_update_user_request(value); }

// ---- writing ----------------------------------------------------------------------------

namespace {

template <class Json>
Json day_value(const DaySchedule& day) {
  Json out = Json::object();
  out["enabled"] = day.enabled;
  out["start"] = day.start ? Json(*day.start) : Json(nullptr);
  out["end"] = day.end ? Json(*day.end) : Json(nullptr);
  return out;
}

template <class Json>
Json week_value(const WorkSchedule& week) {
  Json out = Json::object();
  out["monday"] = day_value<Json>(week.monday);
  out["tuesday"] = day_value<Json>(week.tuesday);
  out["wednesday"] = day_value<Json>(week.wednesday);
  out["thursday"] = day_value<Json>(week.thursday);
  out["friday"] = day_value<Json>(week.friday);
  out["saturday"] = day_value<Json>(week.saturday);
  out["sunday"] = day_value<Json>(week.sunday);
  return out;
}

template <class Json>
Json profile_value(const UserProfile& profile) {
  Json out = Json::object();
  for (const auto& field : kUserProfileFields) {
    std::visit(
        [&](auto member) {
          const auto& value = profile.*member;
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
            out[std::string(field.name)] = value ? Json(*value) : Json(nullptr);
          } else if constexpr (std::is_same_v<Value, WorkSchedule>) {
            out[std::string(field.name)] = week_value<Json>(value);
          } else {
            out[std::string(field.name)] = value;
          }
        },
        field.member);
  }
  return out;
}

// Strict: a text that is not UTF-8 is an error, not silently replaced in a stored column.
Result<std::string> dump_strict(const ordered_json& value) {
  try {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return fail(Error::from_json(e));
  }
}

}  // namespace

ordered_json work_schedule_json(const WorkSchedule& schedule) { return week_value<ordered_json>(schedule); }
ordered_json profile_json(const UserProfile& profile) { return profile_value<ordered_json>(profile); }

Result<std::string> work_schedule_text(const WorkSchedule& schedule) {
  return dump_strict(work_schedule_json(schedule));
}
Result<std::string> profile_text(const UserProfile& profile) { return dump_strict(profile_json(profile)); }

Result<std::string> profiles_text(const std::vector<UserProfile>& profiles) {
  ordered_json list = ordered_json::array();
  for (const auto& profile : profiles) list.push_back(profile_json(profile));
  return dump_strict(list);
}

WorkSchedule parse_stored_work_schedule(std::string_view text) {
  if (text::is_blank(text)) return WorkSchedule::default_week();
  // The parsed value collapses repeated keys, so they are caught while parsing.
  std::vector<std::set<std::string>> open_objects;
  bool repeated_key = false;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) repeated_key = true;
        break;
      default: break;
    }
    return true;
  };
  try {
    const json value = json::parse(text, watch);
    if (repeated_key) return WorkSchedule::default_week();
    return read_work_schedule(value);
  } catch (const std::exception&) {
    return WorkSchedule::default_week();
  }
}

// ---- reading rows -----------------------------------------------------------------------

namespace {

class RowReader {
 public:
  explicit RowReader(const RowCells& row) : row_(row) {}

  Result<const SqlCell*> column(std::string_view name, std::size_t& index) const {
    for (index = 0; index < row_.names.size(); ++index)
      if (row_.names[index] == name) return &row_.values[index];
    return fail(Error::database(fmt::format("Invalid column name: {}", name)));
  }

  Result<std::optional<std::string>> text(std::string_view name, bool optional) const {
    std::size_t index;
    auto cell = column(name, index);
    if (!cell) return fail(cell.error());
    if (std::holds_alternative<std::monostate>(**cell) && optional) return std::optional<std::string>{};
    const auto* value = std::get_if<std::string_view>(*cell);
    if (!value) return fail(type_error(**cell, index, name));
    if (!text::is_valid_utf8(*value))
      return fail(Error::database(fmt::format("Invalid UTF-8 text at index: {}, name: {}", index, name)));
    return std::optional<std::string>(std::string(*value));
  }

  Result<std::int64_t> integer(std::string_view name) const {
    std::size_t index;
    auto cell = column(name, index);
    if (!cell) return fail(cell.error());
    const auto* value = std::get_if<std::int64_t>(*cell);
    if (!value) return fail(type_error(**cell, index, name));
    return *value;
  }

  Result<double> real(std::string_view name) const {
    std::size_t index;
    auto cell = column(name, index);
    if (!cell) return fail(cell.error());
    if (const auto* value = std::get_if<double>(*cell)) return *value;
    if (const auto* value = std::get_if<std::int64_t>(*cell)) return static_cast<double>(*value);
    return fail(type_error(**cell, index, name));
  }

 private:
  static Error type_error(const SqlCell& cell, std::size_t index, std::string_view name) {
    return Error::database(
        fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(cell), index, name));
  }

  const RowCells& row_;
};

}  // namespace

Result<UserProfile> map_user_row(const RowCells& row) {
  const RowReader reader(row);
  UserProfile profile;
  auto schedule = reader.text("work_schedule", false);
  if (!schedule) return fail(schedule.error());
  profile.work_schedule = parse_stored_work_schedule(**schedule);

  for (const auto& field : kUserProfileFields) {
    Status read = std::visit(
        [&](auto member) -> Status {
          auto& target = profile.*member;
          using Value = std::decay_t<decltype(target)>;
          if constexpr (std::is_same_v<Value, WorkSchedule>) {
            return {};
          } else if constexpr (std::is_same_v<Value, std::string> ||
                               std::is_same_v<Value, std::optional<std::string>>) {
            auto value = reader.text(field.name, std::is_same_v<Value, std::optional<std::string>>);
            if (!value) return fail(value.error());
            if constexpr (std::is_same_v<Value, std::string>) target = std::move(**value);
            else target = std::move(*value);
            return {};
          } else if constexpr (std::is_same_v<Value, bool>) {
            auto value = reader.integer(field.name);
            if (!value) return fail(value.error());
            target = *value != 0;
            return {};
          } else if constexpr (std::is_same_v<Value, std::int32_t>) {
            auto value = reader.integer(field.name);
            if (!value) return fail(value.error());
            if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
              return fail(Error::database(fmt::format("Integer {} out of range for column {}", *value, field.name)));
            target = static_cast<std::int32_t>(*value);
            return {};
          } else {
            auto value = reader.real(field.name);
            if (!value) return fail(value.error());
            target = *value;
            return {};
          }
        },
        field.member);
    if (!read) return fail(read.error());
  }
  return profile;
}

void to_json(ordered_json& out, const UserProfile& profile) { out = profile_value<ordered_json>(profile); }
void to_json(ordered_json& out, const WorkSchedule& schedule) { out = week_value<ordered_json>(schedule); }

}  // namespace zendaro
