/*
 * Tests the loopback HTTP listener that receives sign-in redirects, from its pure request rules
 * through real sockets up to the shell operations that start and cancel it for a window. The
 * server runs on a GLib main context owned by the test thread, while a blocking client talks from
 * a second thread, so the test must keep turning the context until the client is done. Listener
 * tests collect redirects straight from the callback; shell tests get them as window events, once
 * the main executor has been drained as well.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "events/event_bus.hpp"
#include "lib/app_context.hpp"
#include "lib/oauth_redirects.hpp"
#include "lib/shell_ops.hpp"
#include "platform/fake/window_manager.hpp"
#include "platform/linux/oauth_listener.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The curly apostrophe takes several bytes in UTF-8, so comparing the served body with this text
// also covers non-ASCII content.
constexpr const char* kPage = "<!doctype html><title>Zendaro</title><p>You’re in.</p>";

// A loopback socket bound to a port the system picked; listening keeps the port taken.
class HeldPort {
 public:
  // The port in the zeroed address is 0, which makes the system choose one; getsockname then reads
  // back which it was. Without `listening` the socket is closed at once and only the number
  // remains.
  explicit HeldPort(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (listening) {
      EXPECT_EQ(::listen(fd_, 1), 0);
    } else {
      release();
    }
  }
  ~HeldPort() { release(); }
  std::uint16_t port() const { return port_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    // Keeps the destructor from closing the descriptor again after an early release, when the
    // number may already belong to another socket.
    fd_ = -1;
  }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

// A port nothing listens on right now.
std::uint16_t free_port() { return HeldPort(false).port(); }

// A refused connection leaves the defaults: not connected, no response, not closed by the server.
struct Exchange {
  bool connected = false;
  std::string response;  // everything read until the server closed, or the client gave up
  bool closed_by_server = false;
};

// One raw HTTP exchange from its own thread: send, then read until the server closes.
Exchange exchange(std::uint16_t port, std::string request, bool send_all = true) {
  Exchange out;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Bounds each recv, so a server that never closes ends the exchange with `closed_by_server`
  // false. It is shorter than pump()'s 8 seconds, so a silent server shows up as a result and not
  // as a missed deadline.
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return out;
  }
  out.connected = true;
  // With `send_all` false and an empty request nothing is sent, which leaves a silent open
  // connection. The result is ignored because the server may close early; MSG_NOSIGNAL keeps that
  // from killing the process with SIGPIPE.
  if (send_all || !request.empty()) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      out.response.append(buffer, static_cast<size_t>(got));
      continue;
    }
    // A reset counts as a close too: a server that closes with unread request bytes still waiting
    // resets the connection. The receive timeout is neither, so it gives false.
    out.closed_by_server = got == 0 || errno == ECONNRESET;
    break;
  }
  ::close(fd);
  return out;
}

// `Connection: close` is what ends the client's read loop after the answer. Text in
// `extra_headers` must end each header with its own CRLF.
std::string get(const std::string& target, const std::string& extra_headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers + "Connection: close\r\n\r\n";
}

// In "HTTP/1.1 200" the code sits at offsets 9 to 11, hence the minimum of 12 characters. Anything
// else, such as the empty response of a refused connection, gives 0.
int status_of(const std::string& response) {
  if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12) return 0;
  return std::stoi(response.substr(9, 3));
}

// The searched part keeps the first CRLF of the blank line, so the last header also ends in one.
// With a CRLF on both sides only a whole line matches, in exactly this spelling.
bool has_header(const std::string& response, const std::string& line) {
  const auto head_end = response.find("\r\n\r\n");
  return head_end != std::string::npos &&
         response.substr(0, head_end + 2).find("\r\n" + line + "\r\n") != std::string::npos;
}

std::string body_of(const std::string& response) {
  const auto head_end = response.find("\r\n\r\n");
  return head_end == std::string::npos ? "" : response.substr(head_end + 4);
}

// Runs the listener on a main context of the test's own, turning it while a client thread talks.
class LoopFixture : public ::testing::Test {
 protected:
  // Sources that GLib code attaches to the thread's default context land here and not in the
  // global one. As a base class it is built before the derived fixtures' listeners, which
  // therefore start with this context in place.
  LoopFixture() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~LoopFixture() override {
    // Whatever the test left queued (a redirect after a stop) runs or goes with the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    // Must happen on the thread that pushed it, and comes after the derived fixture's members have
    // been destroyed.
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // Turns the loop until the client is done; the periodic wake-up lets the check run between events.
  template <class T>
  T pump(std::future<T>& pending, std::chrono::milliseconds deadline = 8s) {
    // Without this source a blocking iteration could sleep with no event due, and neither the
    // finished client nor the deadline would be noticed.
    GSource* tick = g_timeout_source_new(10);
    g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context_);
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (pending.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < until) {
      g_main_context_iteration(context_, TRUE);
    }
    g_source_destroy(tick);
    // Attaching took a reference of its own, which g_source_destroy gives up; this drops the one
    // from creation.
    g_source_unref(tick);
    EXPECT_EQ(pending.wait_for(0ms), std::future_status::ready) << "the client did not finish in time";
    // After a missed deadline the failure above is already recorded, and get() still waits for the
    // client thread, which its receive limit brings to an end.
    T value = pending.get();
    // A redirect is handed on from an idle turn after its response went out.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    return value;
  }

  Exchange request(std::uint16_t port, std::string text, bool send_all = true) {
    // The async policy is needed: a deferred call would not start until get(), and pump() would
    // wait for it in vain.
    auto pending = std::async(std::launch::async, exchange, port, std::move(text), send_all);
    return pump(pending);
  }

  GMainContext* context_;
};

struct Heard {
  std::uint16_t port;
  std::string url;
};

class SoupListenerTest : public LoopFixture {
 protected:
  std::expected<std::uint16_t, std::string> start(const std::vector<std::uint16_t>& ports) {
    // The callback runs while the test thread turns the loop, so `heard` needs no lock.
    return listener->start(ports, kPage, [this](std::uint16_t port, const std::string& url) {
      heard.push_back({port, url});
    });
  }

  // A member, so it goes before the base's loop context.
  std::unique_ptr<platform::SoupOAuthListener> listener = std::make_unique<platform::SoupOAuthListener>(300ms);
  std::vector<Heard> heard;
};

}  // namespace

// The cases fix the order of the checks: size comes before method and method before path, so a
// POST to /x with a 9000-byte head is too large and not a wrong method. 8192 bytes still pass and
// 8193 do not. Method names are case-sensitive, and the path must be exactly "/".
TEST(OAuthRequestTest, OnlyGetOfTheRootIsARedirect) {
  using platform::OAuthReply;
  struct Case {
    const char* method;
    const char* path;
    std::size_t head;
    OAuthReply expected;
  } cases[] = {
      {"GET", "/", 200, OAuthReply::Redirect},
      {"GET", "/favicon.ico", 200, OAuthReply::NotFound},
      {"GET", "", 200, OAuthReply::NotFound},
      {"GET", "//", 200, OAuthReply::NotFound},
      {"POST", "/", 200, OAuthReply::MethodNotAllowed},
      {"HEAD", "/", 200, OAuthReply::MethodNotAllowed},
      {"get", "/", 200, OAuthReply::MethodNotAllowed},
      {"GET", "/", 8192, OAuthReply::Redirect},
      {"GET", "/", 8193, OAuthReply::HeadTooLarge},
      {"POST", "/x", 9000, OAuthReply::HeadTooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::classify_oauth_request(c.method, c.path, c.head), c.expected) << c.method << " " << c.path;
  }
  // The query is passed on undecoded, so `a%20b` stays as it came; without a query no question
  // mark is added.
  EXPECT_EQ(platform::oauth_redirect_url(17866, "/", "code=a%20b&state=s"), "http://localhost:17866/?code=a%20b&state=s");
  EXPECT_EQ(platform::oauth_redirect_url(17865, "/", std::nullopt), "http://localhost:17865/");
}

TEST_F(SoupListenerTest, TakesTheFirstFreePortAndNamesThemAllWhenNoneIs) {
  // Listens for the whole test, so the first port offered stays refused.
  HeldPort taken(true);
  const std::uint16_t next = free_port();
  auto bound = start({taken.port(), next});
  ASSERT_TRUE(bound.has_value()) << bound.error();
  EXPECT_EQ(*bound, next);
  EXPECT_EQ(status_of(request(next, get("/?code=c1")).response), 200);

  // Its own port counts as taken too.
  auto again = start({next, taken.port()});
  ASSERT_FALSE(again.has_value());
  // The text names the ports in the order they were offered.
  EXPECT_EQ(again.error(),
            "None of the sign-in ports is free (" + std::to_string(next) + ", " + std::to_string(taken.port()) + ")");

  listener->stop(next);
  EXPECT_FALSE(request(next, get("/")).connected);
  // The port has just served a connection, so this also shows that it can be bound again straight
  // after a stop.
  auto reused = start({next});
  ASSERT_TRUE(reused.has_value());
  EXPECT_EQ(*reused, next);
}

TEST_F(SoupListenerTest, AnswersEachRequestByMethodAndPath) {
  const std::uint16_t port = free_port();
  ASSERT_TRUE(start({port}));
  struct Case {
    std::string request;
    int status;
    std::optional<std::string> url;  // the redirect handed on, if any
  } cases[] = {
      // The Host header is the browser's to choose: the address is rebuilt from the port.
      {"GET /?code=abc&state=s%20t HTTP/1.1\r\nHost: evil.example:1\r\nConnection: close\r\n\r\n", 200,
       "http://localhost:" + std::to_string(port) + "/?code=abc&state=s%20t"},
      {get("/?error=access_denied"), 200, "http://localhost:" + std::to_string(port) + "/?error=access_denied"},
      {get("/"), 200, "http://localhost:" + std::to_string(port) + "/"},
      {get("/favicon.ico"), 404, std::nullopt},
      {get("/callback?code=abc"), 404, std::nullopt},
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\nConnection: close\r\n\r\ncode", 405, std::nullopt},
      {"HEAD /?code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405, std::nullopt},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so a redirect found below belongs to this request.
    heard.clear();
    const Exchange answer = request(port, c.request);
    EXPECT_EQ(status_of(answer.response), c.status) << c.request;
    // Expected on the refusals as well as on the page.
    EXPECT_TRUE(has_header(answer.response, "Cache-Control: no-store")) << c.request;
    if (c.url) {
      EXPECT_EQ(body_of(answer.response), kPage);
      EXPECT_TRUE(has_header(answer.response, "Referrer-Policy: no-referrer"));
      EXPECT_TRUE(has_header(answer.response, "Content-Type: text/html; charset=utf-8"));
      ASSERT_EQ(heard.size(), 1u) << c.request;
      EXPECT_EQ(heard[0].port, port);
      EXPECT_EQ(heard[0].url, *c.url);
    } else {
      EXPECT_TRUE(heard.empty()) << c.request;
    }
    // HTTP requires a 405 answer to name the methods that are allowed.
    if (c.status == 405) {
      EXPECT_TRUE(has_header(answer.response, "Allow: GET"));
    }
  }
}

TEST_F(SoupListenerTest, RefusesAHeadOverEightKibibytes) {
  const std::uint16_t port = free_port();
  ASSERT_TRUE(start({port}));
  // A head of exactly `size` bytes, padded in one header.
  auto head_of = [](std::size_t size) {
    // The fixed text is 68 bytes here and 4 at the end, so a head of 8193 bytes gets 8121 bytes of
    // padding. A size under 72 would wrap around.
    const std::string start = "GET /?code=big HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Pad: ";
    const std::string end = "\r\n\r\n";
    return start + std::string(size - start.size() - end.size(), 'a') + end;
  };
  // Checks the builder itself, since one byte off would move both sides of the limit.
  ASSERT_EQ(head_of(8193).size(), 8193u);

  const Exchange over = request(port, head_of(8193));
  EXPECT_EQ(status_of(over.response), 431);
  EXPECT_TRUE(heard.empty());

  // One byte less than the refused head, so the limit itself is still accepted.
  const Exchange at_limit = request(port, head_of(8192));
  EXPECT_EQ(status_of(at_limit.response), 200);
  EXPECT_EQ(heard.size(), 1u);

  // Far past libsoup's own limit the connection still ends and nothing is handed on.
  heard.clear();
  const Exchange huge = request(port, head_of(200 * 1024));
  EXPECT_TRUE(huge.closed_by_server);
  // The exact answer is left open: an error status passes, and so does a connection closed without
  // one, which reads as 0.
  EXPECT_NE(status_of(huge.response), 200);
  EXPECT_TRUE(heard.empty());
}

TEST_F(SoupListenerTest, ClosesAClientThatNeverFinishesItsHead) {
  const std::uint16_t port = free_port();
  ASSERT_TRUE(start({port}));
  // The first text lacks the blank line that ends a head; the second sends nothing at all, which
  // exchange() allows because `send_all` is false.
  for (const std::string& partial : {std::string("GET /?code=slow HTTP/1.1\r\nHost: 127.0.0.1\r\n"), std::string()}) {
    const Exchange slow = request(port, partial, false);
    EXPECT_TRUE(slow.connected);
    // The client gives up by itself after 5 seconds and then reports false, so true means that the
    // server ended the connection.
    EXPECT_TRUE(slow.closed_by_server) << "still open: " << partial;
    EXPECT_TRUE(slow.response.empty()) << slow.response;
  }
  EXPECT_TRUE(heard.empty());
  // The listener itself carries on.
  EXPECT_EQ(status_of(request(port, get("/?code=after")).response), 200);
}

TEST_F(SoupListenerTest, LogsNoAddressOrCode) {
  // Starts capturing before the listener binds, so the start, both requests and the stop are
  // covered.
  log::Capture logs;
  const std::uint16_t port = free_port();
  ASSERT_TRUE(start({port}));
  request(port, get("/?code=secret-code-123&state=st-456"));
  request(port, get("/favicon.ico?code=secret-code-123"));
  listener->stop(port);
  // One of the two requests was a redirect and the other a 404 that also carried the code, so both
  // paths have run before the log is searched.
  ASSERT_EQ(heard.size(), 1u);
  // Besides the two values, the start of the rebuilt address and of the query must be missing from
  // the log.
  for (const char* secret : {"secret-code-123", "st-456", "localhost:", "?code"}) {
    EXPECT_FALSE(logs.contains(secret)) << secret << "\n" << logs.out() << logs.err();
  }
}

namespace {
// The shell ops over the real listener, with two windows on the bus.
class OAuthShellOpsTest : public LoopFixture {
 protected:
  OAuthShellOpsTest() : app(main, clock, 1, 1) {
    app.manage<platform::WindowManager>(windows);
    // Shares the listener with the fixture, so the shell operations act on real sockets served by
    // the test's context.
    app.manage(std::make_shared<OAuthRedirects>(listener, app.events()));
    for (const char* label : {"main", "dashboard"}) {
      app.events().attach_window(label, [this, label](const std::string& event, const nlohmann::ordered_json& payload) {
        received.push_back({label, event, json(payload)});
      });
      // Both windows subscribe to the event. A redirect that shows up for just one of them was
      // therefore addressed to it, and not merely missed by the other.
      app.events().listen(label, kOAuthRedirectEvent);
    }
  }

  // Builds the message with its kind and operation name and runs it as the window `caller`, whose
  // label decides which listener is meant.
  std::expected<json, std::string> op(const std::string& name, json message, const std::string& caller = "main") {
    message["kind"] = "shell";
    message["op"] = name;
    auto answer = run_shell_op(app, caller, name, message);
    if (!answer) return std::unexpected(answer.error());
    return json(*answer);
  }
  // Draining comes after the request has finished, so an event queued on the main executor is in
  // `received` before the caller looks.
  int visit(std::uint16_t port, const std::string& target) {
    const int status = status_of(request(port, get(target)).response);
    main.drain();
    return status;
  }

  struct Received {
    std::string window, event;
    json payload;
  };
  std::shared_ptr<platform::SoupOAuthListener> listener = std::make_shared<platform::SoupOAuthListener>(300ms);
  // Declared before `app`, as is the clock, because the constructor hands both to it.
  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<platform::FakeWindowManager> windows = std::make_shared<platform::FakeWindowManager>();
  std::vector<Received> received;
};
}  // namespace

TEST_F(OAuthShellOpsTest, TheRedirectReachesOnlyTheWindowThatListens) {
  const std::uint16_t port = free_port();
  auto answer = op("oauth.listen", {{"ports", {port}}, {"body", kPage}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, (json{{"port", port}}));

  EXPECT_EQ(visit(port, "/favicon.ico"), 404);
  // A 404 is answered to the browser but raises no event.
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(visit(port, "/?code=abc"), 200);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].window, "main");
  EXPECT_EQ(received[0].event, "oauth:redirect");
  EXPECT_EQ(received[0].payload, (json{{"port", port}, {"url", "http://localhost:" + std::to_string(port) + "/?code=abc"}}));

  // Another window can neither cancel it nor hear it.
  EXPECT_EQ(op("oauth.cancel", {{"port", port}}, "dashboard").value(), json(nullptr));
  // The dashboard's cancel was answered with null like a successful one, yet the main window's
  // listener still serves.
  EXPECT_EQ(visit(port, "/?code=def"), 200);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].window, "main");

  EXPECT_EQ(op("oauth.cancel", {{"port", port}}).value(), json(nullptr));
  // A refused connection shows that the owner's cancel has closed the socket.
  EXPECT_FALSE(request(port, get("/")).connected);
  // Cancelling again, or a port never bound, is no error.
  EXPECT_TRUE(op("oauth.cancel", {{"port", port}}).has_value());
}

TEST_F(OAuthShellOpsTest, OneListenerPerWindow) {
  const std::uint16_t first = free_port();
  ASSERT_TRUE(op("oauth.listen", {{"ports", {first}}, {"body", kPage}}));
  // A new start stops the old listener first, so the same port is free for it.
  auto again = op("oauth.listen", {{"ports", {first}}, {"body", "second"}});
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(body_of(request(first, get("/?code=x")).response), "second");
  // This request did not go through visit(), so its event is delivered and thrown away here;
  // otherwise it would add to the count at the end.
  main.drain();
  received.clear();

  const std::uint16_t other = free_port();
  ASSERT_TRUE(op("oauth.listen", {{"ports", {other}}, {"body", kPage}}));
  // Starting on another port has closed the first one, though the window never cancelled it.
  EXPECT_FALSE(request(first, get("/")).connected);

  // Each window has its own; closing one's window stops only that one.
  const std::uint16_t dashboard = free_port();
  ASSERT_TRUE(op("oauth.listen", {{"ports", {dashboard}}, {"body", kPage}}, "dashboard"));
  app.state<OAuthRedirects>()->window_closed("dashboard");
  EXPECT_FALSE(request(dashboard, get("/")).connected);
  // The main window's listener outlives the closing of the dashboard.
  EXPECT_EQ(visit(other, "/?code=y"), 200);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].window, "main");
}

// One bad entry refuses the whole list: 17865 next to 0 fails just like 70000 alone. A port given
// as text, a single number in place of a list and a fraction are refused too, and each message
// names the operation and the argument.
TEST_F(OAuthShellOpsTest, RefusesMalformedArguments) {
  struct Case {
    const char* op;
    json message;
    const char* error;
  } cases[] = {
      {"oauth.listen", {{"body", "x"}}, "shell op oauth.listen: missing `ports`"},
      {"oauth.listen", {{"ports", json::array()}, {"body", "x"}},
       "shell op oauth.listen: `ports` must be a list of port numbers (1-65535)"},
      {"oauth.listen", {{"ports", {17865, 0}}, {"body", "x"}},
       "shell op oauth.listen: `ports` must be a list of port numbers (1-65535)"},
      {"oauth.listen", {{"ports", {70000}}, {"body", "x"}},
       "shell op oauth.listen: `ports` must be a list of port numbers (1-65535)"},
      {"oauth.listen", {{"ports", {"17865"}}, {"body", "x"}},
       "shell op oauth.listen: `ports` must be a list of port numbers (1-65535)"},
      {"oauth.listen", {{"ports", 17865}, {"body", "x"}},
       "shell op oauth.listen: `ports` must be a list of port numbers (1-65535)"},
      {"oauth.listen", {{"ports", {17865}}}, "shell op oauth.listen: missing `body`"},
      {"oauth.listen", {{"ports", {17865}}, {"body", 1}}, "shell op oauth.listen: `body` must be a text"},
      {"oauth.cancel", json::object(), "shell op oauth.cancel: missing `port`"},
      {"oauth.cancel", {{"port", 1.5}}, "shell op oauth.cancel: `port` must be a port number (1-65535)"},
  };
  for (const auto& c : cases) EXPECT_EQ(op(c.op, c.message).error(), c.error) << c.message.dump();

  ManualExecutor bare_main;
  // Nothing is registered with this context, so a well-formed request is answered with an error
  // text instead of reaching a listener.
  AppContext bare(bare_main, clock, 1, 1);
  json message{{"kind", "shell"}, {"op", "oauth.listen"}, {"ports", {17865}}, {"body", "x"}};
  EXPECT_EQ(run_shell_op(bare, "main", "oauth.listen", message).error(), "Shell operation oauth.listen is not available");
}
