/*
 * Turns three control ops into settings on the fake input sampler. Each op checks all its
 * arguments before its single call to the sampler, so a refused request changes nothing. Results
 * have two layers: an outer nullopt lets the host try the next family of ops, while an inner error
 * is the refusal text for an op handled here.
 */
#include "app/testhost/activity_control.hpp"

#include "platform/fake/input_sampler.hpp"

#include <cstdint>

namespace zendaro::testhost {

namespace {
using nlohmann::json;
using Answer = ControlResult;

// A missing or null key takes its default; any other type is the caller's mistake.
std::optional<bool> flag(const json& args, const char* key, bool fallback) {
  if (!args.contains(key) || args[key].is_null()) return fallback;
  if (!args[key].is_boolean()) return std::nullopt;
  return args[key].get<bool>();
}

std::optional<std::uint64_t> milliseconds(const json& args, const char* key) {
  if (!args.contains(key) || args[key].is_null()) return 0;
  const json& value = args[key];
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A non-negative number may be stored as signed when the JSON was built in code. -1 is refused
  // here, and 5.0 is a float, so it fails both checks.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

Answer input_set(const json& args, platform::FakeInputSampler& sampler) {
  const json given = args.is_null() ? json::object() : args;
  if (!given.is_object()) return std::unexpected(std::string(kInputSetArgsText));
  const auto idle = milliseconds(given, "idleMs");
  const auto hold = flag(given, "hold", false);
  const auto available = flag(given, "available", true);
  // Tests whether each optional has a value, not the value itself: a hold of false passes, a hold
  // of "no" is refused.
  if (!idle || !hold || !available) return std::unexpected(std::string(kInputSetArgsText));
  return json{{"at", sampler.set_input(*idle, *hold, *available)}};
}

Answer frontmost_set(const json& args, platform::FakeInputSampler& sampler) {
  // A missing key is an error, while an explicit null below clears the front window, so empty args
  // cannot clear it by accident.
  if (!args.is_object() || !args.contains("window")) return std::unexpected(std::string(kFrontmostSetArgsText));
  const json& window = args["window"];
  if (window.is_null()) {
    sampler.set_frontmost(std::nullopt);
    return json(nullptr);
  }
  // The order of the checks matters: reading a missing key from a const json is undefined, so
  // contains() comes before each lookup. A title may be left out but not null; exe_path may be
  // either.
  const bool valid = window.is_object() && window.contains("app_name") && window["app_name"].is_string() &&
                     !window["app_name"].get<std::string>().empty() &&
                     (!window.contains("window_title") || window["window_title"].is_string()) &&
                     (!window.contains("exe_path") || window["exe_path"].is_null() || window["exe_path"].is_string());
  if (!valid) return std::unexpected(std::string(kFrontmostSetArgsText));
  platform::ActiveAppWindow front;
  front.app_name = window["app_name"].get<std::string>();
  if (window.contains("window_title")) front.window_title = window["window_title"].get<std::string>();
  if (window.contains("exe_path") && window["exe_path"].is_string()) front.exe_path = window["exe_path"].get<std::string>();
  sampler.set_frontmost(std::move(front));
  return json(nullptr);
}

Answer anchor_set(const json& args, platform::FakeInputSampler& sampler) {
  if (!args.is_object() || !args.contains("point")) return std::unexpected(std::string(kAnchorSetArgsText));
  const json& point = args["point"];
  if (point.is_null()) {
    sampler.set_anchor(std::nullopt);
    return json(nullptr);
  }
  // Reads 64 bits first so that the range is checked before narrowing: 2147483648 is refused
  // instead of wrapping to a negative coordinate.
  auto coordinate = [](const json& value) -> std::optional<std::int32_t> {
    if (!value.is_number_integer()) return std::nullopt;
    const auto n = value.get<std::int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(n);
  };
  // Must come before the two index reads below, which need both elements to exist.
  if (!point.is_array() || point.size() != 2) return std::unexpected(std::string(kAnchorSetArgsText));
  const auto x = coordinate(point[0]);
  const auto y = coordinate(point[1]);
  if (!x || !y) return std::unexpected(std::string(kAnchorSetArgsText));
  sampler.set_anchor(platform::ScreenPoint{*x, *y});
  return json(nullptr);
}
}  // namespace

ControlAnswer handle_activity_control(std::string_view op, const nlohmann::json& args,
                                      platform::FakeInputSampler& sampler) {
  if (op == "input.set") return input_set(args, sampler);
  if (op == "frontmost.set") return frontmost_set(args, sampler);
  if (op == "anchor.set") return anchor_set(args, sampler);
  return std::nullopt;
}

}  // namespace zendaro::testhost
