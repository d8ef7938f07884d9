#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro {
class ManualClock;
}

namespace zendaro::testhost {

inline constexpr std::string_view kClockAdvanceNeedsMs = "clock.advance needs args.ms, a number of milliseconds";
inline constexpr std::string_view kClockAdvanceTooFar =
    "clock.advance would move the clock past the latest instant it can hold";

// The test host's control op that moves its manual clock:
//   "clock.advance" {ms} -> null, or an error when ms is missing, negative or more than the clock holds
// Returns nullopt for any other op.
ControlAnswer handle_clock_control(std::string_view op, const nlohmann::json& args, ManualClock& clock);

}  // namespace zendaro::testhost
