/*
 * Takes the updater from check to install over real HTTP, against a small package server that runs
 * inside the test process. The fixture signs a package with minisign, publishes a manifest
 * pointing at one server path, and gives that path a route that behaves well or badly. Tests call
 * check() before download() and download() before install(), then look at the progress events, the
 * error text and the contents of the install folder. The server thread and the test thread share
 * the routes and the request count under one mutex. The last test drives ProgressThrottle alone
 * with made-up times.
 */
#include <gtest/gtest.h>

#include <libsoup/soup.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "minisign_support.hpp"
#include "platform/linux/update_transport.hpp"
#include "services/updater/progress_throttle.hpp"
#include "services/updater/update_texts.hpp"
#include "services/updater/updater.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using namespace zendaro::updater;
using namespace zendaro::test_support;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What one path of the package server answers.
struct Route {
  // Body, Chunked and Redirect are answered through libsoup's message API. Drop and Drip take over
  // the raw connection, because libsoup itself would finish the response properly.
  enum Kind { Body, Chunked, Redirect, Drop, Drip } kind = Body;
  // Drop sends the first half of it. Drip takes just its size for the Content-Length and sends `d`
  // bytes instead.
  std::string body;
  std::string location;
};

// An in-process SoupServer on 127.0.0.1 with its own thread and main context.
class PackageServer {
 public:
  // Blocks until run() has published a port, so base() is usable as soon as the constructor
  // returns. The predicate also covers a port that was set before the wait began.
  PackageServer() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return port_ != 0; });
  }
  // Quitting the loop lets run() take the server down on the thread that created it. The join
  // keeps the members alive until that thread has stopped using them.
  ~PackageServer() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void set(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }
  // Requests for unknown paths count too, so zero means that not even a 404 was served.
  int requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // The new context becomes the thread's default before the server listens, because libsoup
  // attaches its sockets to that default. handle() therefore runs on this thread, from inside
  // g_main_loop_run().
  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, &PackageServer::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, which is read back from the server's URIs below.
    EXPECT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(server);
    {
      // loop_ is assigned before this lock is taken, so a constructor that sees the port also sees
      // the loop its destructor will quit.
      std::lock_guard lock(mutex_);
      port_ = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    ready_.notify_all();
    g_main_loop_run(loop_);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Copies the route under the lock and answers from the copy, so set() can replace a route while
  // a response is being built. A path without a route gets a 404.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<PackageServer*>(data);
    Route route;
    {
      std::lock_guard lock(self->mutex_);
      ++self->requests_;
      auto it = self->routes_.find(path);
      if (it == self->routes_.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
      }
      route = it->second;
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    switch (route.kind) {
      case Route::Body:
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY, route.body.data(),
                                         route.body.size());
        break;
      case Route::Chunked: {
        soup_server_message_set_status(message, 200, nullptr);
        // Chunked encoding carries no Content-Length, so the client learns the size only by
        // counting what arrives.
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        soup_message_body_append(body, SOUP_MEMORY_COPY, route.body.data(), route.body.size());
        soup_message_body_complete(body);
        break;
      }
      case Route::Redirect:
        soup_server_message_set_status(message, 302, nullptr);
        soup_message_headers_replace(headers, "Location", route.location.c_str());
        break;
      case Route::Drip: {
        // Announces the whole body, then sends one byte every 100 ms: never silent long enough for
        // a socket timeout, never done.
        GIOStream* io = soup_server_message_steal_connection(message);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(route.body.size()) + "\r\n\r\n";
        g_output_stream_write_all(g_io_stream_get_output_stream(io), head.data(), head.size(), nullptr, nullptr,
                                  nullptr);
        // A timer rather than a sleeping loop keeps the server thread free for other requests
        // while the drip goes on.
        GSource* tick = g_timeout_source_new(100);
        g_source_set_callback(
            tick,
            [](gpointer data) -> gboolean {
              GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(data));
              // Ends once the client has hung up.
              return g_output_stream_write_all(out, "d", 1, nullptr, nullptr, nullptr) && g_output_stream_flush(out, nullptr, nullptr)
                         ? G_SOURCE_CONTINUE
                         : G_SOURCE_REMOVE;
            },
            io, [](gpointer data) {
              // Runs when the source is destroyed, be it after a failed write or with the context
              // at shutdown, and gives up the stream reference that came with the steal.
              g_io_stream_close(G_IO_STREAM(data), nullptr, nullptr);
              g_object_unref(data);
            });
        // The source must sit on the context this thread is running. A null context would mean the
        // global default, which no loop here runs.
        g_source_attach(tick, g_main_context_get_thread_default());
        // The context holds its own reference after the attach, so this one can go.
        g_source_unref(tick);
        break;
      }
      case Route::Drop: {
        // Announces the whole body, sends half and hangs up.
        GIOStream* io = soup_server_message_steal_connection(message);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(route.body.size()) + "\r\n\r\n";
        GOutputStream* out = g_io_stream_get_output_stream(io);
        g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
        // For the fixture's 716,815-byte package this writes 358,407 bytes. The close that follows
        // leaves the client short of the announced length.
        g_output_stream_write_all(out, route.body.data(), route.body.size() / 2, nullptr, nullptr, nullptr);
        g_io_stream_close(io, nullptr, nullptr);
        g_object_unref(io);
        break;
      }
    }
  }

  // Guards routes_ and requests_, and the hand-over of port_ at startup. It is mutable so that
  // requests() can lock it while const.
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  // Zero means the server is not listening yet; the constructor waits on that.
  std::uint16_t port_ = 0;
  int requests_ = 0;
  std::map<std::string, Route> routes_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

// Sorted, because directory iteration has no defined order and callers compare the whole list.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The package is signed in a folder of its own, so install_dir holds just the installed program
// and whatever the updater writes beside it.
class UpdaterDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keys.ok()) << "minisign is needed (scripts/debian-packages.txt)";
    install = install_dir.path() / "Zendaro.AppImage";
    // The old program is left without an execute bit, so a mode of 0755 after install() has to
    // come from the updater.
    write_file(install, kOldProgram);
    ::chmod(install.c_str(), 0644);
    const fs::path signed_package = package_dir.path() / "Zendaro-0.4.2.AppImage";
    write_file(signed_package, new_program);
    // Must be set before serve_manifest(), which embeds it in the manifest.
    signature = base64(keys.sign(signed_package, "timestamp:1\tversion:0.4.2"));
    serve_manifest("/pkg");
    server.set("/pkg", {Route::Body, new_program, ""});
  }

  // Changes only where the package is fetched from. Version and signature stay the same, so a
  // route that serves other bytes has to fail verification.
  void serve_manifest(const std::string& package_path) {
    json manifest = {{"version", "0.4.2"},
                     {"notes", "Two fixes that matter."},
                     {"pub_date", "2026-10-03T12:00:00Z"},
                     {"platforms", {{"linux-x86_64", {{"url", server.base() + package_path}, {"signature", signature}}}}}};
    server.set("/downloads/latest.json", {Route::Body, manifest.dump(), ""});
  }

  // Settings under which an update succeeds; tests spoil one at a time. The 1 MiB cap is 1,048,576
  // bytes, which leaves room for the 716,815-byte package. Plain HTTP on loopback has to be
  // allowed because the server has no TLS.
  UpdaterConfig config() {
    UpdaterConfig c;
    c.base_url = server.base();
    c.public_key = keys.configured_key();
    c.max_megabytes = 1;
    c.appimage = install.string();
    c.current_version = "0.4.1";
    c.platform = "linux-x86_64";
    c.rule.allow_loopback_http = true;
    return c;
  }
  std::unique_ptr<Updater> make(UpdaterConfig c) {
    return std::make_unique<Updater>(c, std::make_shared<platform::SoupUpdateTransport>(c.rule), clock);
  }

  // Starts each call with an empty event list, so events from an earlier download cannot satisfy a
  // later check.
  std::expected<void, std::string> download(Updater& updater) {
    events.clear();
    return updater.download([this](const ProgressEvent& e) { events.push_back(e); });
  }
  // Started also carries a length, the whole size, so adding it in would count the package twice.
  std::uint64_t progress_total() const {
    std::uint64_t total = 0;
    for (const auto& e : events) {
      if (e.kind == ProgressEvent::Kind::Progress) total += e.length.value_or(0);
    }
    return total;
  }
  // The exact folder listing also catches a temp file left beside the program, which comparing the
  // program's bytes would miss.
  void expect_untouched(const char* name) {
    EXPECT_EQ(read_all(install), kOldProgram) << name;
    EXPECT_EQ(folder_names(install_dir.path()), std::vector<std::string>{"Zendaro.AppImage"}) << name;
  }

  static constexpr const char* kOldProgram = "the old program";
  // Several reads long, so progress arrives in more than one chunk.
  const std::string new_program = std::string(700 * 1024, 'n') + "the new program";
  MinisignKeys keys;
  TempDir install_dir, package_dir;
  fs::path install;
  std::string signature;
  PackageServer server;
  SystemClock clock;
  std::vector<ProgressEvent> events;
};

}  // namespace

TEST_F(UpdaterDownloadTest, ChecksDownloadsAndInstallsByRename) {
  server.set("/chunked", {Route::Chunked, new_program, ""});
  server.set("/moved", {Route::Redirect, "", "/pkg"});
  struct Case {
    const char* name;
    const char* path;
    bool length_known;
  };
  // Every round puts the old program back first, since the round before it replaced the file.
  for (const Case c : {Case{"with a length", "/pkg", true}, Case{"chunked", "/chunked", false},
                       Case{"redirected on loopback", "/moved", true}}) {
    write_file(install, kOldProgram);
    ::chmod(install.c_str(), 0644);
    // An earlier run's leftover is cleared by the new download.
    write_file(install_dir.path() / ".Zendaro.AppImage.update-OLD123", "partial");
    serve_manifest(c.path);
    auto updater = make(config());

    auto offer = updater->check();
    ASSERT_TRUE(offer) << c.name << ": " << offer.error();
    // Two layers are checked: the outer one fails with an error text, the inner one is empty when
    // there is nothing newer to offer.
    ASSERT_TRUE(*offer) << c.name;
    EXPECT_EQ((*offer)->version, "0.4.2");
    EXPECT_EQ((*offer)->current_version, "0.4.1");
    EXPECT_EQ((*offer)->date, "2026-10-03T12:00:00Z");
    EXPECT_EQ((*offer)->body, "Two fixes that matter.");

    auto downloaded = download(*updater);
    ASSERT_TRUE(downloaded) << c.name << ": " << downloaded.error();
    // Started, at least one Progress and Finished.
    ASSERT_GE(events.size(), 3u) << c.name;
    EXPECT_EQ(events.front().kind, ProgressEvent::Kind::Started);
    EXPECT_EQ(events.front().length, c.length_known ? std::optional<std::uint64_t>(new_program.size()) : std::nullopt)
        << c.name;
    EXPECT_EQ(events.back().kind, ProgressEvent::Kind::Finished);
    // Holds for the chunked case as well, where no total was announced: throttling may merge
    // reports but must not lose bytes.
    EXPECT_EQ(progress_total(), new_program.size()) << c.name;
    EXPECT_EQ(read_all(install), kOldProgram) << "nothing replaced before the install";

    ASSERT_TRUE(updater->install()) << c.name;
    EXPECT_EQ(read_all(install), new_program) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(install.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << c.name;
    // Also shows that the planted `OLD123` leftover is gone and that the download's own temp file
    // did not stay behind.
    EXPECT_EQ(folder_names(install_dir.path()), std::vector<std::string>{"Zendaro.AppImage"}) << c.name;
  }
}

// Each case breaks the download at a different point and expects the same end state: no Finished
// event, nothing to install, and an unchanged folder. `started` tells whether the failure comes
// before or after the Started event.
TEST_F(UpdaterDownloadTest, AFailedDownloadLeavesTheInstallAndNoTempFile) {
  // One byte over the cap: 1,048,577 against 1,048,576.
  const std::string too_big(1024 * 1024 + 1, 'b');
  // Same length as the signed package with one byte changed, so only the signature check can tell
  // them apart.
  std::string tampered = new_program;
  tampered[10] = 'X';
  const std::string port = std::to_string(std::stoi(server.base().substr(server.base().rfind(':') + 1)));
  server.set("/big-header", {Route::Body, too_big, ""});
  server.set("/big-stream", {Route::Chunked, too_big, ""});
  server.set("/drop", {Route::Drop, new_program, ""});
  server.set("/to-http", {Route::Redirect, "", "http://localhost:" + port + "/pkg"});
  server.set("/tampered", {Route::Body, tampered, ""});
  struct Case {
    const char* name;
    const char* path;
    std::string error;  // the whole text, or the prefix it starts with when ending in "*"
    bool started;
  };
  const std::vector<Case> cases = {
      {"over the cap by header", "/big-header", "The update is larger than the limit of 1 MiB", false},
      {"over the cap by stream", "/big-stream", "The update is larger than the limit of 1 MiB", true},
      {"dropped connection", "/drop", "network error: *", true},
      {"redirect to http", "/to-http", std::string(platform::kRedirectRefusedText), false},
      {"bad signature", "/tampered",
       std::string(kSignatureInvalidPrefix) + std::string(kSignaturePackageMismatch), true},
      {"missing package", "/gone", "network error: the server answered 404 Not Found", false},
  };
  for (const auto& c : cases) {
    serve_manifest(c.path);
    auto updater = make(config());
    ASSERT_TRUE(updater->check()) << c.name;
    auto downloaded = download(*updater);
    ASSERT_FALSE(downloaded) << c.name;
    if (c.error.back() == '*') {
      // rfind() with position 0 can match only at the start, which makes this a prefix test. The
      // end of the text after `network error: ` is left open.
      EXPECT_EQ(downloaded.error().rfind(c.error.substr(0, c.error.size() - 1), 0), 0u)
          << c.name << ": " << downloaded.error();
    } else {
      EXPECT_EQ(downloaded.error(), c.error) << c.name;
    }
    EXPECT_EQ(!events.empty() && events.front().kind == ProgressEvent::Kind::Started, c.started) << c.name;
    for (const auto& e : events) EXPECT_NE(e.kind, ProgressEvent::Kind::Finished) << c.name;
    EXPECT_EQ(updater->install().error(), kNothingToInstallText) << c.name;
    expect_untouched(c.name);
  }
}

TEST_F(UpdaterDownloadTest, ADrippingDownloadStallsAndTheNextCallIsServed) {
  server.set("/drip", {Route::Drip, new_program, ""});
  serve_manifest("/drip");
  UpdaterConfig c = config();
  // The rule as shipped (30 s) made short: 600 ms without a kilobyte is a stall.
  Updater updater(c, std::make_shared<platform::SoupUpdateTransport>(c.rule, platform::StallRule{std::chrono::milliseconds(600), 1024}),
                  clock);
  ASSERT_TRUE(updater.check());
  const auto started = std::chrono::steady_clock::now();
  auto downloaded = download(updater);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(), "network error: The update download stalled. Try again later.");
  // A generous bound for slow machines. Without the stall rule, 716,815 bytes at this pace would
  // take nearly 20 hours.
  EXPECT_LT(took, std::chrono::seconds(20));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, ProgressEvent::Kind::Started);
  for (const auto& e : events) EXPECT_NE(e.kind, ProgressEvent::Kind::Finished);
  EXPECT_LT(progress_total(), 1024u);
  expect_untouched("drip");

  // The updater is free again: a later check and download are served in full.
  serve_manifest("/pkg");
  ASSERT_TRUE(updater.check());
  auto again = download(updater);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(progress_total(), new_program.size());
}

// Each case starts from the working config() and spoils one setting. check() must refuse before
// any request goes out, and download() then has no offer to work on.
TEST_F(UpdaterDownloadTest, WithoutASelfContainedInstallOrConfigurationNothingIsFetched) {
  struct Case {
    const char* name;
    UpdaterConfig config;
    std::string_view error;
  };
  std::vector<Case> cases;
  cases.push_back({"no APPIMAGE", config(), kCannotReplaceItselfText});
  cases.back().config.appimage.reset();
  cases.push_back({"APPIMAGE is a folder", config(), kCannotReplaceItselfText});
  cases.back().config.appimage = install_dir.path().string();
  cases.push_back({"APPIMAGE under /usr", config(), kCannotReplaceItselfText});
  cases.back().config.appimage = "/usr/bin/env";
  cases.push_back({"no origin", config(), kNotConfiguredText});
  cases.back().config.base_url.clear();
  cases.push_back({"origin with a path", config(), kNotConfiguredText});
  cases.back().config.base_url += "/downloads";
  cases.push_back({"no key", config(), kNotConfiguredText});
  cases.back().config.public_key.clear();
  cases.push_back({"http origin without the test rule", config(), kNotConfiguredText});
  cases.back().config.rule.allow_loopback_http = false;
  for (auto& c : cases) {
    auto updater = make(c.config);
    EXPECT_EQ(updater->check().error(), c.error) << c.name;
    EXPECT_EQ(download(*updater).error(), kNothingToDownloadText) << c.name;
  }
  // One count for all the cases together, as they share the fixture's server.
  EXPECT_EQ(server.requests(), 0);
  expect_untouched("refused");
}

// Rewrites the downloaded file between download() and install() to show that install() verifies it
// again instead of relying on the earlier check.
TEST_F(UpdaterDownloadTest, AnInstallWhoseFileChangedDropsTheDownload) {
  auto updater = make(config());
  ASSERT_TRUE(updater->check());
  ASSERT_TRUE(download(*updater));
  fs::path temp;
  // The temp file's suffix is not known in advance, so it is found by its prefix.
  for (const auto& entry : fs::directory_iterator(install_dir.path())) {
    if (entry.path().filename().string().rfind(".Zendaro.AppImage.update-", 0) == 0) temp = entry.path();
  }
  ASSERT_FALSE(temp.empty());
  struct stat st {};
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  write_file(temp, new_program + "appended");

  auto installed = updater->install();
  ASSERT_FALSE(installed);
  // The texts nest: the install-time prefix, then the signature prefix, then the reason.
  EXPECT_EQ(installed.error(), std::string(kNoLongerVerifiesPrefix) + std::string(kSignatureInvalidPrefix) +
                                   std::string(kSignaturePackageMismatch));
  EXPECT_FALSE(updater->has_download());
  expect_untouched("changed file");
  // The next check downloads afresh and installs.
  ASSERT_TRUE(updater->check());
  ASSERT_TRUE(download(*updater));
  ASSERT_TRUE(updater->install());
  EXPECT_EQ(read_all(install), new_program);
}

// Bytes that arrive too early are held and added to the next report. The first 10 pass at once; 5
// at 40 ms and 7 at 99 ms wait; 1 at exactly 100 ms releases 5 + 7 + 1 = 13. The next window runs
// from that report, so 2 at 150 ms waits until flush() hands it out, and a second flush() has
// nothing left.
TEST(ProgressThrottle, AtMostOneReportPerTenthOfASecond) {
  ProgressThrottle throttle;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(throttle.add(10, t0), 10u);
  EXPECT_EQ(throttle.add(5, t0 + std::chrono::milliseconds(40)), std::nullopt);
  EXPECT_EQ(throttle.add(7, t0 + std::chrono::milliseconds(99)), std::nullopt);
  EXPECT_EQ(throttle.add(1, t0 + std::chrono::milliseconds(100)), 13u);
  EXPECT_EQ(throttle.add(2, t0 + std::chrono::milliseconds(150)), std::nullopt);
  EXPECT_EQ(throttle.flush(), 2u);
  EXPECT_EQ(throttle.flush(), std::nullopt);
}
