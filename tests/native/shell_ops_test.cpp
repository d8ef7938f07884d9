/*
 * Exercises the shell operations that pages send as JSON, using fakes for windows, dialogs, the
 * screen and the URL opener. An operation is looked up by name, checks its arguments, acts on a
 * port registered in the AppContext and answers with JSON or an error text. The tests then compare
 * that answer with the state kept by the fake. The test host's control messages are covered along
 * with them, since they set the monitors, pointer and screen that the operations report. Plain
 * functions for opening addresses, mapping request paths and choosing MIME types are checked
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/testhost/screen_control.hpp"
#include "lib/app_context.hpp"
#include "lib/shell_ops.hpp"
#include "platform/embedded_files.hpp"
#include "platform/fake/dialogs.hpp"
#include "platform/fake/screen.hpp"
#include "platform/fake/url_opener.hpp"
#include "platform/fake/window_manager.hpp"
#include "platform/mime_types.hpp"
#include "platform/url_opener.hpp"

// A window with this label and the defaults otherwise.
inline zendaro::platform::WindowOptions labelled(const char* label) {
  zendaro::platform::WindowOptions options;
  options.label = label;
  return options;
}

using namespace zendaro;
using nlohmann::json;

namespace {
// Holds the fakes as members, so a test can prepare them and inspect them after an operation. No
// screen or dialog port is registered here.
class ShellOpsTest : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so windows and urls already exist here
  // although they are declared after app.
  ShellOpsTest() : app(main, clock, 1, 1) {
    app.manage<platform::WindowManager>(windows);
    app.manage<platform::UrlOpener>(urls);
  }
  // Wraps a message the way a page would send it. The message is taken by value, so adding kind
  // and op does not change the caller's JSON. The caller is the label of the asking window, which
  // an operation falls back on when the message names none.
  std::expected<json, std::string> op(const std::string& name, json message = json::object(),
                                       const std::string& caller = "main") {
    message["kind"] = "shell";
    message["op"] = name;
    return run_shell_op(app, caller, name, message);
  }

  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<platform::FakeWindowManager> windows = std::make_shared<platform::FakeWindowManager>();
  std::shared_ptr<platform::FakeUrlOpener> urls = std::make_shared<platform::FakeUrlOpener>();
};
}  // namespace

// Visibility is not asked for and comes out true by default, while focus is turned off explicitly.
// The second create has no url either, yet it is the label already in use that gets reported.
TEST_F(ShellOpsTest, CreateWithTheMiniWindowsOptions) {
  ASSERT_TRUE(op("window.create", {{"label", "mini"},
                                   {"url", "index.html?view=mini"},
                                   {"width", 400},
                                   {"height", 556},
                                   {"x", 880},
                                   {"y", 292},
                                   {"resizable", false},
                                   {"backgroundColor", {0, 0, 0, 0}},
                                   {"decorations", false},
                                   {"transparent", true},
                                   {"alwaysOnTop", true},
                                   {"skipTaskbar", true},
                                   {"focus", false},
                                   {"focusable", false},
                                   {"visibleOnAllWorkspaces", true}}));
  ASSERT_TRUE(windows->state("mini"));
  const json state_json = to_json(*windows->state("mini"));
  const json* state = &state_json;
  EXPECT_EQ((*state)["size"], (json{{"width", 400.0}, {"height", 556.0}}));
  EXPECT_EQ((*state)["position"], (json{{"x", 880.0}, {"y", 292.0}}));
  EXPECT_EQ((*state)["visible"], true);
  EXPECT_EQ((*state)["focused"], false);
  for (const char* key : {"transparent", "alwaysOnTop", "skipTaskbar"}) EXPECT_EQ((*state)[key], true) << key;
  for (const char* key : {"resizable", "decorations", "focusable"}) EXPECT_EQ((*state)[key], false) << key;
  EXPECT_EQ((*state)["visibleOnAllWorkspaces"], true);
  EXPECT_EQ(op("window.create", {{"label", "mini"}}).error(), "Validation error: a window labelled 'mini' already exists");
}

TEST_F(ShellOpsTest, AWindowIsFocusableAndOnOneWorkspaceUnlessToldOtherwise) {
  ASSERT_TRUE(op("window.create", {{"label", "dashboard"}, {"url", "index.html?view=dashboard"}}));
  const json state = to_json(*windows->state("dashboard"));
  EXPECT_EQ(state["focusable"], true);
  EXPECT_EQ(state["visibleOnAllWorkspaces"], false);
  // A value of the wrong type must be refused with the key in the error, not quietly replaced by
  // the default. No window may be left behind by the refused attempts.
  for (const char* key : {"focusable", "visibleOnAllWorkspaces"}) {
    auto refused = op("window.create", {{"label", "x"}, {"url", "index.html"}, {key, "yes"}});
    ASSERT_FALSE(refused) << key;
    EXPECT_NE(refused.error().find(key), std::string::npos) << refused.error();
  }
  EXPECT_FALSE(windows->state("x"));
}

TEST_F(ShellOpsTest, EveryListeningPageHearsOfAMadeWindowAndNotOfARefusedOne) {
  std::vector<json> heard;
  app.events().attach_window("dashboard", [&heard](const std::string& event, const nlohmann::ordered_json& payload) {
    // The payload is an ordered_json. Going through text gives a plain json, whose comparison does
    // not depend on the order of the keys.
    heard.push_back(json{{"event", event}, {"payload", json::parse(payload.dump())}});
  });
  app.events().listen("dashboard", kWindowCreatedEvent);
  ASSERT_TRUE(op("window.create", {{"label", "mini"}, {"url", "index.html?view=mini"}}));
  EXPECT_FALSE(op("window.create", {{"label", "mini"}, {"url", "index.html?view=mini"}}));
  EXPECT_FALSE(op("window.create", {{"label", "stray"}, {"url", "https://example.org/"}}));
  // Event delivery goes through the main executor, so it has to be drained before the comparison.
  // Three creates were asked for and just the one that succeeded may show up, which is why the
  // whole list is compared.
  main.drain();
  EXPECT_EQ(heard, (std::vector<json>{json{{"event", "window:created"}, {"payload", {{"label", "mini"}}}}}));
}

TEST_F(ShellOpsTest, WindowsOnlyShowTheAppsOwnPages) {
  for (const char* url : {"https://example.com/", "javascript:alert(1)", "//example.com/x", "file:///etc/passwd",
                          "zendaro://app.evil/x", "zendaro://other/index.html"}) {
    EXPECT_EQ(op("window.create", {{"label", "x"}, {"url", url}}).error(), "Windows can only show the app's own pages")
        << url;
  }
  // The colon stands in the query, after the path has begun, so it must not be taken for the end
  // of a scheme.
  EXPECT_TRUE(op("window.create", {{"label", "dashboard"}, {"url", "index.html?view=dashboard&page=a:b"}}));
  EXPECT_TRUE(op("window.create", {{"label", "mini"}, {"url", "zendaro://app/index.html?view=mini"}}));
  // Setting a page origin lets pages from that server through as well. The port is part of the
  // origin, so 4100 is accepted and 4101 is not.
  windows->set_page_origin("http://127.0.0.1:4100");
  EXPECT_TRUE(op("window.create", {{"label", "other"}, {"url", "http://127.0.0.1:4100/?view=dashboard&host=ws"}}));
  EXPECT_FALSE(op("window.create", {{"label", "stray"}, {"url", "http://127.0.0.1:4101/"}}));
}

// Without a label the calling window is the target, and with one the caller no longer matters.
// Both windows are created first so that a change landing on the wrong one can be seen.
TEST_F(ShellOpsTest, OpsActOnTheNamedWindowElseOnTheCaller) {
  ASSERT_TRUE(windows->create(labelled("main")));
  ASSERT_TRUE(windows->create(labelled("dashboard")));
  ASSERT_TRUE(op("window.hide", json::object(), "dashboard"));
  EXPECT_FALSE(windows->state("dashboard")->visible);
  EXPECT_EQ(*op("window.isVisible", {{"label", "dashboard"}}), json(false));
  EXPECT_EQ(*op("window.isVisible", {{"label", "main"}}, "dashboard"), json(true));
  struct Setter {
    const char* op;
    const char* field;
    bool platform::WindowState::*state;
  };
  // Each row ties an operation to its argument name and to the state member it must change. The
  // pointer to member lets one loop cover them all, so a further boolean setter needs only a row.
  const Setter setters[] = {
      {"window.setAlwaysOnTop", "alwaysOnTop", &platform::WindowState::always_on_top},
      {"window.setIgnoreCursorEvents", "ignore", &platform::WindowState::click_through},
      {"window.setSkipTaskbar", "skip", &platform::WindowState::skip_taskbar},
      {"window.setDecorations", "decorations", &platform::WindowState::decorations},
      {"window.setResizable", "resizable", &platform::WindowState::resizable},
      {"window.setFullscreen", "fullscreen", &platform::WindowState::fullscreen},
  };
  for (const auto& s : setters) {
    // Sending the opposite of the current value makes the check work whatever the default is. The
    // caller is the dashboard, so the change on main also shows that the label wins.
    const bool before = (*windows->state("main")).*(s.state);
    ASSERT_TRUE(op(s.op, {{"label", "main"}, {s.field, !before}}, "dashboard")) << s.op;
    EXPECT_EQ((*windows->state("main")).*(s.state), !before) << s.op;
  }
  // The size setter takes width and height directly in the message, while the minimum and maximum
  // take them inside size, where null removes the limit.
  ASSERT_TRUE(op("window.setSize", {{"label", "main"}, {"width", 372}, {"height", 614}}));
  ASSERT_TRUE(op("window.setMinSize", {{"label", "main"}, {"size", {{"width", 372}, {"height", 614}}}}));
  ASSERT_TRUE(op("window.setMaxSize", {{"label", "main"}, {"size", nullptr}}));
  EXPECT_EQ(windows->state("main")->size, (platform::LogicalSize{372, 614}));
  EXPECT_EQ(windows->state("main")->min_size, (platform::LogicalSize{372, 614}));
  EXPECT_FALSE(windows->state("main")->max_size);
  ASSERT_TRUE(op("window.setZoom", {{"label", "main"}, {"zoom", 0.8}}));
  EXPECT_DOUBLE_EQ(windows->state("main")->zoom, 0.8);
  ASSERT_TRUE(op("window.setBackgroundColor", {{"label", "main"}, {"color", {246, 241, 234, 255}}}));
  EXPECT_EQ(windows->background("main"), (platform::Rgba{246, 241, 234, 255}));
  EXPECT_TRUE(op("window.setTheme", {{"label", "main"}, {"theme", "dark"}}));
  // A missing window is an ordinary false here, whereas other window operations answer it with a
  // Not found error.
  EXPECT_EQ(*op("window.exists", {{"label", "mini"}}), json(false));
  ASSERT_TRUE(op("window.setPosition", {{"label", "main"}, {"x", 20}, {"y", 40}}));
  // The numbers come from the steps above: 372 by 614 from setSize, and 20, 40 from setPosition.
  // Geometry is compared as floating-point values.
  EXPECT_EQ(*op("window.geometry", {{"label", "main"}}),
            (json{{"x", 20.0}, {"y", 40.0}, {"width", 372.0}, {"height", 614.0}, {"scaleFactor", 1.0}}));
}

TEST_F(ShellOpsTest, BadArgumentsAndUnknownOps) {
  // The caller's window must exist, so that the argument cases fail on their arguments. The cases
  // that name the dashboard fail because it was not created.
  ASSERT_TRUE(windows->create(labelled("main")));
  struct Case {
    const char* op;
    json message;
    const char* error;
  };
  const Case cases[] = {
      {"window.setResizable", json::object(), "shell op window.setResizable: missing `resizable`"},
      {"window.setResizable", {{"resizable", "yes"}}, "shell op window.setResizable: `resizable` must be a boolean"},
      {"window.setSize", {{"width", 10}}, "shell op window.setSize: missing `height`"},
      {"window.setMinSize", {{"size", 5}}, "shell op window.setMinSize: `size` must be {width, height} or null"},
      {"window.setZoom", {{"zoom", 0}}, "shell op window.setZoom: `zoom` must be positive"},
      {"window.setTheme", {{"theme", "blue"}}, "shell op window.setTheme: unknown theme"},
      {"window.isMinimized", {{"label", "dashboard"}}, "Not found: window 'dashboard'"},
      {"window.setBackgroundColor", {{"color", {1, 2}}}, "shell op window.setBackgroundColor: `color` must be [r, g, b, a]"},
      {"window.show", {{"label", "dashboard"}}, "Not found: window 'dashboard'"},
      {"window.fly", json::object(), "Unknown shell operation window.fly"},
  };
  for (const auto& c : cases) EXPECT_EQ(op(c.op, c.message).error(), c.error) << c.op;
}

// With a scale factor of 2 the logical values are doubled on the way out. The work area at y 32
// with height 768 is answered as 64 and 1536, and the pointer at 3, 4 as 6, 8.
TEST_F(ShellOpsTest, MonitorsCursorAndUrlOpener) {
  ASSERT_TRUE(windows->create([] { auto o = labelled("main"); o.position = platform::LogicalPoint{10, 10}; return o; }()));
  platform::MonitorInfo wide;
  wide.name = "wide";
  wide.primary = true;
  wide.size = {1280, 800};
  wide.work_position = {0, 32};
  wide.work_size = {1280, 768};
  wide.scale_factor = 2;
  windows->set_monitors({wide});
  // Monitors and the cursor go out in physical pixels.
  const json work{{"x", 0.0}, {"y", 64.0}, {"width", 2560.0}, {"height", 1536.0}};
  EXPECT_EQ(*op("monitors"), json::array({json{{"name", "wide"}, {"x", 0.0}, {"y", 0.0}, {"width", 2560.0},
                                               {"height", 1600.0}, {"workArea", work}, {"scaleFactor", 2.0},
                                               {"primary", true}}}));
  EXPECT_EQ((*op("window.monitor", {{"label", "main"}}))["name"], "wide");
  // Having no pointer position is an error and not a made-up origin, so this has to be asked
  // before set_cursor.
  EXPECT_EQ(op("cursorPosition").error(), "The pointer position is not available");
  windows->set_cursor(platform::LogicalPoint{3, 4});
  EXPECT_EQ(*op("cursorPosition"), (json{{"x", 6.0}, {"y", 8.0}}));

  EXPECT_TRUE(op("url.open", {{"url", "https://zendaro.app/help"}}));
  EXPECT_EQ(op("url.open", {{"url", "file:///etc/passwd"}}).error(),
            "Validation error: Only http, https and mailto addresses can be opened");
  // The refused address must not have reached the opener, so just the first one is recorded.
  EXPECT_EQ(urls->opened, (std::vector<std::string>{"https://zendaro.app/help"}));
}

// The control handler's result has two layers: an empty optional means the operation is not one of
// its own, while an error inside means it was recognised but its arguments were bad.
TEST_F(ShellOpsTest, ScreenCompositingFollowsTheScreenPortAndTheTestHostsControl) {
  // No screen port: the op says so rather than guessing an answer.
  EXPECT_EQ(op("screen.isComposited").error(), "Shell operation screen.isComposited is not available");
  auto screen = std::make_shared<platform::FakeScreen>();
  app.manage<platform::Screen>(screen);
  EXPECT_EQ(*op("screen.isComposited"), json(true));

  ASSERT_EQ(*testhost::handle_screen_control("screen.setComposited", {{"composited", false}}, *screen), json(nullptr));
  EXPECT_EQ(*op("screen.isComposited"), json(false));
  // Any window may ask, with or without a label.
  EXPECT_EQ(*op("screen.isComposited", json::object(), "dashboard"), json(false));
  // The flag must be a real boolean, so a number such as 0 is refused and not read as false. The
  // check after the loop shows that the value set earlier is still there.
  for (const json& bad : {json(nullptr), json::object(), json{{"composited", "no"}}, json{{"composited", 0}}}) {
    auto refused = testhost::handle_screen_control("screen.setComposited", bad, *screen);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error(), testhost::kScreenSetCompositedArgsText) << bad.dump();
  }
  EXPECT_FALSE(screen->is_composited());
  EXPECT_FALSE(testhost::handle_screen_control("screen.other", json::object(), *screen).has_value());
}

// What monitors.set accepts has the same form as what the monitors operation answers, in physical
// pixels. The fake holds logical ones, so a work area of 3840 by 2096 at scale 2 is kept as 1920
// by 1048 and multiplied back when listed.
TEST_F(ShellOpsTest, TheTestHostSetsTheMonitorsInTheFormTheMonitorsOpAnswers) {
  const json second = {{"name", "wide"}, {"x", 2560}, {"y", 0}, {"width", 3840}, {"height", 2160},
                       {"workArea", {{"x", 2560}, {"y", 64}, {"width", 3840}, {"height", 2096}}}, {"scaleFactor", 2},
                       {"primary", true}};
  // Leaves out the optional fields to pin their defaults: the name is answered as null, the work
  // area as the full monitor and the scale factor as 1.
  const json first = {{"x", 0}, {"y", 0}, {"width", 2560}, {"height", 1440}};
  ASSERT_EQ(*testhost::handle_monitor_control("monitors.set", {{"monitors", {first, second}}}, *windows), json(nullptr));
  const json listed = *op("monitors");
  ASSERT_EQ(listed.size(), 2u);
  // The primary one first, and back in physical pixels as given.
  EXPECT_EQ(listed[0]["name"], "wide");
  EXPECT_EQ(listed[0]["workArea"], (json{{"x", 2560.0}, {"y", 64.0}, {"width", 3840.0}, {"height", 2096.0}}));
  EXPECT_EQ(listed[0]["scaleFactor"], 2.0);
  EXPECT_EQ(windows->monitors()[0].work_size, (platform::LogicalSize{1920, 1048}));
  EXPECT_EQ(listed[1]["name"], nullptr);
  EXPECT_EQ(listed[1]["workArea"], (json{{"x", 0.0}, {"y", 0.0}, {"width", 2560.0}, {"height", 1440.0}}));
  EXPECT_EQ(listed[1]["scaleFactor"], 1.0);

  // In order: no list, an empty list, a width of zero, a scale of zero, a work area with fields
  // missing, a number given as text, and a flag given as a number. All share one error text, so
  // the failing input is printed with it.
  const json bad_cases[] = {
      json::object(),
      {{"monitors", json::array()}},
      {{"monitors", {{{"x", 0}, {"y", 0}, {"width", 0}, {"height", 800}}}}},
      {{"monitors", {{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}, {"scaleFactor", 0}}}}},
      {{"monitors", {{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}, {"workArea", {{"x", 0}}}}}}},
      {{"monitors", {{{"x", "0"}, {"y", 0}, {"width", 1280}, {"height", 800}}}}},
      {{"monitors", {{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}, {"primary", 1}}}}},
  };
  for (const json& bad : bad_cases) {
    auto refused = testhost::handle_monitor_control("monitors.set", bad, *windows);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error(), testhost::kMonitorsSetArgsText) << bad.dump();
  }
  // A refusal leaves the monitors as they were.
  EXPECT_EQ(op("monitors")->size(), 2u);
  EXPECT_FALSE(testhost::handle_monitor_control("monitors.other", json::object(), *windows).has_value());
}

// The scheme is matched without regard to case. A web address needs the two slashes, so
// \"https:x\" is refused, and \"mailto:\" needs something after it. A line break refuses an
// otherwise good address.
TEST(UrlPolicyTest, OnlyWebAndMailAddressesLeaveTheApp) {
  for (const char* url : {"https://a.b/c", "HTTP://a.b", "mailto:team@zendaro.app"}) EXPECT_TRUE(platform::is_openable_url(url)) << url;
  for (const char* url : {"", "tel:123", "file:///etc", "javascript:x", "mailto:", "https:x", "zendaro://app/",
                          "smb://host/share", "https://a.b/\n", "data:text/html,<script>x</script>", "DATA:,x"}) {
    EXPECT_FALSE(platform::is_openable_url(url)) << url;
  }
}

// Maps a request to a relative path, or to nothing if it must not be served. For
// \"/assets/./a%20b.css#x\" the fragment is cut, the dot segment dropped and the escape decoded,
// giving \"assets/a b.css\". Escaped dots are refused like plain ones, so the check for parent
// segments has to see the decoded text. A null byte, a broken escape and a backslash are refused
// too.
TEST(EmbeddedFilesTest, RequestPathsStayInsideTheWebRoot) {
  struct Case {
    const char* request;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html?view=mini", "index.html"},
      {"/assets/index-1.js", "assets/index-1.js"},
      {"/assets/./a%20b.css#x", "assets/a b.css"},
      {"//assets//x.js", "assets/x.js"},
      {"/../etc/passwd", std::nullopt},
      {"/assets/%2e%2e/%2e%2e/x", std::nullopt},
      {"/a%00b", std::nullopt},
      {"/a%zz", std::nullopt},
      {"/a\\b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::embedded_path_for_request(c.request), c.expected) << c.request;
}

// The extension is compared without regard to case. In \"dir.v2/README\" the only dot belongs to
// the directory, so the file counts as having no extension and gets the general binary type.
TEST(EmbeddedFilesTest, MimeTypesByExtension) {
  EXPECT_EQ(platform::mime_type_for_path("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(platform::mime_type_for_path("assets/a.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(platform::mime_type_for_path("assets/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(platform::mime_type_for_path("assets/p.woff2"), "font/woff2");
  EXPECT_EQ(platform::mime_type_for_path("Candles/c.png"), "image/png");
  EXPECT_EQ(platform::mime_type_for_path("logo.svg"), "image/svg+xml");
  EXPECT_EQ(platform::mime_type_for_path("dir.v2/README"), "application/octet-stream");
}

namespace {
// The file dialogs through the shell, answered by the fake's queue as the test host answers them.
class DialogOpsTest : public ::testing::Test {
 protected:
  // Registers only the dialogs port, which is all these operations need.
  DialogOpsTest() : app(main, clock, 1, 1) { app.manage<platform::Dialogs>(dialogs); }
  // The reply, which the fake gives before the op returns.
  std::optional<std::expected<json, std::string>> op(const std::string& name, json message = json::object()) {
    message["kind"] = "shell";
    message["op"] = name;
    // The reply handler refers to this local, which is sound only because the fake replies before
    // run_shell_op returns. An empty result tells the test that no reply came, and the check in
    // the handler catches a second one.
    std::optional<std::expected<json, std::string>> answered;
    run_shell_op(app, "dashboard", name, message, [&](std::expected<nlohmann::ordered_json, std::string> reply) {
      EXPECT_FALSE(answered) << "answered twice";
      answered = reply ? std::expected<json, std::string>(json(*reply)) : std::unexpected(reply.error());
    });
    return answered;
  }

  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<platform::FakeDialogs> dialogs = std::make_shared<platform::FakeDialogs>();
};
}  // namespace

// The fake hands out queued answers first in, first out. An empty answer and an empty queue both
// stand for a cancelled dialog and come back as null, which is a success and not an error.
TEST_F(DialogOpsTest, QueuedAnswersInOrderAndEmptyOrNoneCancels) {
  const json picker = json::parse(R"({"title": "Choose an app", "defaultPath": "/usr/share/applications",
    "filters": [{"name": "Applications", "mimeTypes": ["application/x-executable", "application/x-desktop"]},
                {"name": "All files", "extensions": ["*"]}]})");
  dialogs->queue_answer("/usr/bin/code");
  dialogs->queue_answer("");
  dialogs->queue_answer("/home/ada/sessions.csv");
  EXPECT_EQ(op("dialog.open", picker), json("/usr/bin/code"));
  EXPECT_EQ(op("dialog.open", picker), json(nullptr));
  EXPECT_EQ(op("dialog.save",
               json::parse(R"({"defaultPath": "zendaro-sessions.csv", "filters": [{"name": "CSV", "extensions": ["csv"]}]})")),
            json("/home/ada/sessions.csv"));
  EXPECT_EQ(op("dialog.save"), json(nullptr));  // nothing queued: the person cancelled

  // The record keeps one entry per dialog shown, in call order, so index 2 is the first save. It
  // shows how the JSON was read: defaultPath arrives as start and mimeTypes as mime_types. The
  // last dialog was given no title and gets \"Save\".
  const auto& asked = dialogs->asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].kind, platform::FakeDialogs::Asked::Kind::Open);
  EXPECT_EQ(asked[0].title, "Choose an app");
  EXPECT_EQ(asked[0].start, "/usr/share/applications");
  ASSERT_EQ(asked[0].filters.size(), 2u);
  EXPECT_EQ(asked[0].filters[0].name, "Applications");
  EXPECT_EQ(asked[0].filters[0].mime_types,
            (std::vector<std::string>{"application/x-executable", "application/x-desktop"}));
  EXPECT_EQ(asked[0].filters[1].extensions, std::vector<std::string>{"*"});
  EXPECT_EQ(asked[2].kind, platform::FakeDialogs::Asked::Kind::Save);
  EXPECT_EQ(asked[2].start, "zendaro-sessions.csv");
  EXPECT_EQ(asked[2].filters[0].extensions, std::vector<std::string>{"csv"});
  EXPECT_EQ(asked[3].title, "Save");
}

TEST_F(DialogOpsTest, OpenChoicesPassThePlatformsResolutionAndBadFiltersAreRefused) {
  // Stands in for the platform's step that turns a chosen launcher into the program it starts. One
  // launcher becomes \"/usr/share/code/code\", one gives an error that reaches the page unchanged,
  // and another path passes through as it is.
  dialogs->open_choice = [](const std::string& chosen) -> std::expected<std::string, std::string> {
    if (chosen == "/usr/share/applications/gone.desktop") return std::unexpected(std::string("Unable to choose an app."));
    return chosen == "/usr/share/applications/code.desktop" ? "/usr/share/code/code" : chosen;
  };
  dialogs->queue_answer("/usr/share/applications/code.desktop");
  dialogs->queue_answer("/usr/share/applications/gone.desktop");
  dialogs->queue_answer("/opt/tool");
  dialogs->queue_answer("/home/ada/code.desktop");
  EXPECT_EQ(op("dialog.open"), json("/usr/share/code/code"));
  EXPECT_EQ(op("dialog.open")->error(), "Unable to choose an app.");
  EXPECT_EQ(op("dialog.open"), json("/opt/tool"));
  // A save dialog's path is never read as a launcher.
  EXPECT_EQ(op("dialog.save"), json("/home/ada/code.desktop"));

  // The bad values are a text in place of the list, an entry without a name, extensions given as a
  // text, a MIME type given as a number, and a good entry followed by a bad one. The last shows
  // that a single bad entry refuses the whole list.
  for (const char* filters : {R"("Applications")", R"([{"extensions": ["csv"]}])", R"([{"name": "CSV", "extensions": "csv"}])",
                              R"([{"name": "CSV", "mimeTypes": [1]}])", R"([{"name": "CSV"}, 4])"}) {
    SCOPED_TRACE(filters);
    EXPECT_EQ(op("dialog.open", {{"filters", json::parse(filters)}})->error(),
              "shell op dialog.open: `filters` must be a list of {name, extensions?, mimeTypes?}");
  }
  EXPECT_EQ(op("dialog.save", {{"defaultPath", 3}})->error(), "shell op dialog.save: `defaultPath` must be a text");
  // The four are the three opens and one save from above, so the arguments are checked before a
  // dialog is asked for.
  EXPECT_EQ(dialogs->asked().size(), 4u);  // a refused op shows nothing

  // A second context without a dialogs port, since the fixture's own always has one. The error
  // still arrives through the reply handler.
  AppContext bare(main, clock, 1, 1);
  std::string error;
  run_shell_op(bare, "main", "dialog.open", json{{"kind", "shell"}, {"op", "dialog.open"}},
               [&](std::expected<nlohmann::ordered_json, std::string> reply) { error = reply ? "" : reply.error(); });
  EXPECT_EQ(error, "Shell operation dialog.open is not available");
}

// The focus request on a window that does not accept it succeeds without effect. Accepting focus
// only permits it, so the test asks for focus again, and withdrawing the permission also takes
// away the focus the window has.
TEST_F(ShellOpsTest, AcceptFocusIsKeptInTheStateAndLettingGoGivesUpTheKeyboard) {
  auto widget = labelled("mini");
  widget.focusable = false;
  widget.focus = false;
  ASSERT_TRUE(windows->create(widget));
  // Reads the state afresh at each call, because a stored copy would not follow the later
  // operations.
  auto dumped = [this] { return to_json(*windows->state("mini")); };
  ASSERT_TRUE(op("window.setFocus", {{"label", "mini"}}));
  EXPECT_EQ(dumped()["focused"], false) << "a window that may not take the keyboard is not given it";

  ASSERT_TRUE(op("window.setAcceptFocus", {{"label", "mini"}, {"accept", true}}));
  EXPECT_EQ(dumped()["focusable"], true);
  ASSERT_TRUE(op("window.setFocus", {{"label", "mini"}}));
  EXPECT_EQ(dumped()["focused"], true);

  ASSERT_TRUE(op("window.setAcceptFocus", {{"label", "mini"}, {"accept", false}}));
  EXPECT_EQ(dumped()["focusable"], false);
  EXPECT_EQ(dumped()["focused"], false);
  EXPECT_EQ(op("window.setAcceptFocus", {{"label", "mini"}}).error(), "shell op window.setAcceptFocus: missing `accept`");
  EXPECT_EQ(op("window.setAcceptFocus", {{"label", "gone"}, {"accept", true}}).error(), "Not found: window 'gone'");
}

// The window covers x from 0 to 400 and y from 324 to 880. The pointer at 60, 700 and 80, 710 is
// therefore inside, while 900, 100 and 900, 700 lie well beyond its right edge.
TEST_F(ShellOpsTest, OnePointerAnswerAndTheReachOfAWatchedWindow) {
  auto widget = labelled("mini");
  widget.size = {400, 556};
  widget.position = platform::LogicalPoint{0, 324};
  ASSERT_TRUE(windows->create(widget));
  std::vector<std::pair<std::string, bool>> told;
  std::vector<std::optional<platform::LogicalPoint>> pointers;
  // Records the calls in two lists of matching order, so an entry in told belongs to the pointer
  // at the same index.
  windows->on_pointer_reach(
      [&told, &pointers](const std::string& label, bool near, std::optional<platform::LogicalPoint> pointer) {
        told.emplace_back(label, near);
        pointers.push_back(pointer);
      });

  EXPECT_EQ(*op("window.pointer", {{"label", "mini"}}),
            (json{{"visible", true}, {"x", 0.0}, {"y", 324.0}, {"width", 400.0}, {"height", 556.0}, {"scaleFactor", 1.0},
                  {"pointer", nullptr}}));
  // The test host's pointer, in physical pixels.
  ASSERT_EQ(*testhost::handle_monitor_control("pointer.set", {{"x", 900}, {"y", 100}}, *windows), json(nullptr));
  // The scale factor is 1 here, so the physical position set by the test host comes back with the
  // same numbers.
  EXPECT_EQ((*op("window.pointer", {{"label", "mini"}}))["pointer"], (json{{"x", 900.0}, {"y", 100.0}}));
  EXPECT_TRUE(told.empty()) << "nobody watches yet";

  EXPECT_EQ(*op("window.watchPointerReach", {{"label", "mini"}, {"watch", true}}), json(false));
  ASSERT_TRUE(testhost::handle_monitor_control("pointer.set", {{"x", 60}, {"y", 700}}, *windows));
  ASSERT_TRUE(testhost::handle_monitor_control("pointer.set", {{"x", 80}, {"y", 710}}, *windows));
  ASSERT_TRUE(testhost::handle_monitor_control("pointer.set", {{"x", 900}, {"y", 700}}, *windows));
  // Told when it comes, at each move within reach, and when it leaves, with where the pointer is.
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"mini", true}, {"mini", true}, {"mini", false}}));
  ASSERT_EQ(pointers.size(), 3u);
  EXPECT_EQ(pointers[1]->x, 80);
  EXPECT_EQ(pointers[1]->y, 710);
  EXPECT_EQ(pointers[2]->x, 900);
  // Hidden, a window is out of reach wherever the pointer is.
  ASSERT_TRUE(testhost::handle_monitor_control("pointer.set", {{"x", 60}, {"y", 700}}, *windows));
  // Hiding tells the watcher at once, although the pointer has not moved since it came back inside
  // the window.
  ASSERT_TRUE(op("window.hide", {{"label", "mini"}}));
  EXPECT_EQ(told.back(), (std::pair<std::string, bool>{"mini", false}));

  ASSERT_TRUE(op("window.show", {{"label", "mini"}}));
  EXPECT_EQ(*op("window.watchPointerReach", {{"label", "mini"}, {"watch", false}}), json(true));
  // Counted only after the watch has ended, so a call caused by showing the window again does not
  // disturb the comparison. The next move leaves the window, which would have been told while it
  // was watched.
  const auto heard = told.size();
  ASSERT_TRUE(testhost::handle_monitor_control("pointer.set", {{"x", 900}, {"y", 700}}, *windows));
  EXPECT_EQ(told.size(), heard) << "no longer watched";

  for (const json& bad : {json::object(), json{{"x", 1}}, json{{"x", "1"}, {"y", 2}}}) {
    auto refused = testhost::handle_monitor_control("pointer.set", bad, *windows);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error(), testhost::kPointerSetArgsText) << bad.dump();
  }
  // A null x takes the pointer away and needs no y, whereas a number for x without y was refused
  // just above.
  ASSERT_TRUE(testhost::handle_monitor_control("pointer.set", {{"x", nullptr}}, *windows));
  EXPECT_EQ(op("cursorPosition").error(), "The pointer position is not available");
}
