/*
 * Answers the operations a page asks of the shell, each named by a text with JSON fields beside
 * it. The overload that takes a reply offers the op to the dialog runner, then to the updater
 * runner, and answers the rest at once through the overload that returns an Answer, a chain of
 * name tests and tables that ends in an unknown-operation error. OpArgs reads the fields and keeps
 * the first problem, so a branch reads what it needs and asks failed() before it acts. Platform
 * objects are looked up per call, and a missing one becomes an error answer.
 */
#include "lib/shell_ops.hpp"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <utility>

#include "lib/app_context.hpp"
#include "lib/oauth_redirects.hpp"
#include "platform/clipboard.hpp"
#include "platform/launch_at_login.hpp"
#include "platform/dialogs.hpp"
#include "lib/static_config.hpp"
#include "platform/screen.hpp"
#include "platform/url_opener.hpp"
#include "platform/window_manager.hpp"
#include "services/updater/updater.hpp"
#include "util/json_fields.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {
using nlohmann::json;
using nlohmann::ordered_json;
using Answer = std::expected<ordered_json, std::string>;

constexpr std::string_view kOwnPagesOnlyText = "Windows can only show the app's own pages";
constexpr std::string_view kOpenDialogTitle = "Open";
constexpr std::string_view kSaveDialogTitle = "Save";

// Reads one op's fields; the first problem becomes the op's error text.
class OpArgs {
 public:
  OpArgs(const std::string& op, const json& message) : op_(op), message_(message) {}

  const json* find(const char* key) const { return json_fields::find(message_, key); }
  bool has(const char* key) const { return find(key) != nullptr; }

  // An absent field gives the fallback and no error. A present field of the wrong type gives the
  // fallback too but records an error, so the returned value means nothing until failed() has been
  // asked.
  bool flag(const char* key, bool fallback) {
    const json* v = find(key);
    if (!v) return fallback;
    return or_wrong(key, "a boolean", json_fields::as_bool(*v), fallback);
  }
  bool required_flag(const char* key) {
    // The comma runs missing(), which returns nothing, and then yields the value to return. The
    // other readers use the same form to record a problem and leave in one statement.
    if (!has(key)) return missing(key), false;
    return flag(key, false);
  }
  double number(const char* key, double fallback) {
    const json* v = find(key);
    if (!v) return fallback;
    return or_wrong(key, "a number", json_fields::as_number(*v), fallback);
  }
  double required_number(const char* key) {
    if (!has(key)) return missing(key), 0;
    return number(key, 0);
  }
  std::string text(const char* key, std::string fallback) {
    const json* v = find(key);
    if (!v) return fallback;
    return or_wrong(key, "a text", json_fields::as_text(*v), std::move(fallback));
  }
  std::string required_text(const char* key) {
    if (!has(key)) return missing(key), std::string();
    return text(key, "");
  }
  // A TCP port, 1-65535.
  std::uint16_t port(const char* key) {
    const json* v = find(key);
    if (!v) return missing(key), 0;
    // The range is tested on the 64-bit value, before the cast: 65536 cast straight to 16 bits
    // would turn into port 0. A number written with a fraction, such as 8080.0, is not an integer
    // to the JSON library and is refused.
    if (!v->is_number_integer() || v->get<std::int64_t>() < 1 || v->get<std::int64_t>() > 65535) {
      return wrong(key, "a port number (1-65535)"), 0;
    }
    return static_cast<std::uint16_t>(v->get<std::int64_t>());
  }
  // A non-empty list of TCP ports, in the order they are to be tried.
  std::vector<std::uint16_t> ports(const char* key) {
    const json* v = find(key);
    if (!v) return missing(key), std::vector<std::uint16_t>{};
    std::vector<std::uint16_t> out;
    if (v->is_array()) {
      for (const auto& item : *v) {
        if (!item.is_number_integer() || item.get<std::int64_t>() < 1 || item.get<std::int64_t>() > 65535) break;
        out.push_back(static_cast<std::uint16_t>(item.get<std::int64_t>()));
      }
    }
    // The loop above stops at the first bad item, so a short result marks a bad list: [8080, 0,
    // 9000] yields one port out of three and the whole list is refused. An empty list is refused
    // as well, as it leaves nothing to try.
    if (!v->is_array() || v->empty() || out.size() != v->size()) {
      return wrong(key, "a list of port numbers (1-65535)"), std::vector<std::uint16_t>{};
    }
    return out;
  }
  // [{name, extensions?: [text], mimeTypes?: [text]}]; absent is no filter.
  std::vector<platform::FileFilter> filters(const char* key) {
    const json* v = find(key);
    if (!v) return {};
    std::vector<platform::FileFilter> out;
    // Copies one optional list of texts. An absent list counts as read; a false result may leave
    // some entries copied, which does no harm because the caller then drops the whole filter
    // before it is pushed.
    auto texts = [](const json& item, const char* field, std::vector<std::string>& into) {
      const json* list = json_fields::find(item, field);
      if (!list) return true;
      if (!list->is_array()) return false;
      for (const auto& entry : *list) {
        if (!entry.is_string()) return false;
        into.push_back(entry.get<std::string>());
      }
      return true;
    };
    if (v->is_array()) {
      for (const auto& item : *v) {
        platform::FileFilter filter;
        // find is called on objects alone, so an item such as a bare text ends the loop here and
        // is caught by the count test below.
        const json* name = item.is_object() ? json_fields::find(item, "name") : nullptr;
        if (!name || !name->is_string()) break;
        filter.name = name->get<std::string>();
        if (!texts(item, "extensions", filter.extensions) || !texts(item, "mimeTypes", filter.mime_types)) break;
        out.push_back(std::move(filter));
      }
    }
    // The same count test as for ports, but an empty list passes here and gives the same result as
    // an absent one.
    if (!v->is_array() || out.size() != v->size()) {
      return wrong(key, "a list of {name, extensions?, mimeTypes?}"), std::vector<platform::FileFilter>{};
    }
    return out;
  }
  // An absent colour returns nullopt without recording an error, which leaves the choice to the
  // caller: window.create accepts it, window.setBackgroundColor turns it into an error.
  std::optional<platform::Rgba> color(const char* key) {
    const json* v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_array() || v->size() < 3 || v->size() > 4) return wrong(key, "[r, g, b, a]"), std::nullopt;
    // Alpha starts at 255, so a list of three such as [17, 14, 12] comes out opaque.
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < v->size(); ++i) {
      const auto& part = (*v)[i];
      if (!part.is_number() || part.get<double>() < 0 || part.get<double>() > 255) {
        return wrong(key, "[r, g, b, a] with values 0-255"), std::nullopt;
      }
      // The cast cuts the fraction off, so 12.9 becomes 12. It relies on the range test above,
      // because converting a double outside 0-255 to this type is undefined.
      parts[i] = static_cast<std::uint8_t>(part.get<double>());
    }
    return platform::Rgba{parts[0], parts[1], parts[2], parts[3]};
  }
  // {size: {width, height}} or {size: null}.
  std::optional<platform::LogicalSize> size_or_null(const char* key) {
    // nullopt comes back for an absent size and for a malformed one; failed() tells the two apart.
    const json* v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_object() || !v->contains("width") || !v->contains("height") || !(*v)["width"].is_number() ||
        !(*v)["height"].is_number()) {
      return wrong(key, "{width, height} or null"), std::nullopt;
    }
    return platform::LogicalSize{(*v)["width"].get<double>(), (*v)["height"].get<double>()};
  }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void missing(const char* key) {
    // Later problems leave the first text in place, so a branch can read several fields in a row
    // and report once. An empty error_ is what failed() takes as success, so the text must not be
    // empty.
    if (error_.empty()) error_ = fmt::format("shell op {}: missing `{}`", op_, key);
  }
  void wrong(const char* key, const char* what) {
    if (error_.empty()) error_ = fmt::format("shell op {}: `{}` must be {}", op_, key, what);
  }
  // Swaps the field reader's own error for this op's wording, with the op and the key in it; the
  // details in the FieldError are dropped.
  template <class T>
  T or_wrong(const char* key, const char* what, std::expected<T, json_fields::FieldError> read, T fallback) {
    if (!read) return wrong(key, what), fallback;
    return std::move(*read);
  }

  // Both are references, so an OpArgs must not outlive the op name and the message it was built
  // from. It is kept as a local of the call that received them and is not captured by callbacks
  // that run later.
  const std::string& op_;
  const json& message_;
  std::string error_;
};

// For operations that have no value to give back: success is answered with JSON null, failure with
// the error's display text.
Answer from_status(const Status& status) {
  if (!status) return std::unexpected(status.error().display());
  return ordered_json(nullptr);
}

// A window only ever shows the app's own pages: relative addresses, or the app's own origin.
bool is_own_page(const std::string& url, const std::string& origin) {
  if (url.rfind(origin + "/", 0) == 0 || url == origin) return true;
  const auto colon = url.find(':');
  // A colon ahead of the first slash, question mark or hash means the address names a scheme. In
  // page.html?at=1:2 the colon comes after the question mark, so the address stays relative. When
  // none of the three is present find_first_of gives npos, the largest value, so mailto:x is
  // refused too.
  if (colon != std::string::npos && colon < url.find_first_of("/?#")) return false;
  // An address that starts with two slashes has no scheme but names its own host, so it is not
  // relative to the app's pages.
  return url.rfind("//", 0) != 0;
}

// The label is the one field that must be there; the others fall back to a text given here or to
// the default in WindowOptions. The caller must test failed() before using the result, which is
// filled in even after an error.
platform::WindowOptions read_window_options(OpArgs& a) {
  platform::WindowOptions o;
  o.label = a.required_text("label");
  o.url = a.text("url", "index.html");
  o.title = a.text("title", "Zendaro");
  o.size = {a.number("width", o.size.width), a.number("height", o.size.height)};
  // One coordinate makes both required: a message with x alone fails with y reported as missing.
  // With neither, the position stays as WindowOptions has it.
  if (a.has("x") || a.has("y")) o.position = platform::LogicalPoint{a.required_number("x"), a.required_number("y")};
  // Read in a fixed order: the first wrong value is the one reported.
  static constexpr std::pair<const char*, bool platform::WindowOptions::*> kFlags[] = {
      {"center", &platform::WindowOptions::center},
      {"resizable", &platform::WindowOptions::resizable},
      {"maximizable", &platform::WindowOptions::maximizable},
      {"minimizable", &platform::WindowOptions::minimizable},
      {"closable", &platform::WindowOptions::closable},
      {"decorations", &platform::WindowOptions::decorations},
      {"shadow", &platform::WindowOptions::shadow},
      {"transparent", &platform::WindowOptions::transparent},
      {"alwaysOnTop", &platform::WindowOptions::always_on_top},
      {"skipTaskbar", &platform::WindowOptions::skip_taskbar},
      {"visible", &platform::WindowOptions::visible},
      {"focus", &platform::WindowOptions::focus},
      {"focusable", &platform::WindowOptions::focusable},
      {"visibleOnAllWorkspaces", &platform::WindowOptions::visible_on_all_workspaces},
      {"fullscreen", &platform::WindowOptions::fullscreen},
  };
  // The member's current value is passed as the fallback, so a flag the message leaves out keeps
  // the default of WindowOptions and no default is repeated in the table.
  for (const auto& [key, field] : kFlags) o.*field = a.flag(key, o.*field);
  o.background = a.color("backgroundColor");
  return o;
}

using platform::scale_at;

// The setters that take one boolean field, with that field's name.
const std::map<std::string, std::pair<platform::WindowFlag, const char*>, std::less<>>& setter_flags() {
  // Built on the first call and shared afterwards; the language makes that first initialisation
  // happen once even when threads race for it. The field name is stored because it can differ from
  // the flag's, as with skip for SkipTaskbar.
  static const std::map<std::string, std::pair<platform::WindowFlag, const char*>, std::less<>> flags{
      {"window.setFullscreen", {platform::WindowFlag::Fullscreen, "fullscreen"}},
      {"window.setResizable", {platform::WindowFlag::Resizable, "resizable"}},
      {"window.setMaximizable", {platform::WindowFlag::Maximizable, "maximizable"}},
      {"window.setMinimizable", {platform::WindowFlag::Minimizable, "minimizable"}},
      {"window.setClosable", {platform::WindowFlag::Closable, "closable"}},
      {"window.setDecorations", {platform::WindowFlag::Decorations, "decorations"}},
      {"window.setShadow", {platform::WindowFlag::Shadow, "shadow"}},
      {"window.setAlwaysOnTop", {platform::WindowFlag::AlwaysOnTop, "alwaysOnTop"}},
      {"window.setSkipTaskbar", {platform::WindowFlag::SkipTaskbar, "skip"}},
      {"window.setIgnoreCursorEvents", {platform::WindowFlag::ClickThrough, "ignore"}},
      {"window.setAcceptFocus", {platform::WindowFlag::AcceptFocus, "accept"}},
  };
  return flags;
}

// Operations whose name already says the value, so they need no field beyond the optional label. A
// new one needs a row here and no new branch in run_shell_op.
const std::map<std::string, std::pair<platform::WindowFlag, bool>, std::less<>>& fixed_flags() {
  static const std::map<std::string, std::pair<platform::WindowFlag, bool>, std::less<>> flags{
      {"window.show", {platform::WindowFlag::Visible, true}},
      {"window.hide", {platform::WindowFlag::Visible, false}},
      {"window.setFocus", {platform::WindowFlag::Focused, true}},
      {"window.minimize", {platform::WindowFlag::Minimized, true}},
      {"window.unminimize", {platform::WindowFlag::Minimized, false}},
      {"window.maximize", {platform::WindowFlag::Maximized, true}},
      {"window.unmaximize", {platform::WindowFlag::Maximized, false}},
  };
  return flags;
}

// Maps a question to the WindowState member that answers it, so one branch in run_shell_op serves
// the whole table.
const std::map<std::string, bool platform::WindowState::*, std::less<>>& queries() {
  static const std::map<std::string, bool platform::WindowState::*, std::less<>> fields{
      {"window.isVisible", &platform::WindowState::visible},
      {"window.isMinimized", &platform::WindowState::minimized},
      {"window.isMaximized", &platform::WindowState::maximized},
      {"window.isFullscreen", &platform::WindowState::fullscreen},
  };
  return fields;
}

// The sign-in listener belongs to the calling window: a page names no other window here.
std::optional<Answer> run_oauth_op(AppContext& app, const std::string& caller_label, const std::string& op,
                                   OpArgs& a) {
  // nullopt means the op is not one of these two and the caller goes on looking; an error inside
  // the Answer means it was one and failed.
  if (op != "oauth.listen" && op != "oauth.cancel") return std::nullopt;
  auto redirects = app.state<OAuthRedirects>();
  if (op == "oauth.listen") {
    auto ports = a.ports("ports");
    auto body = a.required_text("body");
    // The fields are judged before the service is looked at, so a malformed message reports its
    // own mistake even on a host without the listener.
    if (a.failed()) return std::unexpected(a.error());
    if (!redirects) return std::unexpected(fmt::format("Shell operation {} is not available", op));
    auto bound = redirects->listen(caller_label, ports, std::move(body));
    if (!bound) return std::unexpected(bound.error());
    // The page offered several candidates, so it learns here which port was bound. It needs that
    // number to cancel the listener later.
    return ordered_json{{"port", *bound}};
  }
  const std::uint16_t port = a.port("port");
  if (a.failed()) return std::unexpected(a.error());
  if (!redirects) return std::unexpected(fmt::format("Shell operation {} is not available", op));
  // cancel reports nothing back, so a port that is not the caller's current one is left alone and
  // still answered with null.
  redirects->cancel(caller_label, port);
  return ordered_json(nullptr);
}

// The file dialogs answer once the person has chosen: a path, or null when cancelled.
bool run_dialog_op(AppContext& app, const std::string& op, const json& message, const ShellReply& reply) {
  // False means the op is not a dialog and reply is untouched. True means the op is taken: a
  // refusal has already been sent, or the dialog will send the answer.
  if (op != "dialog.open" && op != "dialog.save") return false;
  OpArgs a(op, message);
  // Captures reply by value, since the choice can arrive after this function has returned. The
  // choice has three outcomes: an error, a path, or a success with no path in it, which is the
  // cancelled dialog and becomes null.
  auto answer = [reply](platform::FileChoice choice) {
    if (!choice) return reply(std::unexpected(std::move(choice.error())));
    reply(*choice ? ordered_json(**choice) : ordered_json(nullptr));
  };
  // Borrows reply by reference, which is enough because it runs before the function returns. It
  // hands back true so that a refusal also ends the search for a runner.
  auto refused = [&reply](std::string text) {
    reply(std::unexpected(std::move(text)));
    return true;
  };
  auto dialogs = app.state<platform::Dialogs>();
  const std::string unavailable = fmt::format("Shell operation {} is not available", op);
  if (op == "dialog.open") {
    platform::OpenFileRequest request;
    request.title = a.text("title", std::string(kOpenDialogTitle));
    request.filters = a.filters("filters");
    // An empty defaultPath counts as none: the request's folder is then left at its default
    // instead of being set to an empty text.
    if (auto folder = a.text("defaultPath", ""); !folder.empty()) request.folder = std::move(folder);
    if (a.failed()) return refused(a.error());
    if (!dialogs) return refused(unavailable);
    dialogs->open_file(request, std::move(answer));
    return true;
  }
  platform::SaveFileRequest request;
  request.title = a.text("title", std::string(kSaveDialogTitle));
  request.default_path = a.text("defaultPath", "");
  request.filters = a.filters("filters");
  if (a.failed()) return refused(a.error());
  if (!dialogs) return refused(unavailable);
  dialogs->save_file(request, std::move(answer));
  return true;
}

// contentLength is left out when the size is unknown, so the page can tell that from a size of
// zero. A Progress event without a length is sent as a chunk of 0.
ordered_json progress_payload(const updater::ProgressEvent& event) {
  switch (event.kind) {
    case updater::ProgressEvent::Kind::Started: {
      ordered_json out{{"event", "Started"}};
      if (event.length) out["contentLength"] = *event.length;
      return out;
    }
    case updater::ProgressEvent::Kind::Progress:
      return ordered_json{{"event", "Progress"}, {"chunkLength", event.length.value_or(0)}};
    case updater::ProgressEvent::Kind::Finished:
      break;
  }
  return ordered_json{{"event", "Finished"}};
}

// Does the updater's work inside the job that run_async_shell_op posts, and returns the answer
// instead of sending it. The caller has already limited op to the three names.
Answer run_updater_op(AppContext& app, updater::Updater& updater, const std::string& caller_label,
                      const std::string& op) {
  if (op == "updater.check") {
    auto offer = updater.check();
    if (!offer) return std::unexpected(offer.error());
    // The result has two layers: the outer one holds a failed check, the inner one is empty when
    // there is no update to offer. The second is a normal answer, null.
    if (!*offer) return ordered_json(nullptr);
    return ordered_json{{"version", (*offer)->version},
                        {"currentVersion", (*offer)->current_version},
                        {"date", (*offer)->date},
                        {"body", (*offer)->body}};
  }
  if (op == "updater.download") {
    // The callback borrows caller_label, which lives in the posted job, so it must not be called
    // once download has returned. Progress goes to the asking window alone.
    auto downloaded = updater.download([&app, &caller_label](const updater::ProgressEvent& event) {
      app.events().emit(kUpdaterProgressEvent, progress_payload(event), caller_label);
    });
    if (!downloaded) return std::unexpected(downloaded.error());
    return ordered_json(nullptr);
  }
  // The two names above have returned, so what is left here is updater.install.
  auto installed = updater.install();
  if (!installed) return std::unexpected(installed.error());
  return ordered_json(nullptr);
}
}  // namespace

// Returns true once the op is one of the updater's, whether it was refused on the spot or queued,
// and the caller must then not reply again.
bool run_async_shell_op(AppContext& app, const std::string& caller_label, const std::string& op,
                        const json&, const ShellReply& reply) {
  if (op != "updater.check" && op != "updater.download" && op != "updater.install") return false;
  if (caller_label != kMainWindowLabel) {
    reply(std::unexpected(fmt::format("{} is only available to the main window", op)));
    return true;
  }
  auto updater = app.state<updater::Updater>();
  if (!updater) {
    reply(std::unexpected(fmt::format("Shell operation {} is not available", op)));
    return true;
  }
  // A raw pointer: the updater joins its thread when it goes, so it outlives the job, and a
  // job holding the last reference would end the updater on its own thread.
  updater::Updater* runner = updater.get();
  // The label, op and reply are copied into the job because the caller's references may be gone
  // when it runs. app is held by reference and has to outlive the job.
  const bool queued = updater->post([&app, runner, caller_label, op, reply] {
    if (op == "updater.check") log::info("[Updater] checking for updates");
    Answer answer = run_updater_op(app, *runner, caller_label, op);
    if (!answer) log::error("[Updater] {} failed: {}", op, answer.error());
    // Behind the progress events this op emitted, which the bus delivers on the main thread.
    app.main_thread().post([reply, answer = std::move(answer)] { reply(answer); });
  });
  // A job that was not queued will not run, so its reply has to be sent here; a queued one sends
  // its own. Either way the page gets one answer.
  if (!queued) reply(std::unexpected(fmt::format("Shell operation {} is not available", op)));
  return true;
}


void run_shell_op(AppContext& app, const std::string& caller_label, const std::string& op, const json& message,
                  const ShellReply& reply) {
  // The runners that may answer later come first. The overload below does not know their names and
  // would answer them as unknown operations.
  if (run_dialog_op(app, op, message, reply)) return;
  if (run_async_shell_op(app, caller_label, op, message, reply)) return;
  reply(run_shell_op(app, caller_label, op, message));
}

Answer run_shell_op(AppContext& app, const std::string& caller_label, const std::string& op,
                    const json& message) {
  if (op == "app.version") return ordered_json(kProductVersion);
  if (op == "screen.isComposited") {
    auto screen = app.state<platform::Screen>();
    if (!screen) return std::unexpected(fmt::format("Shell operation {} is not available", op));
    return ordered_json(screen->is_composited());
  }
  {
    // The block ends this reader's life before the one for the remaining operations is declared
    // under the same name.
    OpArgs a(op, message);
    if (auto answered = run_oauth_op(app, caller_label, op, a)) return std::move(*answered);
  }
  // From here on a window manager is required, even by operations that do not use it, such as
  // url.open. An op that must work on a host without windows belongs above this line.
  auto windows = app.state<platform::WindowManager>();
  if (!windows) return std::unexpected(fmt::format("Shell operation {} is not available", op));
  auto& w = *windows;
  OpArgs a(op, message);

  if (op == "autostart.isEnabled" || op == "autostart.enable" || op == "autostart.disable") {
    auto login = app.state<platform::LaunchAtLogin>();
    if (!login) return std::unexpected(fmt::format("Shell operation {} is not available", op));
    if (op == "autostart.enable") return from_status(login->enable());
    if (op == "autostart.disable") return from_status(login->disable());
    auto enabled = login->is_enabled();
    if (!enabled) return std::unexpected(enabled.error().display());
    return ordered_json(*enabled);
  }
  if (op == "url.open") {
    auto opener = app.state<platform::UrlOpener>();
    const std::string url = a.required_text("url");
    if (a.failed()) return std::unexpected(a.error());
    if (!opener) return std::unexpected(fmt::format("Shell operation {} is not available", op));
    return from_status(opener->open(url));
  }
  if (op == "clipboard.writeImage") {
    const std::string png = a.required_text("png");
    if (a.failed()) return std::unexpected(a.error());
    auto clipboard = app.state<platform::Clipboard>();
    if (!clipboard) return std::unexpected(fmt::format("Shell operation {} is not available", op));
    // Decoded and checked here, handed over in memory: the image never touches the disk.
    auto image = platform::decode_png_image(png);
    if (!image) return std::unexpected(image.error().display());
    return from_status(clipboard->write_image(*image));
  }
  if (op == "window.create") {
    platform::WindowOptions options = read_window_options(a);
    if (a.failed()) return std::unexpected(a.error());
    // Checked before create, so a refused address leaves no window behind.
    if (!is_own_page(options.url, w.page_origin())) return std::unexpected(std::string(kOwnPagesOnlyText));
    auto made = w.create(options);
    // Announced after create has succeeded, so a listener is not told of a window that was
    // refused.
    if (made) app.events().emit(kWindowCreatedEvent, nlohmann::json{{"label", options.label}});
    return from_status(made);
  }
  if (op == "monitors") {
    ordered_json out = ordered_json::array();
    for (const auto& m : w.monitors()) out.push_back(to_json(m));
    return out;
  }
  if (op == "cursorPosition") {
    auto p = w.cursor_position();
    if (!p) return std::unexpected(std::string("The pointer position is not available"));
    // The scale is taken at the pointer's own place and turns logical units into physical pixels:
    // (100, 50) on a monitor with scale 2 is answered as (200, 100).
    const double k = scale_at(w, *p);
    return ordered_json{{"x", p->x * k}, {"y", p->y * k}};
  }

  // A page that leaves label out means itself; one that gives it can address another window. The
  // operations below share this value, so a label that is not a text is reported before an unknown
  // op name is.
  const std::string label = a.text("label", caller_label);
  if (a.failed()) return std::unexpected(a.error());
  if (op == "window.exists") return ordered_json(w.exists(label));
  if (auto it = queries().find(op); it != queries().end()) {
    auto s = w.state(label);
    if (!s) return std::unexpected(platform::window_not_found(label).display());
    return ordered_json((*s).*(it->second));
  }
  if (op == "window.geometry") {
    auto s = w.state(label);
    if (!s) return std::unexpected(platform::window_not_found(label).display());
    auto m = w.monitor_of(label);
    // A window on no monitor, or on one whose scale is not above zero, is counted at scale 1
    // instead of collapsing to zero. At scale 1.5 a window 336 wide and 618 high is answered as
    // 504 by 927.
    const double k = m && m->scale_factor > 0 ? m->scale_factor : 1;
    return ordered_json{{"x", s->position.x * k},
                        {"y", s->position.y * k},
                        {"width", s->size.width * k},
                        {"height", s->size.height * k},
                        {"scaleFactor", k}};
  }
  if (op == "window.pointer") {
    // One answer for a pointer poll: whether the window shows, where it is and where the pointer is.
    auto s = w.state(label);
    if (!s) return std::unexpected(platform::window_not_found(label).display());
    auto m = w.monitor_of(label);
    const double k = m && m->scale_factor > 0 ? m->scale_factor : 1;
    // The pointer starts as null so that the key is present even when the position cannot be read.
    // cursorPosition answers the same case with an error, but here the window's part is still
    // worth having.
    ordered_json out{{"visible", s->visible},
                     {"x", s->position.x * k},
                     {"y", s->position.y * k},
                     {"width", s->size.width * k},
                     {"height", s->size.height * k},
                     {"scaleFactor", k},
                     {"pointer", nullptr}};
    if (auto p = w.cursor_position()) {
      // The pointer can be on another monitor than the window, so it gets its own scale: with the
      // window at scale 1 and the pointer at (2000, 100) on a monitor with scale 2, the answer
      // holds (4000, 200).
      const double pk = scale_at(w, *p);
      out["pointer"] = ordered_json{{"x", p->x * pk}, {"y", p->y * pk}};
    }
    return out;
  }
  if (op == "window.watchPointerReach") {
    const bool watch = a.required_flag("watch");
    if (a.failed()) return std::unexpected(a.error());
    auto near = w.watch_pointer_reach(label, watch);
    if (!near) return std::unexpected(near.error().display());
    return ordered_json(*near);
  }
  if (op == "window.monitor") {
    // Tested first to keep two cases apart: a window that does not exist is an error, while an
    // existing one on no monitor is answered with null.
    if (!w.exists(label)) return std::unexpected(platform::window_not_found(label).display());
    auto m = w.monitor_of(label);
    return m ? to_json(*m) : ordered_json(nullptr);
  }

  if (auto it = fixed_flags().find(op); it != fixed_flags().end()) {
    const auto [flag, on] = it->second;
    // Names the page that shows a hidden window, so a reveal nobody asked for can be traced.
    if (on && (flag == platform::WindowFlag::Visible || flag == platform::WindowFlag::Focused)) {
      // The state has to be read before set_flag below, as afterwards the window would already
      // count as visible. A failed read skips the log line and does not stop the operation.
      if (auto s = w.state(label); s && !s->visible) {
        log::info("[WINDOW] {} from '{}' shows the hidden window '{}'", op, caller_label, label);
      }
    }
    return from_status(w.set_flag(label, flag, on));
  }
  if (auto it = setter_flags().find(op); it != setter_flags().end()) {
    // The table supplies the field to read, so window.setSkipTaskbar asks for `skip`. There is no
    // default: leaving the field out is an error, not false.
    const bool value = a.required_flag(it->second.second);
    if (a.failed()) return std::unexpected(a.error());
    return from_status(w.set_flag(label, it->second.first, value));
  }
  if (op == "window.setTitle") {
    auto title = a.required_text("title");
    if (a.failed()) return std::unexpected(a.error());
    return from_status(w.set_title(label, title));
  }
  if (op == "window.setSize") {
    // Items in braces are evaluated left to right, so a message with neither field reports
    // `width`. Parentheses would not promise that order.
    platform::LogicalSize size{a.required_number("width"), a.required_number("height")};
    if (a.failed()) return std::unexpected(a.error());
    return from_status(w.set_size(label, size));
  }
  if (op == "window.setMinSize" || op == "window.setMaxSize") {
    // A null size is not an error here; it is handed on as nullopt, while a malformed one stops at
    // the failed() test.
    auto size = a.size_or_null("size");
    if (a.failed()) return std::unexpected(a.error());
    return from_status(op == "window.setMinSize" ? w.set_min_size(label, size) : w.set_max_size(label, size));
  }
  if (op == "window.setPosition") {
    platform::LogicalPoint p{a.required_number("x"), a.required_number("y")};
    if (a.failed()) return std::unexpected(a.error());
    return from_status(w.set_position(label, p));
  }
  if (op == "window.center") return from_status(w.center(label));
  if (op == "window.setBackgroundColor") {
    auto color = a.color("color");
    // color() records no error for an absent field, so the gap is caught here, before *color is
    // read from an empty optional.
    if (!a.failed() && !color) return std::unexpected(fmt::format("shell op {}: missing `color`", op));
    if (a.failed()) return std::unexpected(a.error());
    // The window and its web view hold separate colours. The window goes first, and if it refuses,
    // the web view keeps the colour it had.
    if (auto s = w.set_background(label, *color); !s) return from_status(s);
    return from_status(w.set_webview_background(label, *color));
  }
  if (op == "window.setTheme") {
    auto theme = a.required_text("theme");
    if (a.failed()) return std::unexpected(a.error());
    // The value and the window are still checked although nothing is set below, so a page with a
    // misspelt theme or label gets an error instead of a false success.
    if (theme != "light" && theme != "dark") return std::unexpected(fmt::format("shell op {}: unknown theme", op));
    if (!w.exists(label)) return std::unexpected(platform::window_not_found(label).display());
    // GTK takes its light or dark look from the desktop for the whole program, not per window.
    return ordered_json(nullptr);
  }
  if (op == "window.setZoom") {
    double zoom = a.required_number("zoom");
    if (a.failed()) return std::unexpected(a.error());
    // The negated form also refuses NaN, for which zoom > 0 is false; testing zoom <= 0 would let
    // it through.
    if (!(zoom > 0)) return std::unexpected(fmt::format("shell op {}: `zoom` must be positive", op));
    return from_status(w.set_zoom(label, zoom));
  }
  if (op == "window.startDragging") return from_status(w.start_dragging(label));
  if (op == "window.close") return from_status(w.request_close(label));
  if (op == "window.destroy") return from_status(w.destroy(label));
  return std::unexpected(fmt::format("Unknown shell operation {}", op));
}

}  // namespace zendaro
