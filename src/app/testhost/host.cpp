#include "app/testhost/host.hpp"

#include <glib-unix.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstdio>
#include <random>

#include <fmt/format.h>

#include "app/testhost/activity_control.hpp"
#include "app/testhost/notification_control.hpp"
#include "app/testhost/screen_control.hpp"
#include "app/testhost/clock_control.hpp"
#include "app/testhost/quick_actions_control.hpp"
#include "app/testhost/signin_control.hpp"
#include "lib/app_context.hpp"
#include "platform/embedded_files.hpp"
#include "platform/fake/app_icon_lookup.hpp"
#include "platform/fake/keychain.hpp"
#include "platform/fake/url_opener.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/update_transport.hpp"
#include "platform/linux/oauth_listener.hpp"
#include "services/app_icons_service.hpp"
#include "services/keychain.hpp"
#include "services/quick_actions.hpp"
#include "util/json_fields.hpp"
#include "util/log.hpp"

namespace zendaro::testhost {

namespace {
using nlohmann::json;

constexpr const char* kTokenHeader = "X-Zendaro-Token";
constexpr const char* kSessionCookie = "zendaro_session";
constexpr std::string_view kBrowserIconPath = "favicon.ico";
// The cached app icons, named by full path in the "path" query parameter as under zendaro://app/.
constexpr std::string_view kLocalFilePath = "/local-file";
// Twice the bridge's cap: a message between the two gets the bridge's refusal as a reply;
// past this the socket itself closes (code 1009) before the message is held whole.
constexpr gint64 kMaxMessage = 2 * static_cast<gint64>(kMaxBridgeMessageBytes);
// How long a quit waits for the sockets to finish their close handshakes.
constexpr guint kCloseDeadlineMs = 3000;

std::string query_value(SoupServerMessage* message, const char* key, GUriParamsFlags flags = G_URI_PARAMS_NONE) {
  GUri* uri = soup_server_message_get_uri(message);
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  if (!query) return {};
  GHashTable* params = g_uri_parse_params(query, -1, "&", flags, nullptr);
  if (!params) return {};
  const char* value = static_cast<const char*>(g_hash_table_lookup(params, key));
  std::string out = value ? value : "";
  g_hash_table_unref(params);
  return out;
}

std::string cookie_value(SoupServerMessage* message, const char* name) {
  const char* header = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
  if (!header) return {};
  GHashTable* cookies = soup_header_parse_semi_param_list(header);
  const char* value = static_cast<const char*>(g_hash_table_lookup(cookies, name));
  std::string out = value ? value : "";
  soup_header_free_param_list(cookies);
  return out;
}

std::string random_session() {
  std::random_device source;
  std::string out;
  for (int i = 0; i < 8; ++i) out += fmt::format("{:08x}", source());
  return out;
}

// Same time whatever the guess, so the token cannot be found a character at a time.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool valid_label(const std::string& label) {
  if (label.empty() || label.size() > 64) return false;
  for (char c : label) {
    if (!(g_ascii_isalnum(c) || c == '-' || c == '_')) return false;
  }
  return true;
}

// Bridge messages are small and answered one by one: send each at once.
void send_immediately(SoupServerMessage* message) {
  if (GSocket* socket = soup_server_message_get_socket(message)) {
    g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
  }
}

std::string bytes_text(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return std::string(data ? data : "", size);
}
}  // namespace

struct TestHost::Connection {
  TestHost* host = nullptr;
  SoupWebsocketConnection* socket = nullptr;
  std::string label;  // empty for a control connection
  bool control = false;
  // This connection's own listens; the bus counts them per label, summed over its connections.
  std::map<std::string, int, std::less<>> listening;
};

TestHost::TestHost(const platform::EmbeddedFiles& files, std::uint16_t port, std::string token)
    : files_(files),
      port_(port),
      token_(std::move(token)),
      session_(random_session()),
      clock_(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now())),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  // A dialog has nobody to click it here: it is shown on standard error and answered at once.
  dialogs_->on_shown = [](const platform::FakeDialogs::Shown& dialog) {
    log::error("[dialog] {}: {}", dialog.title, dialog.text);
  };
  // A queued app pick is answered as the desktop's chooser answers it.
  dialogs_->open_choice = platform::program_of_choice;
  // After the reply that asked for it, and once every socket has sent what it holds.
  lifecycle_->on_quit = [this](int) { executor_.post([this] { close_connections_then_quit(); }); };
}

TestHost::~TestHost() {
  *alive_ = false;
  for (auto& [key, connection] : connections_) {
    g_signal_handlers_disconnect_by_data(connection->socket, connection.get());
    g_object_unref(connection->socket);
  }
  connections_.clear();
  if (server_) {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  g_main_loop_unref(loop_);
}

void TestHost::add_plugins(AppContext& app) {
  app.manage<platform::UrlOpener>(urls_);
  app.manage<platform::Screen>(screen_);
  app.manage<platform::Clipboard>(clipboard_);
  app.manage<platform::LaunchAtLogin>(login_items_);
  app.manage<platform::Dialogs>(dialogs_);
  app.manage<platform::Notifier>(notifier_);
  // The real updater against the test's stand-in; progress is throttled on real time.
  app.manage(std::make_shared<updater::Updater>(
      update_config_, std::make_shared<platform::SoupUpdateTransport>(update_config_.rule), activity_clock_));
  app.manage<platform::AppLifecycle>(lifecycle_);
  app.manage<platform::InputSampler>(sampler_);
  // No desktop entries here: keys are answered, icon files come only from what a test puts there.
  app.manage<platform::AppIconLookup>(std::make_shared<platform::FakeAppIconLookup>());
  app.manage(std::make_shared<SessionKeychain>(keychain_));
  // The real listener: a test's browser signs in against it as a person's would.
  app.manage<platform::OAuthListener>(std::make_shared<platform::SoupOAuthListener>());
  app.manage<platform::GlobalShortcut>(shortcut_);
  app.manage<platform::Tray>(tray_);
}

Status TestHost::build(AppContext& app, Bridge& bridge, const StaticConfig&) {
  app_ = &app;
  bridge_ = &bridge;
  app.manage<platform::WindowManager>(windows_);
  windows_->on_window_opened([this](const std::string& label, const std::string& url) {
    broadcast_control({{"kind", "window-opened"}, {"label", label}, {"url", url}});
  });
  windows_->on_window_closed([this](const std::string& label, const std::string& url) {
    broadcast_control({{"kind", "window-closed"}, {"label", label}, {"url", url}});
  });

  server_ = soup_server_new("server-header", "zendaro-testhost", nullptr);
  // Loopback only, and the desktop bridge compresses nothing: deflating each message cost a large
  // answer (a year of tasks) a third of its time here.
  soup_server_remove_websocket_extension(server_, SOUP_TYPE_WEBSOCKET_EXTENSION_DEFLATE);
  soup_server_add_early_handler(server_, nullptr, &TestHost::early_handler, this, nullptr);
  soup_server_add_handler(server_, nullptr, &TestHost::http_handler, this, nullptr);
  // The socket paths have handlers of their own, which the catch-all early handler does not
  // cover: these refuse the handshake before the WebSocket handler sees it.
  for (const char* path : {"/ipc", "/control"}) {
    soup_server_add_handler(server_, path, &TestHost::early_handler, this, nullptr);
  }
  soup_server_add_websocket_handler(
      server_, "/ipc", nullptr, nullptr,
      +[](SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* socket, gpointer self) {
        static_cast<TestHost*>(self)->open_ipc(message, socket);
      },
      this, nullptr);
  soup_server_add_websocket_handler(
      server_, "/control", nullptr, nullptr,
      +[](SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* socket, gpointer self) {
        auto* host = static_cast<TestHost*>(self);
        if (!host->authorized(message, "/control")) {
          soup_websocket_connection_close(socket, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, "unauthorized");
          return;
        }
        send_immediately(message);
        host->open_control(socket);
      },
      this, nullptr);

  // Loopback only: nothing outside this machine can reach the host.
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port_);
  GError* error = nullptr;
  const gboolean listening = soup_server_listen(server_, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    std::string text = error ? error->message : "cannot listen";
    g_clear_error(&error);
    return fail(Error::io(text));
  }
  GSList* uris = soup_server_get_uris(server_);
  if (uris) port_ = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  windows_->set_page_origin("http://127.0.0.1:" + std::to_string(port_));
  return {};
}

int TestHost::run_loop(const std::function<void()>& ready) {
  auto quit_on_signal = +[](gpointer data) -> gboolean {
    static_cast<TestHost*>(data)->lifecycle_->quit(0);
    return G_SOURCE_CONTINUE;
  };
  const guint term = g_unix_signal_add(SIGTERM, quit_on_signal, this);
  const guint interrupt = g_unix_signal_add(SIGINT, quit_on_signal, this);
  executor_.post([this, ready] {
    ready();
    if (!lifecycle_->quit_status) log::info("listening on http://127.0.0.1:{}", port_);
  });
  g_main_loop_run(loop_);
  if (close_deadline_) g_source_remove(close_deadline_);
  close_deadline_ = 0;
  g_source_remove(term);
  g_source_remove(interrupt);
  return lifecycle_->quit_status.value_or(0);
}

TestHost::Credential TestHost::credential(SoupServerMessage* message) const {
  const char* header =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), kTokenHeader);
  if (header && same_secret(header, token_)) return Credential::Token;
  if (same_secret(query_value(message, "token"), token_)) return Credential::Token;
  if (same_secret(cookie_value(message, kSessionCookie), session_)) return Credential::Session;
  return Credential::None;
}

bool TestHost::authorized(SoupServerMessage* message, const char* path) const {
  const Credential given = credential(message);
  // The cookie is the page's: a test driver on /control shows the token itself.
  if (g_str_equal(path, "/control")) return given == Credential::Token;
  return given != Credential::None;
}

void TestHost::early_handler(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
  auto* host = static_cast<TestHost*>(self);
  if (host->authorized(message, path)) return;
  // Setting a status here stops every later handler, the WebSocket handshake included.
  soup_server_message_set_status(message, SOUP_STATUS_UNAUTHORIZED, nullptr);
  const char body[] = "Unauthorized";
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, body, sizeof(body) - 1);
}

void TestHost::http_handler(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
  // The socket paths are answered by their WebSocket handlers, which run after this one.
  if (g_str_equal(path, "/ipc") || g_str_equal(path, "/control")) return;
  static_cast<TestHost*>(self)->serve_file(message);
}

void TestHost::serve_file(SoupServerMessage* message) {
  const char* method = soup_server_message_get_method(message);
  if (!g_str_equal(method, "GET") && !g_str_equal(method, "HEAD")) {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  GUri* uri = soup_server_message_get_uri(message);
  if (uri && g_uri_get_path(uri) == kLocalFilePath) {
    serve_local_file(message);
    return;
  }
  auto embedded = platform::embedded_path_for_request(uri ? g_uri_get_path(uri) : "/");
  auto file = embedded ? files_.read(*embedded) : std::nullopt;
  if (!file && embedded == kBrowserIconPath) {
    // A browser tab asks for an icon the app's windows never show: "none", not a failed load.
    soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
    return;
  }
  if (!file) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  // Only the document's address carries the token; its scripts, styles and socket carry this.
  if (credential(message) == Credential::Token) {
    soup_message_headers_append(
        headers, "Set-Cookie",
        fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", kSessionCookie, session_).c_str());
  }
  soup_server_message_set_response(message, file->mime_type.c_str(), SOUP_MEMORY_COPY, file->bytes.data(),
                                   file->bytes.size());
}

void TestHost::serve_local_file(SoupServerMessage* message) {
  // "+" is a space, as the page's URLSearchParams writes it.
  const std::string requested = query_value(message, "path", G_URI_PARAMS_WWW_FORM);
  auto bytes = requested.empty() || !app_ ? std::nullopt : app_icons::read_active_icon_file(app_->profiles(), requested);
  if (!bytes) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
  soup_server_message_set_response(message, "image/png", SOUP_MEMORY_COPY, bytes->data(), bytes->size());
}

Bridge::Send TestHost::sender(Connection& connection) {
  std::weak_ptr<bool> alive = alive_;
  Connection* target = &connection;
  return [this, alive, target](std::string text) {
    executor_.post([this, alive, target, text = std::move(text)] {
      auto still = alive.lock();
      if (!still || !*still || !connections_.contains(target)) return;
      if (soup_websocket_connection_get_state(target->socket) == SOUP_WEBSOCKET_STATE_OPEN) {
        soup_websocket_connection_send_text(target->socket, text.c_str());
      }
    });
  };
}

void TestHost::open_ipc(SoupServerMessage* message, SoupWebsocketConnection* socket) {
  if (!authorized(message, "/ipc")) {
    soup_websocket_connection_close(socket, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, "unauthorized");
    return;
  }
  const std::string label = query_value(message, "label");
  if (!valid_label(label)) {
    soup_websocket_connection_close(socket, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, "a window label is required");
    return;
  }
  send_immediately(message);
  // The first connection of a label attaches the window; later ones (a test's own socket, a
  // reloaded page before the old one has gone) share its events.
  const bool first = !label_connected(label);
  Connection& connection = add_connection(socket);
  connection.label = label;
  if (first) {
    std::weak_ptr<bool> alive = alive_;
    app_->events().attach_window(label, [this, alive, label](const std::string& event, const nlohmann::ordered_json& payload) {
      auto still = alive.lock();
      if (still && *still) deliver_event(label, event, payload);
    });
  }
  g_signal_connect(socket, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
                     auto* c = static_cast<Connection*>(data);
                     if (type == SOUP_WEBSOCKET_DATA_TEXT) c->host->on_ipc_message(*c, bytes_text(bytes));
                   }),
                   &connection);
}

void TestHost::open_control(SoupWebsocketConnection* socket) {
  Connection& connection = add_connection(socket);
  connection.control = true;
  g_signal_connect(socket, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
                     auto* c = static_cast<Connection*>(data);
                     if (type == SOUP_WEBSOCKET_DATA_TEXT) c->host->on_control_message(*c, bytes_text(bytes));
                   }),
                   &connection);
}

TestHost::Connection& TestHost::add_connection(SoupWebsocketConnection* socket) {
  auto owned = std::make_unique<Connection>();
  Connection& connection = *owned;
  connection.host = this;
  connection.socket = socket;
  g_object_ref(socket);
  connections_.emplace(&connection, std::move(owned));
  soup_websocket_connection_set_max_incoming_payload_size(socket, kMaxMessage);
  g_signal_connect(socket, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer data) {
                     auto* c = static_cast<Connection*>(data);
                     c->host->on_closed(*c);
                   }),
                   &connection);
  return connection;
}

bool TestHost::label_connected(const std::string& label) const {
  for (const auto& [key, connection] : connections_) {
    if (!connection->control && connection->label == label) return true;
  }
  return false;
}

void TestHost::deliver_event(const std::string& label, const std::string& event,
                             const nlohmann::ordered_json& payload) {
  // Already on the main thread: sent at once, an event goes out before the reply to any request
  // that arrived after it was emitted.
  std::optional<std::string> text;
  for (auto& [key, connection] : connections_) {
    if (connection->control || connection->label != label || !connection->listening.contains(event)) continue;
    if (soup_websocket_connection_get_state(connection->socket) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    if (!text) text = Bridge::event_text(event, payload);
    soup_websocket_connection_send_text(connection->socket, text->c_str());
  }
}

void TestHost::on_ipc_message(Connection& connection, const std::string& text) {
  // Listens are kept per connection, so one socket of a label cannot withdraw another's.
  if (text.size() <= kMaxBridgeMessageBytes && text.find("listen") != std::string::npos) {
    // A refused message is discarded here and answered by the bridge below.
    const json message = parse_bridge_message(text).value;
    const std::string kind = message.is_object() ? message.value("kind", "") : "";
    if (kind == "listen" || kind == "unlisten") {
      const std::string event = message.value("event", "");
      if (kind == "listen") {
        ++connection.listening[event];
      } else {
        auto it = connection.listening.find(event);
        if (it == connection.listening.end()) return;
        if (--it->second == 0) connection.listening.erase(it);
      }
    }
  }
  // The label is the connection's, never one the message names.
  bridge_->handle(connection.label, text, sender(connection));
}

void TestHost::on_closed(Connection& connection) {
  if (!connection.control) {
    for (const auto& [event, count] : connection.listening) {
      for (int i = 0; i < count; ++i) app_->events().unlisten(connection.label, event);
    }
  }
  const std::string label = connection.control ? std::string() : connection.label;
  g_signal_handlers_disconnect_by_data(connection.socket, &connection);
  SoupWebsocketConnection* socket = connection.socket;
  connections_.erase(&connection);
  g_object_unref(socket);
  if (!label.empty() && !label_connected(label)) app_->events().detach_window(label);
  if (quitting_ && connections_.empty()) g_main_loop_quit(loop_);
}

void TestHost::close_connections_then_quit() {
  if (quitting_) return;
  quitting_ = true;
  if (connections_.empty()) {
    g_main_loop_quit(loop_);
    return;
  }
  // A close frame goes out after everything queued before it, and "closed" comes once the peer
  // has answered it: then the last replies are with the callers.
  for (auto& [key, connection] : connections_) {
    if (soup_websocket_connection_get_state(connection->socket) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(connection->socket, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
  }
  close_deadline_ = g_timeout_add(kCloseDeadlineMs, +[](gpointer self) -> gboolean {
    auto* host = static_cast<TestHost*>(self);
    host->close_deadline_ = 0;
    g_main_loop_quit(host->loop_);
    return G_SOURCE_REMOVE;
  }, this);
}

void TestHost::broadcast_control(const json& message) {
  const std::string text = message.dump();
  for (auto& [key, connection] : connections_) {
    if (connection->control && soup_websocket_connection_get_state(connection->socket) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_send_text(connection->socket, text.c_str());
    }
  }
}

void TestHost::on_control_message(Connection& connection, const std::string& text) {
  BridgeMessage parsed = parse_bridge_message(text);
  json request = std::move(parsed.value);
  json reply = {{"id", nullptr}};
  if (request.is_object() && request.contains("id")) reply["id"] = request["id"];
  std::expected<json, std::string> outcome = std::unexpected(std::string("a request needs an op"));
  if (parsed.refused) {
    log::error("[control] refused a control message: {}", *parsed.refused);
    reply["id"] = std::move(parsed.id);
    outcome = std::unexpected(*parsed.refused);
  } else if (auto op = json_fields::text_field(request, "op")) {
    const json args = request.contains("args") && request["args"].is_object() ? request["args"] : json::object();
    outcome = control_op(*op, args);
  }
  reply["ok"] = outcome.has_value();
  if (outcome) {
    reply["value"] = *outcome;
  } else {
    reply["error"] = outcome.error();
  }
  if (soup_websocket_connection_get_state(connection.socket) == SOUP_WEBSOCKET_STATE_OPEN) {
    soup_websocket_connection_send_text(connection.socket, reply.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  }
}

std::expected<json, std::string> TestHost::control_op(const std::string& op, const json& args) {
  auto text_arg = [&args](const char* key) { return json_fields::text_field(args, key); };
  if (op == "windows.dump") {
    json out = json::array();
    for (const auto& label : windows_->labels()) {
      if (auto state = windows_->state(label)) out.push_back(json(to_json(*state)));
    }
    return out;
  }
  if (op == "window.closeRequest") {
    auto label = text_arg("label");
    if (!label) return std::unexpected(std::string("window.closeRequest needs args.label"));
    auto closed = windows_->request_close(*label);
    if (!closed) return std::unexpected(closed.error().display());
    return json(nullptr);
  }
  if (auto answered = handle_clock_control(op, args, clock_)) return *answered;
  if (auto answered = handle_activity_control(op, args, *sampler_)) return *answered;
  if (op == "events.emit") {
    auto event = text_arg("event");
    if (!event) return std::unexpected(std::string("events.emit needs args.event"));
    std::optional<std::string> target = text_arg("target");
    app_->events().emit(*event, args.contains("payload") ? args["payload"] : json(nullptr), target);
    return json(nullptr);
  }
  if (op == "autostart.dump") {
    return json{{"enabled", login_items_->enabled}, {"enables", login_items_->enables},
                {"disables", login_items_->disables}};
  }
  // What the last clipboard.writeImage put on the clipboard, or null.
  if (op == "clipboard.dump") {
    if (!clipboard_->image) return json(nullptr);
    return json{{"width", clipboard_->image->width}, {"height", clipboard_->image->height},
                {"bytes", clipboard_->image->bytes.size()}, {"writes", clipboard_->writes}};
  }
  if (op == "dialogs.queue") {
    auto answer = text_arg("answer");
    if (!answer) return std::unexpected(std::string("dialogs.queue needs args.answer"));
    dialogs_->queue_answer(*answer);
    return json(nullptr);
  }
  // The file dialogs asked for so far, in order: what a save dialog offered as its name.
  if (op == "dialogs.asked") {
    json list = json::array();
    for (const auto& asked : dialogs_->asked()) {
      list.push_back({{"kind", asked.kind == platform::FakeDialogs::Asked::Kind::Save ? "save" : "open"},
                      {"title", asked.title},
                      {"start", asked.start ? json(*asked.start) : json(nullptr)}});
    }
    return list;
  }
  if (auto answered = handle_notification_control(op, args, *notifier_)) return *answered;
  if (auto answered = handle_screen_control(op, args, *screen_)) return *answered;
  if (auto answered = handle_monitor_control(op, args, *windows_)) return *answered;
  if (auto answered = handle_quick_actions_control(op, args, *tray_, *shortcut_)) return *answered;
  if (auto answered = handle_signin_control(op, args, {*urls_, *keychain_, *windows_})) return *answered;
  // How often restart_app restarted the program (here it only counts).
  if (op == "app.restarts") return json(lifecycle_->restarts);
  if (op == "app.quit") {
    // After this reply has gone out.
    executor_.post([this] { lifecycle_->quit(0); });
    return json(nullptr);
  }
  return std::unexpected("Unknown control op " + op);
}

}  // namespace zendaro::testhost
