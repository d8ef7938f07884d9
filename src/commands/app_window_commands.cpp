#include "commands/app_window_commands.hpp"

#include "lib/app_context.hpp"
#include "platform/app_lifecycle.hpp"
#include "platform/input_sampler.hpp"
#include "platform/window_manager.hpp"
#include "registry/registry.hpp"
#include "services/app_quit.hpp"
#include "services/widget_log.hpp"
#include "services/widget_pointer.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {

constexpr const char* kWidgetLabel = "mini";
constexpr platform::Rgba kTransparent{0, 0, 0, 0};

Outcome get_active_app_window(CommandContext& context) {
  auto sampler = context.app ? context.app->state<platform::InputSampler>() : nullptr;
  auto window = sampler ? sampler->active_app_window() : std::nullopt;
  return window ? nlohmann::ordered_json(*window) : nlohmann::ordered_json(nullptr);
}

// Null sends the web side to the pointer's monitor instead.
Outcome get_foreground_window_anchor(CommandContext& context) {
  auto sampler = context.app ? context.app->state<platform::InputSampler>() : nullptr;
  auto point = sampler ? sampler->foreground_anchor() : std::nullopt;
  return point ? nlohmann::ordered_json(*point) : nlohmann::ordered_json(nullptr);
}

Outcome get_text_scale_factor(CommandContext&) { return nlohmann::ordered_json(1.0); }

Outcome repair_window_transparency(CommandContext& context) {
  auto windows = context.app ? context.app->state<platform::WindowManager>() : nullptr;
  if (windows && windows->set_background(context.window_label, kTransparent)) {
    (void)windows->set_webview_background(context.window_label, kTransparent);
  }
  return answer_null();
}

Outcome widget_zorder_report(CommandContext&) {
  return nlohmann::ordered_json{{"demoted", false}, {"above", nlohmann::ordered_json::array()}, {"foreground", ""}};
}

Outcome raise_widget_window(CommandContext& context) {
  auto windows = context.app ? context.app->state<platform::WindowManager>() : nullptr;
  if (!windows || !windows->exists(kWidgetLabel)) return answer_null();
  return answer(windows->set_flag(kWidgetLabel, platform::WindowFlag::AlwaysOnTop, true), message_text);
}

Outcome append_widget_log(const std::string& line) {
  // Qualified: the widget log service's use case has the same name.
  return answer(zendaro::append_widget_log(line), message_text);
}

Outcome widget_pointer_report(CommandContext& context, bool inside, std::optional<bool> pressed) {
  if (!context.app) return answer_null();
  if (auto state = context.app->state<WidgetPointerState>()) {
    zendaro::widget_pointer_report(*state, inside, pressed, context.app->clock().steady_now());
  }
  return answer_null();
}

// Closed under each connection's lock, so a command still at work finishes first and nothing
// after it writes; the files are then whole for the program that starts next.
void close_stores(db::ProfileStore& store) {
  for (auto handle : {store.active(), store.root()}) {
    if (!handle) continue;
    if (auto held = (*handle)->lock()) **held = db::SqliteConnection();
  }
}

// Like the tray's Quit first, so the main window saves a running session rather than leaving it
// to the next start's repair; then the stores close and the program starts afresh. Answered as
// soon as that is under way; a failing start ends this process with status 1.
Outcome restart_app(CommandContext& context) {
  auto lifecycle = context.app ? context.app->state<platform::AppLifecycle>() : nullptr;
  auto quit = context.app ? context.app->state<AppQuit>() : nullptr;
  if (!lifecycle || !quit) return std::unexpected(std::string("Restart is not available"));
  if (auto ready = lifecycle->restart_ready(); !ready) return answer(ready, message_text);
  AppContext* app = context.app;
  const bool started = quit->request_then([app, lifecycle] {
    close_stores(app->profiles());
    if (auto restarted = lifecycle->restart(); !restarted) {
      log::error("{}", restarted.error().message());
      lifecycle->quit(kRestartFailedStatus);
    }
  });
  if (!started) return std::unexpected(std::string(kAlreadyClosingText));
  return answer_null();
}

// Linux asks no permission to read the window list.
Outcome screen_capture_status(CommandContext&) { return nlohmann::ordered_json("not_required"); }

Outcome request_screen_capture(CommandContext&) { return nlohmann::ordered_json("not_required"); }

Outcome open_screen_capture_settings(CommandContext&) {
  return std::unexpected(std::string(kNoScreenCaptureSettingsText));
}

}  // namespace

Status register_app_window_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_active_app_window", no_args(get_active_app_window)},
      {"get_foreground_window_anchor", no_args(get_foreground_window_anchor)},
      {"get_text_scale_factor", no_args(get_text_scale_factor)},
      {"repair_window_transparency", no_args(repair_window_transparency)},
      {"widget_zorder_report", no_args(widget_zorder_report)},
      {"raise_widget_window", no_args(raise_widget_window)},
      {"append_widget_log",
       [](ArgReader& args) -> CommandBody {
         auto line = args.text("line");
         return [line](CommandContext&) { return append_widget_log(line); };
       }},
      {"widget_pointer_report",
       [](ArgReader& args) -> CommandBody {
         auto inside = args.boolean("inside");
         auto pressed = args.opt_bool("pressed");
         return [inside, pressed](CommandContext& context) { return widget_pointer_report(context, inside, pressed); };
       }},
      {"restart_app", no_args(restart_app)},
      {"screen_capture_status", no_args(screen_capture_status)},
      {"request_screen_capture", no_args(request_screen_capture)},
      {"open_screen_capture_settings", no_args(open_screen_capture_settings)},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
