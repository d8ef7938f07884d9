#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/global_shortcut.hpp"
#include "platform/tray.hpp"
#include "services/tray_layout.hpp"
#include "util/clock.hpp"

namespace zendaro {

class EventBus;

// The one shortcut the app registers, and how the web side names it.
inline constexpr std::string_view kShortcutAccelerator = "<Control><Alt><Shift>L";
inline constexpr std::string_view kShortcutLabel = "Ctrl+Alt+Shift+L";
inline constexpr std::uint64_t kShortcutDebounceMs = 600;

inline constexpr std::string_view kShortcutStatusEvent = "quick-actions:shortcut-status";
inline constexpr std::string_view kRequestToggleEvent = "tracking:request-toggle";
inline constexpr std::string_view kRequestProjectSwitchEvent = "tracking:request-project-switch";
inline constexpr std::string_view kOpenDashboardEvent = "tray:open-dashboard";
inline constexpr std::string_view kShowWidgetEvent = "tray:show-widget";
// The window whose tracking engine answers tray and shortcut requests.
inline constexpr std::string_view kTrackingWindowLabel = "main";

void from_json(const nlohmann::json& json, TrayProjectItem& item);
void from_json(const nlohmann::json& json, TrayQuickActionsModel& model);

struct GlobalShortcutStatus {
  bool wanted = false;
  bool registered = false;
  std::string accelerator_label{kShortcutLabel};
  std::optional<std::string> error;
  bool operator==(const GlobalShortcutStatus&) const = default;
};
void to_json(nlohmann::ordered_json& json, const GlobalShortcutStatus& status);

// The menu items the quick actions show, hide and relabel, by their fixed ids.
struct TrayHandles {
  platform::TrayMenu* menu = nullptr;
};

// Shared by the tray, the shortcut and their commands. Each part has its own lock so a slot
// click never waits for a menu update of the shortcut's status.
struct QuickActionsState {
  explicit QuickActionsState(Clock::SteadyPoint created) : epoch(created) {}

  const Clock::SteadyPoint epoch;
  // 0: never fired; otherwise milliseconds since epoch plus 1 of the last accepted press.
  std::atomic<std::uint64_t> last_shortcut_ms{0};

  std::mutex shortcut_mutex;
  GlobalShortcutStatus shortcut;

  std::mutex layout_mutex;
  TrayLayout layout;

  std::mutex slot_mutex;
  std::vector<std::string> slot_project_ids;

  std::atomic<bool> tray_ready{false};

  // Write-once: the first install wins.
  bool install_handles(TrayHandles handles);
  std::optional<TrayHandles> handles() const;

 private:
  mutable std::mutex handles_mutex_;
  std::optional<TrayHandles> handles_;
};

// What the tray needs of the shell beyond events: the main window and the way out.
struct TrayShellActions {
  std::function<void()> restore_main_window;
  std::function<void()> request_quit;
};

GlobalShortcutStatus shortcut_status(QuickActionsState& state);
// Registers or drops the shortcut as asked on the shortcut port, then tells every window the
// outcome. Without a port (nullptr), registration fails with a text.
GlobalShortcutStatus apply_global_shortcut(EventBus& events, platform::GlobalShortcut* shortcut,
                                           QuickActionsState& state, bool enabled);
// The status to show; a shortcut that is wanted but not registered is tried again first.
GlobalShortcutStatus refresh_global_shortcut_status(EventBus& events, platform::GlobalShortcut* shortcut,
                                                    QuickActionsState& state);
// The shortcut port's callback; may run on any thread.
void handle_global_shortcut(EventBus& events, const Clock& clock, QuickActionsState& state,
                            std::string_view accelerator, platform::ShortcutState press);

platform::PortStatus apply_tray_model(QuickActionsState& state, const TrayQuickActionsModel& model);
void install_tray_handles(QuickActionsState& state, TrayHandles handles);
// The quick-action part of the menu handler: the toggle and the project slots.
void handle_tray_menu_action(EventBus& events, QuickActionsState& state, std::string_view item_id);
// Every menu item of the tray.
void handle_tray_menu_event(EventBus& events, QuickActionsState& state, const TrayShellActions& shell,
                            std::string_view item_id);
void handle_tray_icon_event(const TrayShellActions& shell, platform::MouseButton button, platform::ButtonState state);

// Builds the tray once at setup and installs its handles; an error is fatal to start-up. The
// menu's clicks reach events and state for as long as the tray lives.
platform::PortStatus build_tray(EventBus& events, std::shared_ptr<QuickActionsState> state, platform::Tray& tray,
                                TrayShellActions shell);
// Hooks the shortcut port's presses to handle_global_shortcut.
void connect_global_shortcut(EventBus& events, const Clock& clock, std::shared_ptr<QuickActionsState> state,
                             platform::GlobalShortcut& shortcut);

}  // namespace zendaro
