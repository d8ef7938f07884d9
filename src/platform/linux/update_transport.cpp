/*
 * Runs the updater's downloads as blocking GETs on the caller's thread. stream does the work: it
 * follows redirects itself, checks each address, then hands the final body to on_chunk piece by
 * piece; fetch_text is stream with a buffer and a size cap. A StallWatch thread runs beside each
 * stream and cancels it when too few body bytes arrive within a window. Its cancellable is chained
 * to the transport's own, so cancel_all, called from another thread, ends a blocked read as well.
 */
#include "platform/linux/update_transport.hpp"

#include <libsoup/soup.h>

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zendaro::platform {

namespace {
constexpr guint kTimeoutSeconds = 60;
constexpr std::size_t kReadBytes = 256 * 1024;

std::unexpected<std::string> network(std::string_view text) {
  return std::unexpected(fmt::format("{}{}", kNetworkErrorPrefix, text));
}
// Takes over the error and frees it; a null one becomes "unknown failure".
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
  // Undoes the constructor in reverse, so the session goes while its context is still the thread's
  // default. The pop must run on the thread that pushed.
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

// Owns one hop's message and body. Each turn of the redirect loop has its own, so a redirect's
// body is closed before the next request.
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

// Watches one transfer from a thread of its own: the transfer's reads block in the kernel, so
// nothing on their own thread could notice that too little arrives. A stall cancels the
// transfer's own cancellable, which cancel_all reaches too.
class StallWatch {
 public:
  StallWatch(GCancellable* parent, StallRule rule) : parent_(parent), rule_(rule), transfer_(g_cancellable_new()) {
    // Called at once when the parent is already cancelled: later calls fail at once.
    handler_ = g_cancellable_connect(
        parent_, G_CALLBACK(+[](GCancellable*, gpointer transfer) { g_cancellable_cancel(G_CANCELLABLE(transfer)); }),
        transfer_, nullptr);
    // Started last, so that watch finds the fields it reads already set.
    thread_ = std::thread([this] { watch(); });
  }
  // The thread is joined before anything it uses is released. g_cancellable_disconnect then waits
  // for a handler still running in cancel_all, so that handler cannot touch transfer_ after the
  // unref.
  ~StallWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    g_cancellable_disconnect(parent_, handler_);
    g_object_unref(transfer_);
  }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  GCancellable* cancellable() const { return transfer_; }
  void arrived(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      window_bytes_ += bytes;
    }
    wake_.notify_all();
  }
  bool stalled() const { return stalled_.load(); }

 private:
  // Sleeps until the window ends, the minimum is reached or the transfer is over. With a minimum
  // of 1000 bytes, say, chunks of 600 and 500 make 1100: the count returns to 0, the extra 100 are
  // dropped and a full window starts. Had only the 600 come by the deadline, the wait would return
  // false and the transfer be cancelled.
  void watch() {
    std::unique_lock lock(mutex_);
    auto window_end = std::chrono::steady_clock::now() + rule_.window;
    while (!done_) {
      if (wake_.wait_until(lock, window_end, [this] { return done_ || window_bytes_ >= rule_.min_bytes; })) {
        if (done_) return;
        // Enough came: a new window starts now.
        window_bytes_ = 0;
        window_end = std::chrono::steady_clock::now() + rule_.window;
        continue;
      }
      // Set before the cancel, so that stream, woken by it, already sees why its read failed.
      stalled_ = true;
      g_cancellable_cancel(transfer_);
      return;
    }
  }

  GCancellable* parent_;
  StallRule rule_;
  GCancellable* transfer_;
  gulong handler_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t window_bytes_ = 0;
  bool done_ = false;
  std::atomic<bool> stalled_{false};
  std::thread thread_;
};

// Location may be relative: b against a base path of /files/a gives /files/b.
std::expected<std::string, std::string> resolve(const std::string& base, const char* location) {
  GError* error = nullptr;
  char* resolved = g_uri_resolve_relative(base.c_str(), location, G_URI_FLAGS_NONE, &error);
  if (!resolved) return network(error);
  std::string out = resolved;
  g_free(resolved);
  return out;
}
}  // namespace

SoupUpdateTransport::SoupUpdateTransport(UpdateAddressRule rule, StallRule stall)
    : rule_(rule), stall_(stall), cancellable_(g_cancellable_new()) {}

SoupUpdateTransport::~SoupUpdateTransport() { g_object_unref(cancellable_); }

// The cancellable is never reset, so the transport stays cancelled for good.
void SoupUpdateTransport::cancel_all() { g_cancellable_cancel(cancellable_); }

// The cap is checked twice, as the server may announce no length: first against that length, then
// before each append. With a cap of 100 and 90 bytes held, a chunk of 20 is refused, so out never
// passes the cap.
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
  // One watch for every hop: a redirect chain that drips is as stalled as a body that does.
  StallWatch watch(cancellable_, stall_);
  // A stall surfaces as an ordinary cancellation error, so the watch is asked first to tell it
  // from cancel_all.
  auto failed = [&watch](GError* error) -> std::unexpected<std::string> {
    if (watch.stalled()) {
      g_clear_error(&error);
      return network(kDownloadStalledText);
    }
    return network(error);
  };
  std::string current = url;
  for (int hop = 0;; ++hop) {
    // Hop 0 is the address asked for, so up to kMaxRedirects redirects are followed; one more ends
    // here before its request is sent.
    if (hop > kMaxRedirects) return std::unexpected(std::string(kTooManyRedirectsText));
    if (!update_address_allowed(current, rule_)) {
      return std::unexpected(std::string(hop == 0 ? kAddressRefusedText : kRedirectRefusedText));
    }
    Response response;
    response.message = soup_message_new("GET", current.c_str());
    if (!response.message) return network(fmt::format("{} is not a valid address", current));
    // Otherwise libsoup would follow redirects itself and the check above would see only the first
    // address.
    soup_message_add_flags(response.message, SOUP_MESSAGE_NO_REDIRECT);
    GError* error = nullptr;
    response.body = soup_session_send(session.get(), response.message, watch.cancellable(), &error);
    if (!response.body) return failed(error);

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
    // A chunked answer has no length; on_start then gets an empty optional, not 0.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    if (auto started = on_start(length); !started) return started;
    std::vector<std::byte> buffer(kReadBytes);
    for (;;) {
      const gssize n = g_input_stream_read(response.body, buffer.data(), buffer.size(), watch.cancellable(), &error);
      if (n < 0) return failed(error);
      if (n == 0) return {};
      watch.arrived(static_cast<std::size_t>(n));
      // The callback's own error goes back unchanged, without the network prefix, and returning
      // closes the body through Response.
      if (auto taken = on_chunk(std::span(buffer.data(), static_cast<std::size_t>(n))); !taken) return taken;
    }
  }
}

}  // namespace zendaro::platform
