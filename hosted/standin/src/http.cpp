/*
 * Runs a loopback HTTP server on libsoup, with request helpers for decoding, escaping and building
 * replies. The main loop's thread receives each message, copies it into a Pending, pauses it and
 * queues it; a worker runs the handler and posts the reply back to the loop, which sends it unless
 * the client has gone. Workers share the queue and the stop flag under one mutex and leave libsoup
 * objects to the loop. Oversized bodies are refused before they reach the queue. Call listen()
 * before run(), and destroy the server after run() has returned.
 */
#include "http.hpp"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "util/log.hpp"

namespace zendaro::hosted {

// on_request stores header names in lower case, so the name must be given in lower case too. A
// missing header and an empty one both give an empty string.
std::string HttpRequest::header(std::string_view name) const {
  const auto it = headers.find(std::string(name));
  return it == headers.end() ? std::string() : it->second;
}

// The first of several equal names wins. Unlike header(), a name that is absent (nullopt) can be
// told from one with an empty value.
std::optional<std::string> HttpRequest::query_value(std::string_view name) const {
  for (const auto& [k, v] : query) {
    if (k == name) return v;
  }
  return std::nullopt;
}

HttpResponse HttpResponse::json(int status, const nlohmann::json& value) {
  // The replace handler turns invalid UTF-8 into U+FFFD; with the default one, dump() would throw
  // on such text.
  return json_text(status, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

HttpResponse HttpResponse::json_text(int status, std::string text) {
  HttpResponse r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  r.body = std::move(text);
  return r;
}

HttpResponse HttpResponse::empty(int status) {
  HttpResponse r;
  r.status = status;
  return r;
}

HttpResponse HttpResponse::html(int status, std::string text) {
  HttpResponse r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = std::move(text);
  // With default-src 'none' no script can run on these pages, and their forms may post only to
  // this server. A page whose form ends in a redirect elsewhere must rewrite this header, as
  // google_authorize does.
  r.headers.emplace_back("Content-Security-Policy",
                         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  return r;
}

HttpResponse HttpResponse::redirect(int status, std::string location) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// Decoding does not fail: an incomplete or malformed escape stays as it was, so "50%" and "%zz"
// come out unchanged. A "+" becomes a space only if asked, since that rule belongs to form and
// query text and not to paths.
std::string url_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size()) {
      const auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
      };
      const int hi = hex(text[i + 1]);
      const int lo = hex(text[i + 2]);
      if (hi < 0 || lo < 0) {
        out.push_back(c);
      } else {
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The two digits are skipped here and the
        // loop's own step passes the "%".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned: a negative char would be invalid for isalnum and give a wrong
  // index into kHex. A space becomes "%20", and "é" in UTF-8 becomes "%C3%A9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Splits before decoding, so an encoded "%26" or "%3D" stays inside its value. "a=1&&b&c=x=y"
// gives (a, 1), (b, empty) and (c, "x=y"): empty parts are skipped and only the first "=" divides.
// Order and repeated names are kept.
QueryPairs parse_query(std::string_view raw) {
  QueryPairs pairs;
  std::size_t start = 0;
  while (start <= raw.size()) {
    std::size_t end = raw.find('&', start);
    if (end == std::string_view::npos) end = raw.size();
    const std::string_view part = raw.substr(start, end - start);
    if (!part.empty()) {
      const auto eq = part.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(url_decode(part, true), "");
      } else {
        pairs.emplace_back(url_decode(part.substr(0, eq), true),
                           url_decode(part.substr(eq + 1), true));
      }
    }
    start = end + 1;
  }
  return pairs;
}

// Both kinds of quote are replaced, so the result also fits inside a quoted attribute value.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A syntax error and too much nesting both return a discarded value, without an exception;
// too_deep, if given, tells them apart. Callers must test is_discarded() before using the result.
nlohmann::json parse_untrusted_json(std::string_view text, bool* too_deep) {
  using nlohmann::json;
  bool deep = false;
  // The root container is reported at depth 0, so with a limit of 2, [[1]] passes and [[[1]]] does
  // not. Once deep is set, the callback rejects everything that follows, so no deeper tree is
  // built. What was built before that is incomplete, hence the forced discarded result at the end.
  const json::parser_callback_t limit = [&deep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      deep = true;
    }
    return !deep;
  };
  json value = json::parse(text, limit, false);
  if (too_deep != nullptr) *too_deep = deep;
  return deep ? json(json::value_t::discarded) : value;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Shared between the message's signal handlers and the worker's reply; touched on the loop's
// thread only.
struct Pending {
  // Holds a reference taken in on_request and given back by the loop callback in work().
  SoupServerMessage* msg = nullptr;
  // Set by the "finished" signal, which also comes when the client disconnects; after that no
  // reply may be applied.
  bool finished = false;
  // The worker has request and response to itself from taking the job until it posts the reply;
  // the loop reads the response only after that.
  HttpRequest request;
  HttpResponse response;
};

// The signal closure owns a heap copy of the shared_ptr, and GLib calls this when the closure goes
// away. Pending thus lives as long as either the message or the worker's side still needs it.
void release_pending(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Pending>*>(data); }

void on_finished(SoupServerMessage*, gpointer data) {
  (*static_cast<std::shared_ptr<Pending>*>(data))->finished = true;
}

// Headers are appended, not replaced, so a name that occurs twice in the response is sent twice.
// The body is copied into libsoup, so the response may be freed as soon as this returns.
void apply_response(SoupServerMessage* msg, const HttpResponse& response) {
  soup_server_message_set_status(msg, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (!response.body.empty() || !response.content_type.empty()) {
    soup_server_message_set_response(msg, response.content_type.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
  }
}

// A refused upload: the 413 is written on the stolen connection, which then reads and drops what
// the client still sends for a moment (so the client reads the answer instead of a reset) and closes.
struct Refusal {
  GIOStream* stream = nullptr;
  GCancellable* cancel = g_cancellable_new();
  guint timeout = 0;
  // The asynchronous write and reads use text and sink after the starting function has returned,
  // which is why both live in this heap object.
  std::string text;
  char sink[16 * 1024];
};

// One limit for writing the answer and draining together; a read that brings data does not extend
// it.
constexpr guint kLingerSeconds = 2;

// Frees the refusal, so it must run once and with no operation pending. A timer still waiting is
// removed first, or it would fire with a pointer to freed memory.
void end_refusal(Refusal* refusal) {
  if (refusal->timeout != 0) g_source_remove(refusal->timeout);
  g_io_stream_close(refusal->stream, nullptr, nullptr);
  g_object_unref(refusal->stream);
  g_object_unref(refusal->cancel);
  delete refusal;
}

void drain_refused(GObject* source, GAsyncResult* result, gpointer data) {
  auto* refusal = static_cast<Refusal*>(data);
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  // Zero means the client closed its side; a negative value is an error or the timer's cancel.
  // Otherwise the next read overwrites the same buffer.
  if (n <= 0) {
    end_refusal(refusal);
    return;
  }
  g_input_stream_read_async(G_INPUT_STREAM(source), refusal->sink, sizeof refusal->sink, G_PRIORITY_DEFAULT,
                            refusal->cancel, drain_refused, refusal);
}

void refusal_written(GObject* source, GAsyncResult* result, gpointer data) {
  auto* refusal = static_cast<Refusal*>(data);
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr)) {
    end_refusal(refusal);
    return;
  }
  if (auto* socket = static_cast<GSocket*>(g_object_get_data(G_OBJECT(refusal->stream), "GSocket"))) {
    // Closes only the sending half, so the client sees the end of the answer while its remaining
    // upload can still be read.
    g_socket_shutdown(socket, FALSE, TRUE, nullptr);
  }
  g_input_stream_read_async(g_io_stream_get_input_stream(refusal->stream), refusal->sink, sizeof refusal->sink,
                            G_PRIORITY_DEFAULT, refusal->cancel, drain_refused, refusal);
}

void on_chunk(SoupServerMessage* msg, GBytes*, gpointer);

// Answers 413 and closes while the body is still arriving, so an upload past the cap is never held.
void refuse_oversized(SoupServerMessage* msg) {
  // Stops further counting for this message; without it, chunks already on their way could start a
  // second refusal. The body kept so far is then dropped and no more is collected.
  g_signal_handlers_disconnect_by_func(msg, reinterpret_cast<gpointer>(&on_chunk), nullptr);
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  soup_message_body_set_accumulate(body, FALSE);
  soup_message_body_truncate(body);
  GIOStream* stream = soup_server_message_steal_connection(msg);
  if (stream == nullptr) return;
  const std::string json = R"({"message":"Request body too large"})";
  auto* refusal = new Refusal;
  refusal->stream = stream;
  // Written by hand, because libsoup no longer handles a stolen connection. The CORS header lets a
  // web page on another origin read the error.
  refusal->text = fmt::format(
      "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Type: application/json; charset=utf-8\r\n"
      "Access-Control-Allow-Origin: *\r\nContent-Length: {}\r\n\r\n{}",
      json.size(), json);
  // A client that reads nothing and sends on is cut off all the same.
  refusal->timeout = g_timeout_add_seconds(
      kLingerSeconds,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Refusal*>(data);
        // Returning G_SOURCE_REMOVE destroys this timer, so its id is cleared to keep end_refusal
        // from removing it again. The cancel makes the pending read or write finish with an error,
        // and that callback frees the refusal; freeing it here would pull the buffer from under
        // the operation.
        r->timeout = 0;
        g_cancellable_cancel(r->cancel);
        return G_SOURCE_REMOVE;
      },
      refusal);
  g_output_stream_write_all_async(g_io_stream_get_output_stream(stream), refusal->text.data(), refusal->text.size(),
                                  G_PRIORITY_DEFAULT, refusal->cancel, refusal_written, refusal);
}

// The body is counted as it arrives, chunked or not, before any handler or key check runs.
void on_chunk(SoupServerMessage* msg, GBytes*, gpointer) {
  // Catches chunked uploads, which declare no length for on_early to judge. A body of exactly
  // kMaxBodyBytes is still accepted.
  if (static_cast<std::size_t>(soup_server_message_get_request_body(msg)->length) > kMaxBodyBytes) {
    refuse_oversized(msg);
  }
}

}  // namespace

struct HttpServer::Impl {
  // Called from several workers at once, so it must guard its own shared state.
  Handler handler;
  SoupServer* server = nullptr;
  GMainLoop* loop = nullptr;
  GMainContext* context = nullptr;
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Pending>> queue;
  bool stopping = false;

  void work() {
    for (;;) {
      std::shared_ptr<Pending> job;
      {
        std::unique_lock lock(mutex);
        // Testing the condition again covers spurious wake-ups. The stop flag comes before the
        // queue, so at shutdown a worker finishes at most the request it is running.
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        if (stopping) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      try {
        // Runs without the lock, so other workers can take jobs meanwhile. An exception leaving
        // the thread function would end the whole process, so a standard one becomes a 500.
        job->response = handler(job->request);
      } catch (const std::exception& e) {
        log::error("[STANDIN] Request failed: {}", e.what());
        job->response = HttpResponse::json(500, {{"message", "Internal error"}});
      }
      auto* carried = new std::shared_ptr<Pending>(std::move(job));
      // While run() is active, its thread owns the main context, so the callback is queued to that
      // thread, where the message may be touched. The last argument frees the carried shared_ptr
      // after the callback.
      g_main_context_invoke_full(
          context, G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            auto& pending = *static_cast<std::shared_ptr<Pending>*>(data);
            if (!pending->finished) {
              apply_response(pending->msg, pending->response);
              soup_server_message_unpause(pending->msg);
            }
            // Gives back the reference from on_request whether or not a reply was sent.
            g_object_unref(pending->msg);
            return G_SOURCE_REMOVE;
          },
          carried, [](gpointer data) { delete static_cast<std::shared_ptr<Pending>*>(data); });
    }
  }

  // Runs once the headers are in and before the body, so an upload that declares too great a
  // length is answered without being held. The chunk counter is attached here because on_request,
  // after the body, would be too late.
  static void on_early(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxBodyBytes)) {
      apply_response(msg, HttpResponse::json(413, {{"message", "Request body too large"}}));
    }
    g_signal_connect(msg, "got-chunk", G_CALLBACK(on_chunk), nullptr);
  }

  static void on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                         gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // on_early has already put its answer on this message.
    if (soup_server_message_get_status(msg) == 413) return;

    auto pending = std::make_shared<Pending>();
    HttpRequest& req = pending->request;
    req.method = soup_server_message_get_method(msg);
    req.path = path ? path : "/";
    GUri* uri = soup_server_message_get_uri(msg);
    // Counts the path, the "?" and the query: "/a?b=1" gives 2 + 1 + 3 = 6.
    if (const char* p = g_uri_get_path(uri)) req.target_size = std::strlen(p);
    if (const char* q = g_uri_get_query(uri)) {
      req.target_size += 1 + std::strlen(q);
      req.query = parse_query(q);
    }
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer target) {
          auto& map = *static_cast<std::map<std::string, std::string>*>(target);
          std::string key(name);
          std::transform(key.begin(), key.end(), key.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
          // Repeated headers are joined as HTTP allows for lists: "Accept: a" and "Accept: b"
          // become "a, b" under the key "accept".
          auto [it, inserted] = map.emplace(key, value);
          if (!inserted) it->second += std::string(", ") + value;
        },
        &req.headers);
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body != nullptr && body->length > 0) {
      if (static_cast<std::size_t>(body->length) > kMaxBodyBytes) {
        apply_response(msg, HttpResponse::json(413, {{"message", "Request body too large"}}));
        return;
      }
      // The body is copied into the request, so the worker does not depend on libsoup's memory.
      GBytes* bytes = soup_message_body_flatten(body);
      gsize size = 0;
      const auto* data_ptr = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      req.body.assign(data_ptr, size);
      g_bytes_unref(bytes);
    }
    if (const char* host = soup_server_message_get_remote_host(msg)) req.peer = host;

    pending->msg = msg;
    // Keeps the message alive until the reply callback has run, even if the client leaves while
    // the handler is working.
    g_object_ref(msg);
    g_signal_connect_data(msg, "finished", G_CALLBACK(on_finished),
                          new std::shared_ptr<Pending>(pending), release_pending, GConnectFlags{});
    // Without the pause libsoup would send the still unset response as soon as this handler
    // returns; the reply callback resumes it.
    soup_server_message_pause(msg);
    {
      std::lock_guard lock(self->mutex);
      self->queue.push_back(std::move(pending));
    }
    self->wake.notify_one();
  }
};

HttpServer::HttpServer(Handler handler, std::size_t workers) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  // The default context is borrowed without a reference, so the destructor does not release it.
  impl_->context = g_main_context_default();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->server = soup_server_new("server-header", "zendaro-hosted-standin", nullptr);
  soup_server_add_early_handler(impl_->server, nullptr, &Impl::on_early, impl_.get(), nullptr);
  soup_server_add_handler(impl_->server, nullptr, &Impl::on_request, impl_.get(), nullptr);
  // Threads start last because they read the handler and the context. At least one is started even
  // if zero was asked for, or queued requests would wait forever.
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
    impl_->workers.emplace_back([this] { impl_->work(); });
  }
}

HttpServer::~HttpServer() {
  {
    // The flag is set under the lock so that a worker between testing the condition and going to
    // sleep cannot miss the wake-up.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  // The order counts: after the joins no worker can post another reply, so the loop below empties
  // the context for good, and the server is still there for the messages it handles.
  for (auto& t : impl_->workers) t.join();
  // Replies that were still on their way back to the loop.
  while (g_main_context_iteration(impl_->context, FALSE)) {
  }
  soup_server_disconnect(impl_->server);
  g_object_unref(impl_->server);
  g_main_loop_unref(impl_->loop);
}

std::expected<void, std::string> HttpServer::listen(const std::string& host, int port) {
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (address == nullptr) return std::unexpected("not an IP address: " + host);
  const bool loopback = g_inet_address_get_is_loopback(address);
  if (!loopback) {
    g_object_unref(address);
    return std::unexpected("refusing to listen on " + host + ": only loopback addresses are allowed");
  }
  GSocketAddress* socket_address = g_inet_socket_address_new(address, static_cast<guint16>(port));
  // The socket address holds its own reference, so this one can go at once.
  g_object_unref(address);
  GError* error = nullptr;
  const gboolean ok =
      soup_server_listen(impl_->server, socket_address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(socket_address);
  if (!ok) {
    std::string message = error ? error->message : "listen failed";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

// Blocks until SIGINT or SIGTERM. GLib delivers these as ordinary main-loop events and not inside
// a signal handler, so calling g_main_loop_quit there is allowed.
void HttpServer::run() {
  const auto quit = [](gpointer loop) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    // The source stays installed, so the g_source_remove calls below still find its id, and a
    // second signal while the loop winds down is also caught.
    return G_SOURCE_CONTINUE;
  };
  const guint sigint = g_unix_signal_add(SIGINT, quit, impl_->loop);
  const guint sigterm = g_unix_signal_add(SIGTERM, quit, impl_->loop);
  g_main_loop_run(impl_->loop);
  g_source_remove(sigint);
  g_source_remove(sigterm);
}

}  // namespace zendaro::hosted
