/*
 * Runs the updater through the shell operations that windows call, with a scripted transport in
 * place of the network. An operation is started by run_async_shell_op(), its answer is awaited by
 * draining the main executor, and progress events and replies go into one log so their order can
 * be compared. Signing and the install file are real, while the clock is manual and is not moved.
 * Further tests cover which windows may call the operations and what happens when no updater is
 * managed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/app_context.hpp"
#include "lib/shell_ops.hpp"
#include "minisign_support.hpp"
#include "platform/update_transport.hpp"
#include "services/updater/update_texts.hpp"
#include "services/updater/updater.hpp"

using namespace zendaro;
using namespace zendaro::test_support;
using nlohmann::json;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Serves one manifest and one package from memory, in chunks of 64 KiB.
class ScriptedTransport final : public platform::UpdateTransport {
 public:
  std::string manifest;
  std::string package;
  std::expected<std::string, std::string> fetch_text(const std::string&, std::size_t, std::string_view) override {
    return manifest;
  }
  // Announces the full size, then hands out slices until a callback refuses, whose error is passed
  // straight back. The 204,800-byte package makes three chunks of 65,536 and a last one of 8,192.
  Answer stream(const std::string&, const OnStart& on_start, const OnChunk& on_chunk) override {
    if (auto started = on_start(package.size()); !started) return started;
    for (std::size_t at = 0; at < package.size(); at += 65536) {
      const auto* bytes = reinterpret_cast<const std::byte*>(package.data() + at);
      if (auto taken = on_chunk(std::span(bytes, std::min<std::size_t>(65536, package.size() - at))); !taken) {
        return taken;
      }
    }
    return {};
  }
  // stream() delivers everything before it returns, so no transfer is left waiting to be
  // cancelled.
  void cancel_all() override {}
};

// main and clock are declared before app because its constructor takes them. transport is shared
// with the updater, so tests can compare the installed file with the package that was served.
class UpdaterShellOpsTest : public ::testing::Test {
 protected:
  UpdaterShellOpsTest() : app(main, clock, 1, 1) {}

  void SetUp() override {
    ASSERT_TRUE(keys.ok());
    install = dir.path() / "Zendaro.AppImage";
    write_file(install, "old");
    const fs::path signed_file = dir.path() / "signed";
    write_file(signed_file, transport->package);
    // The signature covers the transport's package bytes, so `package` must be filled before
    // SetUp(); the member initializer does that. The signed copy is needed only for signing and is
    // removed again.
    const std::string signature = base64(keys.sign(signed_file, "version:0.4.2"));
    fs::remove(signed_file);
    transport->manifest =
        json{{"version", "0.4.2"},
             {"notes", "Two fixes that matter."},
             {"pub_date", "2026-10-03T00:00:00Z"},
             {"platforms",
              {{"linux-x86_64", {{"url", "https://downloads.example/Zendaro-0.4.2.AppImage"}, {"signature", signature}}}}}}
            .dump();
    updater::UpdaterConfig config;
    config.base_url = "https://downloads.example";
    config.public_key = keys.configured_key();
    config.appimage = install.string();
    config.current_version = "0.4.1";
    config.platform = "linux-x86_64";
    app.manage(std::make_shared<updater::Updater>(config, transport, clock));
    app.events().attach_window("main", [this](const std::string& event, const ordered_json& payload) {
      log.push_back(ordered_json{{"event", event}, {"payload", payload}});
    });
    // The log is filled by the window's callback for this event and by the replies recorded in
    // op().
    app.events().listen("main", kUpdaterProgressEvent);
  }

  // Runs the op and the main thread until it answers; the answer is the log's last line.
  std::expected<ordered_json, std::string> op(const std::string& name, const std::string& caller = "main") {
    std::optional<std::expected<ordered_json, std::string>> answer;
    const json message{{"kind", "shell"}, {"op", name}};
    EXPECT_TRUE(run_async_shell_op(app, caller, name, message, [&](std::expected<ordered_json, std::string> a) {
      log.push_back(ordered_json{{"reply", a ? *a : ordered_json(a.error())}});
      answer = std::move(a);
    }));
    // The deadline turns an operation that never answers into a `no answer` error instead of a
    // hung test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      // Work posted to the main executor runs only when drained, here on the test's thread; the
      // short sleep gives background work time to post more.
      main.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!answer) return std::unexpected(std::string("no answer"));
    return *answer;
  }

  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  MinisignKeys keys;
  TempDir dir;
  fs::path install;
  std::shared_ptr<ScriptedTransport> transport = [] {
    auto t = std::make_shared<ScriptedTransport>();
    t->package = std::string(200 * 1024, 'p');
    return t;
  }();
  std::vector<ordered_json> log;
};

}  // namespace

TEST_F(UpdaterShellOpsTest, CheckDownloadInstallAnswersAndProgressInOrder) {
  EXPECT_EQ(*op("updater.check"), (ordered_json{{"version", "0.4.2"},
                                                {"currentVersion", "0.4.1"},
                                                {"date", "2026-10-03T00:00:00Z"},
                                                {"body", "Two fixes that matter."}}));
  // Drops the reply to the check, so the log compared below holds the download alone.
  log.clear();
  ASSERT_TRUE(op("updater.download"));
  // The clock stands still, so the throttle lets one report through and flushes the rest.
  const std::vector<ordered_json> expected = {
      {{"event", "updater:progress"}, {"payload", {{"event", "Started"}, {"contentLength", 200 * 1024}}}},
      {{"event", "updater:progress"}, {"payload", {{"event", "Progress"}, {"chunkLength", 65536}}}},
      {{"event", "updater:progress"}, {"payload", {{"event", "Progress"}, {"chunkLength", 200 * 1024 - 65536}}}},
      {{"event", "updater:progress"}, {"payload", {{"event", "Finished"}}}},
      {{"reply", nullptr}},
  };
  EXPECT_EQ(log, expected);
  ASSERT_TRUE(op("updater.install"));
  EXPECT_EQ(read_all(install), transport->package);
  // The first install used up the download, so a second has nothing to work with.
  EXPECT_EQ(op("updater.install").error(), updater::kNothingToInstallText);
}

// A refused caller gets an error as its answer, and the program file stays as it was.
TEST_F(UpdaterShellOpsTest, OnlyTheMainWindowRunsTheUpdater) {
  for (const char* name : {"updater.check", "updater.download", "updater.install"}) {
    EXPECT_EQ(op(name, "dashboard").error(), std::string(name) + " is only available to the main window");
  }
  EXPECT_EQ(read_all(install), "old");
  // False means the name is not an asynchronous operation, so no answer is to be expected through
  // the callback.
  EXPECT_FALSE(run_async_shell_op(app, "main", "window.show", json::object(), [](auto) {}));
  // The version is for every window, and needs no updater.
  for (const char* caller : {"main", "dashboard", "mini"}) {
    EXPECT_EQ(*run_shell_op(app, caller, "app.version", json::object()), json("0.4.1"));
  }
}

// The operation is still accepted, and the error arrives before run_async_shell_op() returns:
// nothing drains the executor here.
TEST(UpdaterShellOpsBareTest, WithoutAnUpdaterTheOpsAreUnavailable) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  std::optional<std::expected<ordered_json, std::string>> answer;
  ASSERT_TRUE(run_async_shell_op(app, "main", "updater.check", json::object(), [&](auto a) { answer = a; }));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error(), "Shell operation updater.check is not available");
}
