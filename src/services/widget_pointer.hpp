#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "util/clock.hpp"

namespace zendaro {

// Where the pointer is relative to the floating widget, as the widget reports it.
struct WidgetPointerState {
  std::mutex mutex;
  bool inside = false;
  std::optional<Clock::SteadyPoint> inside_changed_at;
  std::optional<Clock::SteadyPoint> last_pressed_at;
};

struct WidgetPointerSnapshot {
  // Over the widget, or left or entered it at most 300 ms ago.
  bool pointer_on_widget = false;
  std::optional<std::uint64_t> ms_since_widget_press;
};

// inside: the pointer is over the widget now; pressed: the widget was just pressed.
void widget_pointer_report(WidgetPointerState& state, bool inside, std::optional<bool> pressed,
                           Clock::SteadyPoint now);
WidgetPointerSnapshot widget_pointer_snapshot(WidgetPointerState& state, Clock::SteadyPoint now);

}  // namespace zendaro
