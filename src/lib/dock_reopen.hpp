#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro {

class AppContext;

// What a click on the application's icon does with the hidden main window. Linux has no dock,
// so no platform event calls handle_dock_reopen; the rule stays ready for one.
enum class DockReopenAction { LeaveAlone, Restore, WaitForWidgetPress };

std::string_view dock_reopen_action_name(DockReopenAction action);

struct DockReopenInput {
  bool visible = false;
  bool minimized = false;
  bool pointer_on_widget = false;
  std::optional<std::uint64_t> ms_since_widget_press;
};

DockReopenAction decide_dock_reopen(const DockReopenInput& input);
// The second look, 350 ms after WaitForWidgetPress: never waits again.
DockReopenAction decide_dock_reopen_after_wait(bool hidden, bool minimized,
                                               std::optional<std::uint64_t> ms_since_widget_press);

std::string dock_reopen_log_line(const DockReopenInput& input, DockReopenAction action);
std::string dock_reopen_after_wait_log_line(std::optional<std::uint64_t> ms_since_widget_press,
                                            DockReopenAction action);

// Looks at the main window and the widget, logs the decision and acts on it.
void handle_dock_reopen(AppContext& app);

}  // namespace zendaro
