/*
 * Records the widget's pointer reports and answers whether the pointer is, or just was, on it.
 * Reports and snapshots share one state under its mutex, and callers supply the time.
 */
#include "services/widget_pointer.hpp"

#include <chrono>

namespace zendaro {

namespace {
constexpr auto kRecentCrossing = std::chrono::milliseconds(300);

std::uint64_t whole_ms_since(Clock::SteadyPoint then, Clock::SteadyPoint now) {
  // A point not yet reached counts as zero, since a negative difference would become huge when
  // cast to unsigned.
  if (now <= then) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count());
}
}  // namespace

void widget_pointer_report(WidgetPointerState& state, bool inside, std::optional<bool> pressed,
                           Clock::SteadyPoint now) {
  std::lock_guard lock(state.mutex);
  // Only a real change moves the time; repeated equal reports do not extend the recent window.
  if (inside != state.inside) {
    state.inside = inside;
    state.inside_changed_at = now;
  }
  if (pressed.value_or(false)) {
    // A press proves the pointer is over the widget whatever the last crossing said.
    state.inside = true;
    state.last_pressed_at = now;
  }
}

WidgetPointerSnapshot widget_pointer_snapshot(WidgetPointerState& state, Clock::SteadyPoint now) {
  bool inside;
  std::optional<Clock::SteadyPoint> changed, pressed;
  {
    std::lock_guard lock(state.mutex);
    inside = state.inside;
    changed = state.inside_changed_at;
    pressed = state.last_pressed_at;
  }
  WidgetPointerSnapshot snapshot;
  // After leaving, the answer stays true for 300 ms: true at 200 ms, false at 400.
  snapshot.pointer_on_widget = inside || (changed && now - *changed <= kRecentCrossing);
  if (pressed) snapshot.ms_since_widget_press = whole_ms_since(*pressed, now);
  return snapshot;
}

}  // namespace zendaro
