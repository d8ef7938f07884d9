/*
 * Drives the app window commands through the registry with fake windows, input sampler and
 * lifecycle: the widget log, active window answers, raising and repairing windows, pointer reports
 * and restart. Tests set the fakes, make a call and read the answer and the fakes' new state. A
 * restart announces closing, waits out the quit delay, then closes the stores and starts again, so
 * its tests add the quit service, advance the clock and drain the main executor by hand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sqlite3.h>

#include "commands/app_window_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/fake/app_lifecycle.hpp"
#include "platform/fake/input_sampler.hpp"
#include "platform/fake/window_manager.hpp"
#include "services/app_quit.hpp"
#include "services/widget_log.hpp"
#include "services/widget_pointer.hpp"

// A window with this label and the defaults otherwise.
inline zendaro::platform::WindowOptions labelled(const char* label) {
  zendaro::platform::WindowOptions options;
  options.label = label;
  return options;
}

using namespace zendaro;
using nlohmann::json;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, so an empty result does not prove that the file exists.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A temporary XDG state folder for the widget log.
class StateHome {
 public:
  // The process id keeps test processes that run side by side apart, and the removal clears what
  // an earlier process with the same id left. The folder is not created here, so a test can see
  // whether the command makes it.
  StateHome() : root_(fs::temp_directory_path() / ("zendaro-state-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    const char* old = std::getenv("XDG_STATE_HOME");
    if (old) previous_ = old;
    ::setenv("XDG_STATE_HOME", root_.c_str(), 1);
  }
  ~StateHome() {
    // A variable that was not set before is removed again, as an empty value is not the same as
    // none.
    if (previous_) {
      ::setenv("XDG_STATE_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    fs::remove_all(root_);
  }
  fs::path log() const { return root_ / "app.zendaro.Zendaro" / "widget.log"; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::optional<std::string> previous_;
};

class AppWindowCommandsTest : public ::testing::Test {
 protected:
  AppWindowCommandsTest() : app(main, clock, 1, 1) {
    EXPECT_TRUE(register_app_window_commands(app.registry()));
    // The fakes are stored under their platform interfaces, the types by which the commands ask
    // for them. The quit service is left out here, and the restart tests add their own.
    app.manage<platform::WindowManager>(windows);
    app.manage<platform::InputSampler>(sampler);
    app.manage<platform::AppLifecycle>(lifecycle);
    app.manage(pointer);
  }

  // Waits for the answer without draining the main executor, so a command that needs main-loop
  // work before it answers would hang here. The label says which window the call comes from.
  Outcome call(const std::string& name, const json& args = json::object(), const std::string& label = "main") {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch(name, args, CommandContext{label, &app}, [&answer](Outcome o) { answer.set_value(o); });
    return future.get();
  }

  // The app is built from the executor and the clock, so both stand before it and outlive it.
  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<platform::FakeWindowManager> windows = std::make_shared<platform::FakeWindowManager>();
  std::shared_ptr<platform::FakeInputSampler> sampler = std::make_shared<platform::FakeInputSampler>();
  std::shared_ptr<platform::FakeLifecycle> lifecycle = std::make_shared<platform::FakeLifecycle>();
  std::shared_ptr<WidgetPointerState> pointer = std::make_shared<WidgetPointerState>();
};

}  // namespace

TEST_F(AppWindowCommandsTest, AppendWidgetLogCreatesAPrivateFolderTrimsAndAppends) {
  StateHome home;
  ASSERT_TRUE(call("append_widget_log", {{"line", "first\r\nline"}}));
  // Carriage return and newline become one space each, hence the two spaces; one entry stays one
  // line.
  EXPECT_EQ(read_all(home.log()), "first  line\n");
  struct stat info {};
  ASSERT_EQ(::stat(home.log().parent_path().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: full access for the owner and
  // none for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A file of exactly 512 KiB is left whole; past that the next append trims it first.
  std::string big(kWidgetLogTrimAbove - 1, 'x');
  // The newline brings the file to exactly the limit, which is not yet above it.
  big.push_back('\n');
  { std::ofstream(home.log(), std::ios::binary | std::ios::trunc) << big; }
  ASSERT_TRUE(call("append_widget_log", {{"line", "kept"}}));
  // The file was not trimmed: it grew by the five bytes of "kept" and its newline, and is now
  // above the limit.
  EXPECT_EQ(fs::file_size(home.log()), kWidgetLogTrimAbove + 5);

  ASSERT_TRUE(call("append_widget_log", {{"line", "after trim"}}));
  const std::string trimmed = read_all(home.log());
  // The trim leaves whole lines: the long x line is gone altogether rather than kept in part.
  EXPECT_EQ(trimmed, "kept\nafter trim\n");

  // A page's 5 MB line lands as one capped entry.
  ASSERT_TRUE(call("append_widget_log", {{"line", std::string(5 << 20, 'y')}}));
  // The entry is 4090 characters plus the six of the cut mark, 4096 in all, and then the newline.
  EXPECT_EQ(read_all(home.log()), "kept\nafter trim\n" + std::string(4090, 'y') + " [cut]\n");
}

TEST_F(AppWindowCommandsTest, AppendWidgetLogFailuresAnswerTheirText) {
  StateHome home;
  fs::create_directories(home.root());
  { std::ofstream(home.root() / "app.zendaro.Zendaro") << "a file where the folder should be"; }
  auto answer = call("append_widget_log", {{"line", "x"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Not a directory");
  EXPECT_EQ(call("append_widget_log", json::object()).error(),
            "invalid args `line` for command `append_widget_log`: command append_widget_log missing required key line");
}

TEST_F(AppWindowCommandsTest, AppendWidgetLogRefusesNulAndWritesNothing) {
  StateHome home;
  // The length of 12 is given because the text holds a NUL; without it the string would end after
  // "before".
  for (const std::string& line : {std::string("before\0after", 12), std::string(1, '\0')}) {
    auto answer = call("append_widget_log", {{"line", line}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Widget log line must not contain NUL characters");
  }
  EXPECT_FALSE(fs::exists(home.log()));
  // Even the state folder is absent, so the line was refused before anything was created.
  EXPECT_FALSE(fs::exists(home.root()));
}

TEST_F(AppWindowCommandsTest, ActiveWindowAndConstantAnswers) {
  EXPECT_EQ(*call("get_active_app_window"), json(nullptr));
  sampler->set_frontmost(platform::ActiveAppWindow{"Firefox", "", std::nullopt});
  // An empty title stays an empty string, while an unknown path becomes null.
  EXPECT_EQ(*call("get_active_app_window"),
            (ordered_json{{"app_name", "Firefox"}, {"window_title", ""}, {"exe_path", nullptr}}));
  EXPECT_EQ(*call("get_foreground_window_anchor"), json(nullptr));
  sampler->set_anchor(platform::ScreenPoint{1920 + 640, -12});
  // The point may lie beyond the first screen or above its top edge, so 1920 + 640 gives 2560 and
  // -12 stays negative. Comparing the text also pins whole numbers, as json treats 2560 and 2560.0
  // as equal.
  EXPECT_EQ(call("get_foreground_window_anchor")->dump(), "[2560,-12]");
  sampler->set_anchor(std::nullopt);
  EXPECT_EQ(*call("get_foreground_window_anchor"), json(nullptr));
  EXPECT_EQ(*call("get_text_scale_factor"), json(1.0));
  EXPECT_EQ(call("widget_zorder_report")->dump(), R"({"demoted":false,"above":[],"foreground":""})");
  EXPECT_EQ(*call("screen_capture_status"), json("not_required"));
  EXPECT_EQ(*call("request_screen_capture"), json("not_required"));
  EXPECT_EQ(call("open_screen_capture_settings").error(), kNoScreenCaptureSettingsText);
}

TEST_F(AppWindowCommandsTest, RaiseWidgetWindow) {
  // A missing widget window is no error, so the call succeeds and does nothing.
  EXPECT_TRUE(call("raise_widget_window"));
  EXPECT_FALSE(windows->exists("mini")) << "nothing is created";
  ASSERT_TRUE(windows->create(labelled("mini")));
  EXPECT_TRUE(call("raise_widget_window"));
  EXPECT_TRUE(windows->state("mini")->always_on_top);
  windows->break_window("mini");
  // Once the window exists, its own failure is passed on to the caller.
  EXPECT_EQ(call("raise_widget_window").error(), "window 'mini' does not answer");
}

TEST_F(AppWindowCommandsTest, RepairTransparencyActsOnTheCallerAndNeverFails) {
  ASSERT_TRUE(windows->create([] { auto o = labelled("mini"); o.transparent = true; o.background = platform::Rgba{1, 2, 3, 255}; return o; }()));
  ASSERT_TRUE(windows->create([] { auto o = labelled("main"); o.background = platform::Rgba{9, 9, 9, 255}; return o; }()));
  EXPECT_TRUE(call("repair_window_transparency", json::object(), "mini"));
  // All four parts become zero, and both layers must be cleared, since an opaque web view would
  // still cover a clear window.
  EXPECT_EQ(windows->background("mini"), (platform::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(windows->webview_background("mini"), (platform::Rgba{0, 0, 0, 0}));
  // An opaque window refuses the clear background, so its web view is left alone too.
  EXPECT_TRUE(call("repair_window_transparency", json::object(), "main"));
  EXPECT_EQ(windows->background("main"), (platform::Rgba{9, 9, 9, 255}));
  // Nothing was ever set on this web view, so the fake has no colour to report.
  EXPECT_FALSE(windows->webview_background("main"));
  // No dashboard window exists, and the call still answers with success.
  EXPECT_TRUE(call("repair_window_transparency", json::object(), "dashboard"));
}

TEST_F(AppWindowCommandsTest, PointerReportFeedsTheSnapshot) {
  ASSERT_TRUE(call("widget_pointer_report", {{"inside", false}, {"pressed", true}}));
  auto snap = widget_pointer_snapshot(*pointer, clock.steady_now());
  // A press counts as being on the widget even when the same report says the pointer is outside.
  EXPECT_TRUE(snap.pointer_on_widget);
  // The manual clock has not moved since the report, so the press is exactly 0 ms old.
  EXPECT_EQ(snap.ms_since_widget_press, 0u);
  EXPECT_FALSE(call("widget_pointer_report", {{"pressed", true}}));
}

namespace {
// SQLite gives a separate database to each opening of ":memory:", so the root and active stores in
// a test do not share one.
db::ConnectionHandle memory_connection() {
  return std::make_shared<db::SharedConnection>(
      std::move(*db::SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)));
}

// Needs both a successful lock and a live connection inside it, so a closed store reads as not
// open while its handle still exists.
bool is_open(const db::ConnectionHandle& handle) {
  auto held = handle->lock();
  return held && static_cast<bool>(**held);
}

// Runs main-thread work until the restart step has run (the delay thread posts it).
void drain_until(ManualExecutor& main, const std::function<bool()>& done) {
  // The limit of five seconds is real time, since the manual clock would never reach it. On a
  // timeout it simply returns, and the checks after it fail.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    main.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
}  // namespace

TEST_F(AppWindowCommandsTest, RestartSavesFirstThenClosesBothStoresAndStartsAfresh) {
  auto root = memory_connection();
  auto active = memory_connection();
  ASSERT_TRUE(app.profiles().set_root(root));
  ASSERT_TRUE(app.profiles().publish_active(active));
  // An ordinary quit would end in this callback, so a quit status on the fake shows that the
  // restart did not take its own path.
  auto quit = std::make_shared<AppQuit>(app.events(), clock, main, [this](int status) { lifecycle->quit(status); });
  app.manage(quit);
  int closing = 0;
  app.events().listen_native(std::string(kAppClosingEvent), [&closing](const ordered_json&) { ++closing; });

  ASSERT_TRUE(call("restart_app"));
  main.drain();
  EXPECT_EQ(closing, 1) << "the main window hears app-closing and saves its session";
  EXPECT_EQ(lifecycle->restarts, 0);
  EXPECT_TRUE(is_open(root) && is_open(active)) << "nothing closes before the quit delay";
  // The first restart is still waiting out its delay, so a second one is refused instead of
  // queued.
  EXPECT_EQ(call("restart_app").error(), kAlreadyClosingText);

  clock.advance(kQuitDelay);
  drain_until(main, [this] { return lifecycle->restarts > 0; });
  EXPECT_EQ(lifecycle->restarts, 1);
  // Both stores must be closed by the time the new start is made.
  EXPECT_FALSE(is_open(root));
  EXPECT_FALSE(is_open(active));
  // The restart takes the place of the normal exit, so the quit callback must not have run.
  EXPECT_FALSE(lifecycle->quit_status);
}

TEST_F(AppWindowCommandsTest, RestartChecksItsTargetFirstAndEndsWithOneWhenTheStartFails) {
  auto quit = std::make_shared<AppQuit>(app.events(), clock, main, [this](int status) { lifecycle->quit(status); });
  app.manage(quit);
  int closing = 0;
  app.events().listen_native(std::string(kAppClosingEvent), [&closing](const ordered_json&) { ++closing; });

  // The refusal is in place before the call, so it must come back as the answer with no closing
  // announced.
  lifecycle->restart_refusal = "restart failed: /home/me/Zendaro.AppImage: No such file or directory";
  EXPECT_EQ(call("restart_app").error(), *lifecycle->restart_refusal);
  main.drain();
  EXPECT_EQ(closing, 0);
  // The quit was not marked as requested, which lets the second restart below be accepted.
  EXPECT_FALSE(quit->requested());

  // The target goes away during the delay: the process ends with status 1 instead.
  lifecycle->restart_refusal.reset();
  ASSERT_TRUE(call("restart_app"));
  // Set after the restart was accepted, so the check at the start passes and the later start
  // itself fails.
  lifecycle->restart_refusal = "restart failed: gone";
  clock.advance(kQuitDelay);
  drain_until(main, [this] { return lifecycle->quit_status.has_value(); });
  EXPECT_EQ(lifecycle->quit_status, kRestartFailedStatus);
  EXPECT_EQ(lifecycle->restarts, 0);
}

TEST(AppWindowCommandsBareTest, RestartNeedsTheQuitPath) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  ASSERT_TRUE(register_app_window_commands(app.registry()));
  app.manage<platform::AppLifecycle>(std::make_shared<platform::FakeLifecycle>());
  // Filled by the callback during dispatch; if no answer came, the check below would fail instead
  // of waiting.
  std::optional<Outcome> answer;
  app.registry().dispatch("restart_app", json::object(), CommandContext{"main", &app},
                          [&answer](Outcome o) { answer = o; });
  ASSERT_TRUE(answer);
  // The lifecycle is there but no quit service was added, and a restart cannot go ahead without
  // one.
  EXPECT_EQ(answer->error(), "Restart is not available");
}
