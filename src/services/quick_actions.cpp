/*
 * Turns tray clicks and global shortcut presses into events for the web side, and carries the web
 * side's tray model back into the native menu. The tray, the shortcut and their commands share one
 * QuickActionsState, whose parts have separate locks. build_tray must install the menu handles
 * before apply_tray_model can change the menu, and the toggle and project slots stay dead until a
 * model reports tracking as ready. A slot click carries only an index, which is looked up in the
 * ids stored by the latest model. Toggle and switch requests go to the tracking window alone.
 */
#include "services/quick_actions.hpp"

#include "events/event_bus.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {

constexpr std::string_view kNoShortcutPort = "global shortcuts are not available in this session";

void emit(EventBus& events, std::string_view event, const nlohmann::ordered_json& payload,
          std::optional<std::string> target = std::nullopt) {
  events.emit(std::string(event), payload, target);
}

// A clock that has not moved past epoch gives 0, so the unsigned cast never sees a negative value.
// Fractions are cut off: 1.9 ms counts as 1.
std::uint64_t millis_since(const Clock& clock, Clock::SteadyPoint epoch) {
  const auto elapsed = clock.steady_now() - epoch;
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

void from_json(const nlohmann::json& json, TrayProjectItem& item) {
  item.id = json.at("id").get<std::string>();
  item.name = json.at("name").get<std::string>();
}

// The name of the active project may be missing or null; the other keys are read with at(), which
// throws when one is absent.
void from_json(const nlohmann::json& json, TrayQuickActionsModel& model) {
  model.tracking_ready = json.at("trackingReady").get<bool>();
  model.is_tracking = json.at("isTracking").get<bool>();
  model.on_break = json.at("onBreak").get<bool>();
  model.projects = json.at("projects").get<std::vector<TrayProjectItem>>();
  // Cleared first because the model may be reused, and an absent name must not leave the previous
  // one standing.
  model.active_project_name.reset();
  if (auto it = json.find("activeProjectName"); it != json.end() && !it->is_null()) {
    model.active_project_name = it->get<std::string>();
  }
}

void to_json(nlohmann::ordered_json& json, const GlobalShortcutStatus& status) {
  // The error key is written even without an error, as null, so the page finds the same four keys
  // each time.
  json = nlohmann::ordered_json{
      {"wanted", status.wanted},
      {"registered", status.registered},
      {"acceleratorLabel", status.accelerator_label},
      {"error", status.error ? nlohmann::ordered_json(*status.error) : nlohmann::ordered_json(nullptr)}};
}

bool QuickActionsState::install_handles(TrayHandles handles) {
  std::lock_guard lock(handles_mutex_);
  if (handles_) return false;
  handles_ = handles;
  return true;
}

// Hands out a copy, so the lock is released before the caller uses the menu. The menu pointer
// inside still refers to the same menu.
std::optional<TrayHandles> QuickActionsState::handles() const {
  std::lock_guard lock(handles_mutex_);
  return handles_;
}

GlobalShortcutStatus shortcut_status(QuickActionsState& state) {
  std::lock_guard lock(state.shortcut_mutex);
  return state.shortcut;
}

GlobalShortcutStatus apply_global_shortcut(EventBus& events, platform::GlobalShortcut* port,
                                           QuickActionsState& state, bool enabled) {
  GlobalShortcutStatus copy;
  {
    // Held across the port calls as well, so two simultaneous requests cannot mix their
    // registration steps and leave a status that matches neither.
    std::lock_guard lock(state.shortcut_mutex);
    auto& status = state.shortcut;
    if (!enabled) {
      if (port && port->is_registered(kShortcutAccelerator)) {
        if (auto done = port->unregister_shortcut(kShortcutAccelerator); !done) {
          log::error("[quick-actions] global shortcut unregister failed: {}", done.error());
        }
      }
      status.registered = false;
      status.error.reset();
    } else if (port && port->is_registered(kShortcutAccelerator)) {
      // The port already holds the combination, so registering again is skipped and only the
      // status is brought into line.
      status.registered = true;
      status.error.reset();
    } else {
      // A missing port is turned into an ordinary failed registration, so both cases share the
      // handling below.
      platform::PortStatus done = port ? port->register_shortcut(kShortcutAccelerator)
                             : platform::PortStatus(std::unexpected(std::string(kNoShortcutPort)));
      if (!done) {
        log::error("[quick-actions] global shortcut registration failed: {}", done.error());
        status.registered = false;
        status.error = done.error();
      } else {
        status.registered = true;
        status.error.reset();
      }
    }
    // Records the request, not the outcome. After a failed registration wanted is true and
    // registered false, which is the pair refresh_global_shortcut_status looks for when it
    // retries.
    status.wanted = enabled;
    status.accelerator_label = std::string(kShortcutLabel);
    copy = status;
  }
  // Sent from the copy after the lock is gone. The mutex is not recursive, so a listener that
  // asked for the status on this thread would otherwise deadlock.
  emit(events, kShortcutStatusEvent, copy);
  return copy;
}

GlobalShortcutStatus refresh_global_shortcut_status(EventBus& events, platform::GlobalShortcut* shortcut,
                                                    QuickActionsState& state) {
  // shortcut_status releases the lock before returning, which leaves apply_global_shortcut free to
  // take it again.
  const GlobalShortcutStatus status = shortcut_status(state);
  // Asking again is how the user retries a combination another program held.
  if (status.wanted && !status.registered) return apply_global_shortcut(events, shortcut, state, true);
  return status;
}

void handle_global_shortcut(EventBus& events, const Clock& clock, QuickActionsState& state,
                            std::string_view accelerator, platform::ShortcutState press) {
  if (press != platform::ShortcutState::Pressed || accelerator != kShortcutAccelerator) return;

  // The added 1 keeps 0 free to mean "never fired": a press within the first millisecond is
  // stamped 1.
  const std::uint64_t now = millis_since(clock, state.epoch) + 1;
  std::uint64_t last = state.last_shortcut_ms.load();
  // The gap is measured from the last accepted press, since dropped presses leave the stamp alone.
  // After a stamp of 1000, a press at 1599 is dropped and one at 1600 passes. If another thread
  // has already stored a later time, the gap counts as 0 instead of wrapping to a huge unsigned
  // number.
  if (last != 0 && (now > last ? now - last : 0) < kShortcutDebounceMs) return;
  // Presses may arrive on two threads at once; only the one that moves the stamp counts.
  if (!state.last_shortcut_ms.compare_exchange_strong(last, now)) return;

  emit(events, kRequestToggleEvent, {{"source", "shortcut"}}, std::string(kTrackingWindowLabel));
}

platform::PortStatus apply_tray_model(QuickActionsState& state, const TrayQuickActionsModel& model) {
  // Stored before any menu work, so readiness follows the model even when the menu update is
  // skipped or fails.
  state.tray_ready.store(model.tracking_ready);
  const TrayLayout next = tray_layout_for(model);
  std::vector<std::string> ids;
  for (const auto& item : tray_slot_projects(model.projects)) ids.push_back(item.id);

  // Kept until the end so that the diff, the menu changes and the stored layout belong to one
  // model. The slot lock is nested inside it only briefly; a click takes just the slot lock and so
  // does not wait for the menu.
  std::lock_guard layout_lock(state.layout_mutex);
  {
    // Before the menu is touched: a click on a slot must never reach the previous project.
    std::lock_guard slot_lock(state.slot_mutex);
    state.slot_project_ids = std::move(ids);
  }
  // The slot ids were replaced above, so this shortcut skips menu work only.
  if (next == state.layout) return {};

  auto handles = state.handles();
  // Reported as success, but state.layout stays as it was. A later call, once the handles exist,
  // still finds the full difference to apply.
  if (!handles || !handles->menu) {
    log::error("[quick-actions] tray handles not installed; skipping menu update");
    return {};
  }
  const auto ops = diff_tray_layouts(state.layout, next);
  if (auto done = apply_tray_ops(*handles->menu, state.layout, next, ops); !done) return done;
  // Moves on only after the operations succeeded. After a failure the next model is again compared
  // with the old layout, so the change is not taken as done.
  state.layout = next;
  return {};
}

void install_tray_handles(QuickActionsState& state, TrayHandles handles) {
  if (!state.install_handles(handles)) {
    log::error("[quick-actions] tray handles were already installed");
  }
}

void handle_tray_menu_action(EventBus& events, QuickActionsState& state, std::string_view item_id) {
  if (!state.tray_ready.load()) return;

  if (item_id == kTrayToggleId) {
    emit(events, kRequestToggleEvent, {{"source", "tray"}}, std::string(kTrackingWindowLabel));
    return;
  }
  auto index = parse_tray_slot_index(item_id);
  if (!index) return;
  std::string project_id;
  {
    std::lock_guard lock(state.slot_mutex);
    // The ids are swapped before the menu, so a slot still on screen may have no id any more. With
    // three ids, index 3 is ignored.
    if (*index >= state.slot_project_ids.size()) return;
    // Copied out so that the lock is free before the event is sent.
    project_id = state.slot_project_ids[*index];
  }
  if (!is_valid_tray_project_id(project_id)) return;
  emit(events, kRequestProjectSwitchEvent, {{"projectId", project_id}, {"source", "tray"}},
       std::string(kTrackingWindowLabel));
}

// Quit, restore, dashboard and widget work even before tracking is ready; only the ids left over
// reach the handler that checks tray_ready. The shell callbacks are tested first because calling
// an empty std::function throws.
void handle_tray_menu_event(EventBus& events, QuickActionsState& state, const TrayShellActions& shell,
                            std::string_view item_id) {
  if (item_id == kTrayQuitId) {
    if (shell.request_quit) shell.request_quit();
  } else if (item_id == kTrayRestoreId) {
    if (shell.restore_main_window) shell.restore_main_window();
  } else if (item_id == kTrayDashboardId) {
    emit(events, kOpenDashboardEvent, nullptr);
  } else if (item_id == kTrayShowWidgetId) {
    emit(events, kShowWidgetEvent, nullptr);
  } else {
    handle_tray_menu_action(events, state, item_id);
  }
}

void handle_tray_icon_event(const TrayShellActions& shell, platform::MouseButton button, platform::ButtonState) {
  // Down and up both restore; restoring twice is harmless.
  if (button == platform::MouseButton::Left && shell.restore_main_window) shell.restore_main_window();
}

platform::PortStatus build_tray(EventBus& events, std::shared_ptr<QuickActionsState> state, platform::Tray& tray,
                                TrayShellActions shell) {
  if (!state) return std::unexpected(std::string("quick actions state is not registered"));
  // The callbacks hold their own shared_ptr to the state and copies of the shell actions, but only
  // a reference to events, which must therefore outlive the tray's callbacks.
  auto menu = tray.build(
      tray_menu_spec(),
      [&events, state, shell](const std::string& id) { handle_tray_menu_event(events, *state, shell, id); },
      [shell](platform::MouseButton button, platform::ButtonState pressed) { handle_tray_icon_event(shell, button, pressed); });
  if (!menu) return std::unexpected(menu.error());
  // Reached only when the build succeeded. Until this runs, apply_tray_model finds no handles and
  // leaves the menu alone.
  install_tray_handles(*state, TrayHandles{*menu});
  return {};
}

void connect_global_shortcut(EventBus& events, const Clock& clock, std::shared_ptr<QuickActionsState> state,
                             platform::GlobalShortcut& shortcut) {
  if (!state) return;
  // The state is kept alive by the handler itself; events and clock are held by reference and must
  // outlive it.
  shortcut.set_handler([&events, &clock, state](const std::string& accelerator, platform::ShortcutState press) {
    handle_global_shortcut(events, clock, *state, accelerator, press);
  });
}

}  // namespace zendaro
