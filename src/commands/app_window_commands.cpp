#include "commands/app_window_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/app_context.hpp"
#include "platform/app_lifecycle.hpp"
#include "platform/app_paths.hpp"
#include "platform/input_sampler.hpp"
#include "platform/window_manager.hpp"
#include "registry/registry.hpp"
#include "services/widget_log.hpp"
#include "services/widget_pointer.hpp"
#include "util/files.hpp"

namespace zendaro {

namespace {
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kWidgetLabel = "mini";
constexpr Rgba kTransparent{0, 0, 0, 0};

std::string errno_text(int error) { return std::strerror(error); }

void trim_if_large(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size <= kWidgetLogTrimAbove) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::stringstream whole;
  whole << in.rdbuf();
  if (!in.good() && !in.eof()) return;
  const std::string contents = whole.str();
  auto tail = widget_log_kept_tail(contents);
  if (!tail) return;
  // A failed rewrite is dropped: the log keeps growing until a later trim succeeds.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(tail->data(), static_cast<std::streamsize>(tail->size()));
}

Outcome error_text(const Error& error) { return std::unexpected(error.message()); }

CommandParser constant(nlohmann::ordered_json value) {
  return no_args([value](CommandContext&) -> Outcome { return value; });
}
}  // namespace

std::optional<std::string_view> widget_log_kept_tail(std::string_view contents) {
  if (contents.size() <= kWidgetLogTrimAbove) return std::nullopt;
  std::string_view window = contents.substr(contents.size() - kWidgetLogKeep);
  const auto newline = window.find('\n');
  return newline == std::string_view::npos ? window : window.substr(newline + 1);
}

Status append_widget_log_line(const fs::path& file, std::string_view line) {
  if (auto made = files::make_private_folders(file.parent_path()); !made) return fail(made.error().as_error());
  trim_if_large(file);
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(Error::io(errno_text(errno)));
  std::string text = one_line(line);
  text.push_back('\n');
  // One write per entry so an entry is never split by another appender.
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int write_errno = errno;
  ::close(fd);
  if (written < 0) return fail(Error::io(errno_text(write_errno)));
  if (static_cast<size_t>(written) != text.size()) return fail(Error::io("short write to widget.log"));
  return {};
}

Status register_app_window_commands(Registry& registry) {
  auto add = [&registry](std::string_view name, CommandParser parser) -> Status {
    return registry.add(name, std::move(parser));
  };
  Status status;
  auto check = [&status](Status s) {
    if (status && !s) status = std::move(s);
  };

  check(add("get_active_app_window", no_args([](CommandContext& ctx) -> Outcome {
              auto sampler = ctx.app ? ctx.app->state<InputSampler>() : nullptr;
              auto window = sampler ? sampler->active_app_window() : std::nullopt;
              return window ? nlohmann::ordered_json(*window) : nlohmann::ordered_json(nullptr);
            })));
  // The web side then places the widget by the cursor's monitor.
  check(add("get_foreground_window_anchor", constant(nullptr)));
  check(add("get_text_scale_factor", constant(1.0)));
  check(add("repair_window_transparency", no_args([](CommandContext& ctx) -> Outcome {
              auto windows = ctx.app ? ctx.app->state<WindowManager>() : nullptr;
              if (windows && windows->set_background(ctx.window_label, kTransparent)) {
                (void)windows->set_webview_background(ctx.window_label, kTransparent);
              }
              return answer_null();
            })));
  check(add("widget_zorder_report",
            constant(nlohmann::ordered_json{
                {"demoted", false}, {"above", nlohmann::ordered_json::array()}, {"foreground", ""}})));
  check(add("raise_widget_window", no_args([](CommandContext& ctx) -> Outcome {
              auto windows = ctx.app ? ctx.app->state<WindowManager>() : nullptr;
              if (!windows || !windows->exists(kWidgetLabel)) return answer_null();
              if (auto raised = windows->set_flag(kWidgetLabel, WindowFlag::AlwaysOnTop, true); !raised) {
                return error_text(raised.error());
              }
              return answer_null();
            })));
  check(add("append_widget_log", [](ArgReader& args) -> CommandBody {
    auto line = args.text("line");
    return [line](CommandContext&) -> Outcome {
      auto folder = app_log_folder();
      if (!folder) return error_text(folder.error());
      if (auto appended = append_widget_log_line(*folder / "widget.log", line); !appended) {
        return error_text(appended.error());
      }
      return answer_null();
    };
  }));
  check(add("widget_pointer_report", [](ArgReader& args) -> CommandBody {
    auto inside = args.boolean("inside");
    auto pressed = args.opt_bool("pressed");
    return [inside, pressed](CommandContext& ctx) -> Outcome {
      if (!ctx.app) return answer_null();
      if (auto state = ctx.app->state<WidgetPointerState>()) {
        widget_pointer_report(*state, inside, pressed, ctx.app->clock().steady_now());
      }
      return answer_null();
    };
  }));
  check(add("restart_app", no_args([](CommandContext& ctx) -> Outcome {
              auto lifecycle = ctx.app ? ctx.app->state<AppLifecycle>() : nullptr;
              if (!lifecycle) return std::unexpected(std::string("Restart is not available"));
              // Answers only when the restart could not happen.
              auto restarted = lifecycle->restart();
              return std::unexpected(restarted ? std::string("Restart did not happen")
                                               : restarted.error().message());
            })));
  // Linux asks no permission to read the window list.
  check(add("screen_capture_status", constant("not_required")));
  check(add("request_screen_capture", constant("not_required")));
  check(add("open_screen_capture_settings", no_args([](CommandContext&) -> Outcome {
              return std::unexpected(std::string(kNoScreenCaptureSettingsText));
            })));
  return status;
}

}  // namespace zendaro
