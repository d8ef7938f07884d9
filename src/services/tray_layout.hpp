#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.hpp"

namespace zendaro {

inline constexpr std::size_t kMaxTraySlots = 5;

// Item ids of the tray menu. The fixed entries never change; the rest are the dynamic block
// that follows the model the main window pushes.
inline constexpr std::string_view kTrayIconId = "zendaro-tray";
inline constexpr std::string_view kTrayTooltip = "Zendaro";
inline constexpr std::string_view kTrayRestoreId = "tray_restore";
inline constexpr std::string_view kTrayDashboardId = "tray_dashboard";
inline constexpr std::string_view kTrayShowWidgetId = "tray_show_widget";
inline constexpr std::string_view kTrayQuitSeparatorId = "tray_quit_separator";
inline constexpr std::string_view kTrayQuitId = "tray_quit";
inline constexpr std::string_view kTrayToggleId = "tray_toggle_tracking";
inline constexpr std::string_view kTrayHeaderId = "tray_projects_header";
inline constexpr std::string_view kTrayTopSeparatorId = "tray_top_separator";
inline constexpr std::string_view kTrayBottomSeparatorId = "tray_bottom_separator";
inline constexpr std::string_view kTraySlotPrefix = "tray_project_slot_";

inline constexpr std::string_view kTrayRestoreText = "Open Zendaro";
inline constexpr std::string_view kTrayDashboardText = "Open dashboard";
inline constexpr std::string_view kTrayShowWidgetText = "Show widget";
inline constexpr std::string_view kTrayQuitText = "Quit Zendaro";
inline constexpr std::string_view kStartTrackingText = "Start tracking";
inline constexpr std::string_view kStopTrackingText = "Stop tracking";
inline constexpr std::string_view kOnABreakText = "On a break";
inline constexpr std::string_view kStartOnText = "Start on";
inline constexpr std::string_view kSwitchToText = "Switch to";
inline constexpr std::string_view kUntitledProjectText = "Untitled project";

struct TrayProjectItem {
  std::string id;
  std::string name;
  bool operator==(const TrayProjectItem&) const = default;
};

// What the main window pushes with set_tray_quick_actions.
struct TrayQuickActionsModel {
  bool tracking_ready = false;
  bool is_tracking = false;
  bool on_break = false;
  std::vector<TrayProjectItem> projects;
  std::optional<std::string> active_project_name;
};

// The dynamic part of the menu as shown.
struct TrayLayout {
  std::optional<std::string> toggle_label;  // none: no toggle in the menu
  bool toggle_enabled = false;
  std::optional<std::string> header_label;  // none: no header and no separator above the slots
  std::vector<std::string> slot_labels;
  bool operator==(const TrayLayout&) const = default;
};

// One change of the menu, derived by comparing two layouts.
struct TrayOp {
  enum class Kind {
    AddToggle,
    RemoveToggle,
    SetToggleText,
    SetToggleEnabled,
    AddHeader,
    RemoveHeader,
    SetHeaderText,
    AddSlot,
    RemoveSlot,
    SetSlotText,
  };
  Kind kind;
  std::size_t index = 0;
  std::string text;
  bool enabled = false;
  bool operator==(const TrayOp&) const = default;
};

// 1 to 64 bytes of ASCII letters, digits, "-" and "_": the only ids that reach the menu and,
// from a slot click, the main window.
bool is_valid_tray_project_id(std::string_view id);
// The first five items with a valid id not taken before, in input order.
std::vector<TrayProjectItem> tray_slot_projects(const std::vector<TrayProjectItem>& projects);
// A project name as a menu label: control characters dropped, whitespace collapsed, at most
// 32 characters (31 and an ellipsis), ampersands doubled after the cut.
std::string sanitize_project_name(std::string_view name);

TrayLayout tray_layout_for(const TrayQuickActionsModel& model);
std::vector<TrayOp> diff_tray_layouts(const TrayLayout& from, const TrayLayout& to);
// Carries the ops out on the menu: texts and flags in place, and when anything was added or
// removed the dynamic block is taken out and put back as `to` has it. Stops at the first error.
platform::PortStatus apply_tray_ops(platform::TrayMenu& menu, const TrayLayout& from, const TrayLayout& to,
                          const std::vector<TrayOp>& ops);

std::string tray_slot_item_id(std::size_t index);
// The slot index of a menu item id ("tray_project_slot_3" -> 3); digits only, one leading "+".
std::optional<std::size_t> parse_tray_slot_index(std::string_view item_id);

// The fixed entries and the detached dynamic items, as built once at setup.
platform::TraySpec tray_menu_spec();

}  // namespace zendaro
