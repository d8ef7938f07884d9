/*
 * Moves the manual clock forward by a JSON number of milliseconds, or answers why it cannot.
 */
#include "app/testhost/clock_control.hpp"

#include <chrono>
#include <cstdint>

#include "util/clock.hpp"
#include "util/json_fields.hpp"

namespace zendaro::testhost {

ControlAnswer handle_clock_control(std::string_view op, const nlohmann::json& args, ManualClock& clock) {
  using Answer = ControlResult;
  if (op != "clock.advance") return std::nullopt;
  const auto ms = json_fields::number_field(args, "ms");
  // Written as a negated >= so that NaN, which fails every comparison, is refused too.
  if (!ms || !(*ms >= 0)) return Answer(std::unexpected(std::string(kClockAdvanceNeedsMs)));
  // The milliseconds become one nanosecond duration: anything longer is refused before the cast.
  constexpr auto kMaxMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::Duration::max()).count();
  if (*ms > static_cast<double>(kMaxMs)) return Answer(std::unexpected(std::string(kClockAdvanceTooFar)));
  // The cast drops fractions, so 1.5 advances by 1 ms. A step that fits by itself can still be too
  // far from the current time, which advance reports.
  if (!clock.advance(std::chrono::milliseconds(static_cast<std::int64_t>(*ms)))) return Answer(std::unexpected(std::string(kClockAdvanceTooFar)));
  return Answer(nlohmann::json(nullptr));
}

}  // namespace zendaro::testhost
