#include "platform/linux/update_transport.hpp"

#include <libsoup/soup.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

namespace zendaro::platform {

namespace {
constexpr guint kTimeoutSeconds = 60;
constexpr std::size_t kReadBytes = 256 * 1024;

std::unexpected<std::string> network(std::string_view text) {
  return std::unexpected(fmt::format("{}{}", kNetworkErrorPrefix, text));
}
std::unexpected<std::string> network(GError* error) {
  auto answer = network(error && error->message ? error->message : "unknown failure");
  g_clear_error(&error);
  return answer;
}

// A session of the calling thread's own: libsoup binds a session to the thread-default context
// it was made under, and the default one belongs to the main loop.
class ThreadSession {
 public:
  ThreadSession() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
    session_ = soup_session_new_with_options("timeout", kTimeoutSeconds, "idle-timeout", kTimeoutSeconds,
                                             "user-agent", "Zendaro-updater", nullptr);
    // The Content-Length then counts the body itself, which the size cap relies on.
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
  }
  ~ThreadSession() {
    g_object_unref(session_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  SoupSession* get() const { return session_; }

 private:
  GMainContext* context_;
  SoupSession* session_ = nullptr;
};

struct Response {
  SoupMessage* message = nullptr;
  GInputStream* body = nullptr;
  ~Response() {
    if (body) {
      g_input_stream_close(body, nullptr, nullptr);
      g_object_unref(body);
    }
    if (message) g_object_unref(message);
  }
};

std::expected<std::string, std::string> resolve(const std::string& base, const char* location) {
  GError* error = nullptr;
  char* resolved = g_uri_resolve_relative(base.c_str(), location, G_URI_FLAGS_NONE, &error);
  if (!resolved) return network(error);
  std::string out = resolved;
  g_free(resolved);
  return out;
}
}  // namespace

SoupUpdateTransport::SoupUpdateTransport(UpdateAddressRule rule) : rule_(rule), cancellable_(g_cancellable_new()) {}

SoupUpdateTransport::~SoupUpdateTransport() { g_object_unref(cancellable_); }

void SoupUpdateTransport::cancel_all() { g_cancellable_cancel(cancellable_); }

std::expected<std::string, std::string> SoupUpdateTransport::fetch_text(const std::string& url, std::size_t max_bytes,
                                                                        std::string_view too_large) {
  std::string out;
  auto streamed = stream(
      url,
      [&](std::optional<std::uint64_t> length) -> Answer {
        if (length && *length > max_bytes) return std::unexpected(std::string(too_large));
        return {};
      },
      [&](std::span<const std::byte> chunk) -> Answer {
        if (out.size() + chunk.size() > max_bytes) return std::unexpected(std::string(too_large));
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
      });
  if (!streamed) return std::unexpected(streamed.error());
  return out;
}

UpdateTransport::Answer SoupUpdateTransport::stream(const std::string& url, const OnStart& on_start,
                                                    const OnChunk& on_chunk) {
  ThreadSession session;
  std::string current = url;
  for (int hop = 0;; ++hop) {
    if (hop > kMaxRedirects) return std::unexpected(std::string(kTooManyRedirectsText));
    if (!update_address_allowed(current, rule_)) {
      return std::unexpected(std::string(hop == 0 ? kAddressRefusedText : kRedirectRefusedText));
    }
    Response response;
    response.message = soup_message_new("GET", current.c_str());
    if (!response.message) return network(fmt::format("{} is not a valid address", current));
    soup_message_add_flags(response.message, SOUP_MESSAGE_NO_REDIRECT);
    GError* error = nullptr;
    response.body = soup_session_send(session.get(), response.message, cancellable_, &error);
    if (!response.body) return network(error);

    const guint status = soup_message_get_status(response.message);
    SoupMessageHeaders* headers = soup_message_get_response_headers(response.message);
    if (SOUP_STATUS_IS_REDIRECTION(status)) {
      const char* location = soup_message_headers_get_one(headers, "Location");
      if (!location) return network(fmt::format("the server answered {} without a Location", status));
      auto next = resolve(current, location);
      if (!next) return std::unexpected(next.error());
      current = std::move(*next);
      continue;
    }
    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
      const char* reason = soup_message_get_reason_phrase(response.message);
      return network(fmt::format("the server answered {} {}", status, reason ? reason : ""));
    }

    std::optional<std::uint64_t> length;
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    if (auto started = on_start(length); !started) return started;
    std::vector<std::byte> buffer(kReadBytes);
    for (;;) {
      const gssize n = g_input_stream_read(response.body, buffer.data(), buffer.size(), cancellable_, &error);
      if (n < 0) return network(error);
      if (n == 0) return {};
      if (auto taken = on_chunk(std::span(buffer.data(), static_cast<std::size_t>(n))); !taken) return taken;
    }
  }
}

}  // namespace zendaro::platform
