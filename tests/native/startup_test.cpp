#include <gtest/gtest.h>

#include <map>

#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "lib/main_window.hpp"
#include "lib/shell_ops.hpp"
#include "lib/startup.hpp"
#include "lib/static_config.hpp"
#include "platform/fake/app_lifecycle.hpp"
#include "platform/fake/dialogs.hpp"
#include "platform/fake/embedded_files.hpp"
#include "platform/fake/single_instance.hpp"
#include "platform/fake/window_manager.hpp"
#include "platform/oauth_listener.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

// A window with this label and the defaults otherwise.
inline zendaro::platform::WindowOptions labelled(const char* label) {
  zendaro::platform::WindowOptions options;
  options.label = label;
  return options;
}

using namespace zendaro;
using nlohmann::json;

namespace {

// Keeps what it was asked to start and stop; binds nothing.
class RecordingOAuthListener final : public platform::OAuthListener {
 public:
  std::expected<std::uint16_t, std::string> start(const std::vector<std::uint16_t>& ports, std::string,
                                                  Redirect on_redirect) override {
    started.push_back(ports.front());
    redirect = std::move(on_redirect);
    return ports.front();
  }
  void stop(std::uint16_t port) override { stopped.push_back(port); }

  std::vector<std::uint16_t> started, stopped;
  Redirect redirect;
};

// The test host's side of run(): fake ports, a hand-drained main thread, and a hook that runs
// while the loop "runs".
class FakeHost final : public StartupHost {
 public:
  explicit FakeHost(std::map<std::string, std::string> files = {{"index.html", "<html></html>"}})
      : files_(files) {}

  MainThreadExecutor& main_thread() override { return main_; }
  Clock& clock() override { return clock_; }
  platform::SingleInstance& single_instance() override { return instance; }
  platform::Dialogs& dialogs() override { return *dialog_log; }
  const platform::EmbeddedFiles& embedded_files() override { return files_; }
  void add_plugins(AppContext& app) override {
    plugins_added = true;
    context = &app;
    app.manage<platform::OAuthListener>(oauth);
    app.manage<platform::Dialogs>(dialog_log);
    app.manage<platform::AppLifecycle>(lifecycle);
  }
  Status build(AppContext& app, Bridge&, const StaticConfig& config) override {
    built = true;
    web_files = config.web_files.size();
    app.manage<platform::WindowManager>(windows);
    if (fail_main_window) windows->create(labelled("main"));
    return {};
  }
  int run_loop(const std::function<void()>& ready) override {
    ready();
    main_.drain();
    if (!lifecycle->quit_status && while_running) while_running(*this);
    main_.drain();
    return lifecycle->quit_status.value_or(0);
  }

  ManualExecutor main_;
  ManualClock clock_;
  platform::MemoryEmbeddedFiles files_;
  platform::FakeSingleInstance instance;
  std::shared_ptr<platform::FakeDialogs> dialog_log = std::make_shared<platform::FakeDialogs>();
  std::shared_ptr<platform::FakeLifecycle> lifecycle = std::make_shared<platform::FakeLifecycle>();
  std::shared_ptr<platform::FakeWindowManager> windows = std::make_shared<platform::FakeWindowManager>();
  std::shared_ptr<RecordingOAuthListener> oauth = std::make_shared<RecordingOAuthListener>();
  AppContext* context = nullptr;
  std::function<void(FakeHost&)> while_running;
  bool plugins_added = false;
  bool built = false;
  bool fail_main_window = false;
  size_t web_files = 0;
};

StartupOptions store_failing_with(Error error) {
  return StartupOptions{[error] { return Status(fail(error)); }};
}

}  // namespace

TEST(StartupTest, NormalStartShowsTheFixedSizeMainWindowAfterOneStoreLine) {
  log::Capture capture;
  FakeHost host;
  std::optional<platform::WindowState> main_at_run;
  host.while_running = [&](FakeHost& h) { main_at_run = h.windows->state("main"); };

  EXPECT_EQ(run(host), 0);

  // The store's own progress lines come first; the ready line is printed once, after them.
  const std::string out = capture.out();
  const std::string ready = std::string(kStoreReadyLine) + "\n";
  ASSERT_GE(out.size(), ready.size());
  EXPECT_EQ(out.substr(out.size() - ready.size()), ready);
  EXPECT_EQ(out.find(kStoreReadyLine), out.rfind(kStoreReadyLine));
  ASSERT_TRUE(main_at_run);
  EXPECT_EQ(main_at_run->size, (platform::LogicalSize{336, 618}));
  EXPECT_EQ(main_at_run->min_size, (platform::LogicalSize{336, 618}));
  EXPECT_EQ(main_at_run->max_size, (platform::LogicalSize{336, 618}));
  EXPECT_FALSE(main_at_run->resizable);
  EXPECT_FALSE(main_at_run->maximizable);
  EXPECT_TRUE(main_at_run->minimizable);
  EXPECT_TRUE(main_at_run->decorations);
  EXPECT_TRUE(main_at_run->visible);
  EXPECT_TRUE(main_at_run->focused);
  EXPECT_EQ(main_at_run->title, "Zendaro");
  EXPECT_EQ(main_at_run->url, "index.html");
  EXPECT_EQ(main_at_run->position, (platform::LogicalPoint{472, 32 + (768 - 618) / 2}));
  EXPECT_EQ(host.windows->background("main"), (platform::Rgba{0x11, 0x0E, 0x0C, 0xFF}));
  EXPECT_EQ(host.windows->webview_background("main"), (platform::Rgba{0x11, 0x0E, 0x0C, 0xFF}));
  EXPECT_EQ(host.web_files, 1u);
  EXPECT_TRUE(host.dialog_log->shown().empty());
}

TEST(StartupTest, StoreFailureShowsTheDialogAndEndsWithStatusOneBeforeAnyShell) {
  log::Capture capture;
  FakeHost host;
  const int status = run(host, store_failing_with(Error::database("file is not a database")));

  EXPECT_EQ(status, 1);
  EXPECT_EQ(capture.err(),
            "Failed to initialize application: Failed to initialize database: Database error: file is not a "
            "database\n");
  EXPECT_EQ(capture.out().find(kStoreReadyLine), std::string::npos);
  ASSERT_EQ(host.dialog_log->shown().size(), 1u);
  const auto& dialog = host.dialog_log->shown().front();
  EXPECT_EQ(dialog.style, platform::DialogStyle::Error);
  EXPECT_EQ(dialog.title, "Zendaro couldn't start");
  EXPECT_EQ(dialog.text,
            "Zendaro couldn't open its database and has to close. Your data was not changed.\n\n"
            "Restarting usually fixes this. If it keeps happening, contact support: a backup (data.db.bak) sits "
            "next to the database file.\n\n"
            "Details: Failed to initialize database: Database error: file is not a database");
  EXPECT_FALSE(host.plugins_added);
  EXPECT_FALSE(host.built);
  EXPECT_TRUE(host.windows->labels().empty());
}

TEST(StartupTest, SecondLaunchEndsWithZeroWithoutOpeningTheStore) {
  log::Capture capture;
  FakeHost host;
  host.instance.role = platform::InstanceRole::Secondary;
  bool store_opened = false;
  EXPECT_EQ(run(host, StartupOptions{[&] {
              store_opened = true;
              return Status{};
            }}),
            0);
  EXPECT_FALSE(store_opened);
  EXPECT_FALSE(host.built);
  EXPECT_TRUE(capture.out().empty());
}

TEST(StartupTest, ALaterLaunchRestoresTheHiddenMainWindow) {
  FakeHost host;
  std::optional<platform::WindowState> after;
  host.while_running = [&](FakeHost& h) {
    h.windows->set_flag("main", platform::WindowFlag::Minimized, true);
    h.windows->set_flag("main", platform::WindowFlag::Visible, false);
    h.instance.launch_again();
    after = h.windows->state("main");
  };
  run(host);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->visible);
  EXPECT_FALSE(after->minimized);
  EXPECT_TRUE(after->focused);
}

TEST(StartupTest, WindowsHearTheirOwnFocusAndTheirSignInListenerEndsWithThem) {
  FakeHost host;
  std::vector<std::pair<std::string, json>> heard;
  host.while_running = [&](FakeHost& h) {
    AppContext& app = *h.context;
    ASSERT_TRUE(h.windows->create(labelled("dashboard")));
    for (const char* label : {"main", "dashboard"}) {
      app.events().attach_window(label, [&heard, label](const std::string& event, const nlohmann::ordered_json& payload) {
        heard.emplace_back(std::string(label) + " " + event, json(payload));
      });
      app.events().listen(label, "window:focus-changed");
      app.events().listen(label, "oauth:redirect");
    }
    ASSERT_TRUE(h.windows->set_focused("main", false));
    h.main_.drain();
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, json>>{{"main window:focus-changed", {{"focused", false}}}}));

    const json listen{{"kind", "shell"}, {"op", "oauth.listen"}, {"ports", {17866, 17867}}, {"body", "<p>ok</p>"}};
    ASSERT_EQ(run_shell_op(app, "dashboard", "oauth.listen", listen).value(), (json{{"port", 17866}}));
    h.oauth->redirect(17866, "http://localhost:17866/?code=c");
    h.main_.drain();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (std::pair<std::string, json>{"dashboard oauth:redirect",
                                                      {{"port", 17866}, {"url", "http://localhost:17866/?code=c"}}}));

    ASSERT_TRUE(h.windows->destroy("dashboard"));
    EXPECT_EQ(h.oauth->stopped, std::vector<std::uint16_t>{17866});
  };
  EXPECT_EQ(run(host), 0);
  EXPECT_EQ(host.oauth->started, std::vector<std::uint16_t>{17866});
}

TEST(StartupTest, ConfigurationWithoutTheWebAppIsFatal) {
  log::Capture capture;
  FakeHost host(std::map<std::string, std::string>{{"assets/app.js", "1"}});
  EXPECT_EQ(run(host), 101);
  EXPECT_NE(capture.err().find("no index.html"), std::string::npos);
  EXPECT_FALSE(host.built);
}

TEST(StartupTest, FailingToCreateTheMainWindowEndsWithSetupError) {
  log::Capture capture;
  FakeHost host;
  host.fail_main_window = true;  // a window labelled "main" already exists
  EXPECT_EQ(run(host), 101);
  EXPECT_NE(capture.err().find("Failed to setup app: Validation error: a window labelled 'main' already exists"),
            std::string::npos);
}

TEST(StartupTest, DuplicateSharedStateStopsTheProcess) {
  EXPECT_DEATH(
      {
        ManualExecutor main;
        ManualClock clock;
        AppContext app(main, clock, 1, 1);
        app.manage(std::make_shared<int>(1));
        app.manage(std::make_shared<int>(2));
      },
      "state for type 'int' is already being managed");
}

TEST(MainWindowTest, CloseHidesAndTellsEveryWindowUntilQuitIsChosen) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  auto windows = std::make_shared<platform::FakeWindowManager>();
  app.manage<platform::WindowManager>(windows);
  ASSERT_TRUE(windows->create(main_window_declaration()));
  ASSERT_TRUE(windows->create(labelled("mini")));
  std::vector<std::string> heard;
  for (const char* label : {"main", "mini"}) {
    app.events().attach_window(label, [&heard, label](const std::string& event, const json& payload) {
      heard.push_back(std::string(label) + ":" + event + "=" + payload.dump());
    });
    app.events().listen(label, kAppHiddenEvent);
  }
  auto quit = std::make_shared<std::atomic<bool>>(false);
  install_close_handler(app, *windows, quit);

  ASSERT_TRUE(windows->request_close("main"));
  ASSERT_TRUE(windows->request_close("main"));
  main.drain();
  ASSERT_TRUE(windows->exists("main"));
  EXPECT_FALSE(windows->state("main")->visible);
  EXPECT_EQ(heard, (std::vector<std::string>{"main:app:hidden=null", "mini:app:hidden=null", "main:app:hidden=null",
                                             "mini:app:hidden=null"}));

  quit->store(true);
  heard.clear();
  ASSERT_TRUE(windows->request_close("main"));
  main.drain();
  EXPECT_FALSE(windows->exists("main"));
  EXPECT_TRUE(heard.empty());
}
