/*
 * Connects the global shortcut and tray commands to the QuickActionsState held by the app. Each
 * body looks the state up first and answers a fixed error text when there is none, and only then
 * touches the app's events or the shortcut port. That order matters, because the port lookup does
 * not test the app pointer itself.
 */
#include "commands/quick_actions_commands.hpp"

#include "lib/app_context.hpp"
#include "registry/registry.hpp"
#include "services/quick_actions.hpp"

namespace zendaro {

namespace {

// Null when the context has no app as well as when the app returns no state, so callers need one
// test for both.
std::shared_ptr<QuickActionsState> quick_actions(CommandContext& context) {
  return context.app ? context.app->state<QuickActionsState>() : nullptr;
}

// Call this only after quick_actions has returned a state, which proves that context.app is set.
// The caller gets a plain pointer and no share in the port's ownership.
platform::GlobalShortcut* shortcut_port(CommandContext& context) {
  return context.app->state<platform::GlobalShortcut>().get();
}

const std::string& missing_state_text() {
  // Built on the first call and kept for the rest of the program, so returning a reference to it
  // is sound.
  static const std::string text = Error::internal("quick actions state is not registered").display();
  return text;
}

Outcome set_global_shortcut_enabled(CommandContext& context, bool enabled) {
  auto state = quick_actions(context);
  if (!state) return std::unexpected(missing_state_text());
  return nlohmann::ordered_json(apply_global_shortcut(context.app->events(), shortcut_port(context), *state, enabled));
}

Outcome get_global_shortcut_status(CommandContext& context) {
  auto state = quick_actions(context);
  if (!state) return std::unexpected(missing_state_text());
  return nlohmann::ordered_json(refresh_global_shortcut_status(context.app->events(), shortcut_port(context), *state));
}

Outcome set_tray_quick_actions(CommandContext& context, const TrayQuickActionsModel& model) {
  auto state = quick_actions(context);
  if (!state) return std::unexpected(missing_state_text());
  // A failed apply passes its own error on unchanged; success carries no data, so the answer is
  // null.
  if (auto done = apply_tray_model(*state, model); !done) return std::unexpected(done.error());
  return answer_null();
}

}  // namespace

Status register_quick_actions_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"set_global_shortcut_enabled",
       [](ArgReader& args) -> CommandBody {
         const bool enabled = args.boolean("enabled");
         return [enabled](CommandContext& context) { return set_global_shortcut_enabled(context, enabled); };
       }},
      {"get_global_shortcut_status", no_args(get_global_shortcut_status)},
      {"set_tray_quick_actions",
       [](ArgReader& args) -> CommandBody {
         auto model = args.record<TrayQuickActionsModel>("model");
         return [model = std::move(model)](CommandContext& context) { return set_tray_quick_actions(context, model); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
