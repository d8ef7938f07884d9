#pragma once

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <string>

#include "app/glib_executor.hpp"
#include "lib/bridge.hpp"
#include "lib/startup.hpp"
#include "platform/fake/app_lifecycle.hpp"
#include "platform/fake/clipboard.hpp"
#include "platform/fake/dialogs.hpp"
#include "platform/fake/global_shortcut.hpp"
#include "platform/fake/input_sampler.hpp"
#include "platform/fake/keychain.hpp"
#include "platform/fake/single_instance.hpp"
#include "platform/fake/tray.hpp"
#include "platform/fake/launch_at_login.hpp"
#include "platform/fake/notifier.hpp"
#include "platform/fake/screen.hpp"
#include "platform/fake/url_opener.hpp"
#include "platform/fake/window_manager.hpp"
#include "services/updater/updater.hpp"
#include "util/clock.hpp"

namespace zendaro::testhost {

// The test host's side of the start-up: fake ports, a clock that moves only when told, and a
// server on 127.0.0.1 that carries the bridge over WebSockets (/ipc, any number of connections
// per window label) and lets tests act as the person outside the page (/control).
class TestHost final : public StartupHost {
 public:
  TestHost(const platform::EmbeddedFiles& files, std::uint16_t port, std::string token);
  ~TestHost() override;

  MainThreadExecutor& main_thread() override { return executor_; }
  Clock& clock() override { return clock_; }
  Clock& activity_clock() override { return activity_clock_; }
  platform::SingleInstance& single_instance() override { return instance_; }
  platform::Dialogs& dialogs() override { return *dialogs_; }
  const platform::EmbeddedFiles& embedded_files() override { return files_; }
  void add_plugins(AppContext& app) override;
  Status build(AppContext& app, Bridge& bridge, const StaticConfig& config) override;
  int run_loop(const std::function<void()>& ready) override;
  // Before run(): where the updater looks (the test's stand-in) and with which key.
  void set_update_config(updater::UpdaterConfig config) { update_config_ = std::move(config); }

  struct Connection;

 private:
  // What a request carries: the token itself (header or query), or the page's session cookie.
  enum class Credential { None, Session, Token };
  Credential credential(SoupServerMessage* message) const;
  bool authorized(SoupServerMessage* message, const char* path) const;
  void serve_file(SoupServerMessage* message);
  void serve_local_file(SoupServerMessage* message);
  void open_ipc(SoupServerMessage* message, SoupWebsocketConnection* socket);
  void open_control(SoupWebsocketConnection* socket);
  Connection& add_connection(SoupWebsocketConnection* socket);
  void on_ipc_message(Connection& connection, const std::string& text);
  void on_control_message(Connection& connection, const std::string& text);
  void on_closed(Connection& connection);
  void deliver_event(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload);
  bool label_connected(const std::string& label) const;
  void broadcast_control(const nlohmann::json& message);
  std::expected<nlohmann::json, std::string> control_op(const std::string& op, const nlohmann::json& args);
  Bridge::Send sender(Connection& connection);
  void close_connections_then_quit();

  static void early_handler(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);
  static void http_handler(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self);

  const platform::EmbeddedFiles& files_;
  std::uint16_t port_;
  std::string token_;
  // The cookie value the authorized document hands its page, new every run.
  std::string session_;
  GlibExecutor executor_;
  ManualClock clock_;
  // The sampler's instants reach the page, which compares them with its own Date.now().
  SystemClock activity_clock_;
  platform::FakeSingleInstance instance_;
  GMainLoop* loop_;
  std::shared_ptr<platform::FakeDialogs> dialogs_ = std::make_shared<platform::FakeDialogs>();
  std::shared_ptr<platform::FakeWindowManager> windows_ = std::make_shared<platform::FakeWindowManager>();
  std::shared_ptr<platform::FakeLifecycle> lifecycle_ = std::make_shared<platform::FakeLifecycle>();
  std::shared_ptr<platform::FakeTray> tray_ = std::make_shared<platform::FakeTray>();
  std::shared_ptr<platform::FakeGlobalShortcut> shortcut_ = std::make_shared<platform::FakeGlobalShortcut>();
  std::shared_ptr<platform::FakeInputSampler> sampler_ = std::make_shared<platform::FakeInputSampler>(activity_clock_);
  std::shared_ptr<platform::FakeUrlOpener> urls_ = std::make_shared<platform::FakeUrlOpener>();
  std::shared_ptr<platform::FakeNotifier> notifier_ = std::make_shared<platform::FakeNotifier>();
  std::shared_ptr<platform::FakeScreen> screen_ = std::make_shared<platform::FakeScreen>();
  std::shared_ptr<platform::FakeClipboard> clipboard_ = std::make_shared<platform::FakeClipboard>();
  std::shared_ptr<platform::FakeLaunchAtLogin> login_items_ = std::make_shared<platform::FakeLaunchAtLogin>();
  std::shared_ptr<platform::MemoryKeychain> keychain_ = std::make_shared<platform::MemoryKeychain>();
  updater::UpdaterConfig update_config_;
  AppContext* app_ = nullptr;
  // The bridge, through the port both transports call.
  platform::PageChannel* bridge_ = nullptr;
  SoupServer* server_ = nullptr;
  std::map<Connection*, std::unique_ptr<Connection>> connections_;
  bool quitting_ = false;
  guint close_deadline_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zendaro::testhost
