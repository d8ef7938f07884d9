#include "platform/linux/oauth_listener.hpp"

#include <libsoup/soup.h>

#include <cstring>

#include "util/log.hpp"

namespace zendaro::platform {

struct SoupOAuthListener::Listener {
  SoupServer* server = nullptr;
  std::uint16_t port = 0;
  std::string body;
  Redirect on_redirect;
  guint head_timeout_ms = 0;
};

namespace {
constexpr const char* kHeadTimerKey = "zendaro-head-timer";
constexpr const char* kTimedOutKey = "zendaro-head-timed-out";
constexpr guint kHeadTooLargeStatus = 431;

struct PendingRedirect {
  std::weak_ptr<SoupOAuthListener::Listener> listener;
  std::string url;
};

// Tells the listener's owner from the main loop; the listener may be gone by then.
void post_redirect(PendingRedirect* pending) {
  GSource* idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      +[](gpointer data) -> gboolean {
        auto* p = static_cast<PendingRedirect*>(data);
        if (auto alive = p->listener.lock(); alive && alive->on_redirect) alive->on_redirect(alive->port, p->url);
        return G_SOURCE_REMOVE;
      },
      pending, +[](gpointer data) { delete static_cast<PendingRedirect*>(data); });
  g_source_attach(idle, g_main_context_get_thread_default());
  g_source_unref(idle);
}

void drop_source(gpointer data) {
  auto* source = static_cast<GSource*>(data);
  g_source_destroy(source);
  g_source_unref(source);
}

// Shutting the socket down, not closing it, lets libsoup see the end of input and tidy up the
// connection its own way.
gboolean on_head_timeout(gpointer data) {
  auto* message = static_cast<SoupServerMessage*>(data);
  // libsoup takes the end of input for the end of the head: what it read so far must not then
  // pass for a request.
  g_object_set_data(G_OBJECT(message), kTimedOutKey, GINT_TO_POINTER(1));
  if (GSocket* socket = soup_server_message_get_socket(message)) g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  return G_SOURCE_REMOVE;
}

// The timer lives as message data: it goes when the head is in, or with the message itself, so
// it never fires on a message that is gone.
void on_request_started(SoupServer*, SoupServerMessage* message, gpointer data) {
  const auto* listener = static_cast<const SoupOAuthListener::Listener*>(data);
  GSource* timer = g_timeout_source_new(listener->head_timeout_ms);
  g_source_set_callback(timer, on_head_timeout, message, nullptr);
  g_source_attach(timer, g_main_context_get_thread_default());
  g_object_set_data_full(G_OBJECT(message), kHeadTimerKey, timer, drop_source);
  g_signal_connect(message, "got-headers", G_CALLBACK(+[](SoupServerMessage* m, gpointer) {
                     g_object_set_data(G_OBJECT(m), kHeadTimerKey, nullptr);
                   }),
                   nullptr);
}

// The head as it came: request line, header lines, blank line. libsoup keeps header lines as
// they were sent, so this counts what the browser sent.
std::size_t head_bytes(SoupServerMessage* message, const std::string& target) {
  std::size_t bytes = std::strlen(soup_server_message_get_method(message)) + 1 + target.size() + 1 +
                      std::strlen("HTTP/1.1") + 2 + 2;
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      +[](const char* name, const char* value, gpointer sum) {
        *static_cast<std::size_t*>(sum) += std::strlen(name) + 2 + std::strlen(value) + 2;
      },
      &bytes);
  return bytes;
}

void set_text(SoupServerMessage* message, guint status, const char* reason) {
  soup_server_message_set_status(message, status, reason);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
}
}  // namespace

SoupOAuthListener::SoupOAuthListener(std::chrono::milliseconds head_timeout) : head_timeout_(head_timeout) {}

SoupOAuthListener::~SoupOAuthListener() {
  while (!listeners_.empty()) stop(listeners_.begin()->first);
}

std::expected<std::uint16_t, std::string> SoupOAuthListener::start(const std::vector<std::uint16_t>& ports,
                                                                   std::string body, Redirect on_redirect) {
  for (std::uint16_t port : ports) {
    if (listeners_.contains(port)) continue;
    SoupServer* server = soup_server_new("server-header", "Zendaro", nullptr);
    // Loopback only: the redirect comes from this machine's browser and nowhere else.
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    GError* error = nullptr;
    const gboolean bound = soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!bound) {
      g_clear_error(&error);
      g_object_unref(server);
      continue;
    }

    auto listener = std::make_shared<Listener>();
    listener->server = server;
    listener->port = port;
    listener->body = std::move(body);
    listener->on_redirect = std::move(on_redirect);
    listener->head_timeout_ms = static_cast<guint>(head_timeout_.count());
    g_signal_connect(server, "request-started", G_CALLBACK(on_request_started), listener.get());
    // The early handler answers every request once its head is in, so no body is ever read.
    std::weak_ptr<Listener> weak = listener;
    soup_server_add_early_handler(
        server, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
          auto* self = static_cast<std::weak_ptr<Listener>*>(data);
          auto l = self->lock();
          if (!l || g_object_get_data(G_OBJECT(message), kTimedOutKey)) return;
          GUri* uri = soup_server_message_get_uri(message);
          const std::string path = uri ? g_uri_get_path(uri) : "";
          const char* query = uri ? g_uri_get_query(uri) : nullptr;
          const std::string target = query ? path + "?" + query : path;
          const char* method = soup_server_message_get_method(message);
          switch (classify_oauth_request(method, path, head_bytes(message, target))) {
            case OAuthReply::HeadTooLarge:
              set_text(message, kHeadTooLargeStatus, "Request Header Fields Too Large");
              soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
              return;
            case OAuthReply::MethodNotAllowed:
              set_text(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
              soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow", "GET");
              return;
            case OAuthReply::NotFound:
              set_text(message, SOUP_STATUS_NOT_FOUND, nullptr);
              return;
            case OAuthReply::Redirect:
              break;
          }
          set_text(message, SOUP_STATUS_OK, nullptr);
          soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, l->body.data(),
                                           l->body.size());
          // Told once the browser has the whole page, and from the loop rather than inside libsoup's
          // callback: whoever hears it may stop this very listener, and a stop before the page is
          // written would leave the browser with a broken connection instead of the landing page.
          auto* pending = new PendingRedirect{l, oauth_redirect_url(l->port, path, query ? std::optional<std::string_view>(query)
                                                                                         : std::nullopt)};
          g_signal_connect_data(
              message, "finished",
              G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                auto* p = static_cast<PendingRedirect*>(data);
                post_redirect(new PendingRedirect{p->listener, p->url});
              }),
              pending, +[](gpointer data, GClosure*) { delete static_cast<PendingRedirect*>(data); },
              GConnectFlags{});
        },
        new std::weak_ptr<Listener>(weak), +[](gpointer data) { delete static_cast<std::weak_ptr<Listener>*>(data); });

    listeners_.emplace(port, std::move(listener));
    log::info("[OAUTH] Sign-in listener ready on 127.0.0.1:{}", port);
    return port;
  }
  return std::unexpected(oauth_ports_busy_text(ports));
}

void SoupOAuthListener::stop(std::uint16_t port) {
  auto it = listeners_.find(port);
  if (it == listeners_.end()) return;
  std::shared_ptr<Listener> listener = std::move(it->second);
  listeners_.erase(it);
  g_signal_handlers_disconnect_by_data(listener->server, listener.get());
  soup_server_disconnect(listener->server);
  // The server's handlers (and their weak references) go with it.
  g_object_unref(listener->server);
  listener->server = nullptr;
  log::info("[OAUTH] Sign-in listener on port {} stopped", port);
}

}  // namespace zendaro::platform
