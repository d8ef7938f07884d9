#include <gtest/gtest.h>

#include "lib/app_context.hpp"
#include "lib/shell_ops.hpp"
#include "platform/embedded_files.hpp"
#include "platform/fake/fake_ports.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/mime_types.hpp"
#include "platform/url_opener.hpp"

// A window with this label and the defaults otherwise.
inline zendaro::WindowOptions labelled(const char* label) {
  zendaro::WindowOptions options;
  options.label = label;
  return options;
}

using namespace zendaro;
using nlohmann::json;

namespace {
class ShellOpsTest : public ::testing::Test {
 protected:
  ShellOpsTest() : app(main, clock, 1, 1) {
    app.manage<WindowManager>(windows);
    app.manage<UrlOpener>(urls);
  }
  std::expected<json, std::string> op(const std::string& name, json message = json::object(),
                                       const std::string& caller = "main") {
    message["kind"] = "shell";
    message["op"] = name;
    return run_shell_op(app, caller, name, message);
  }

  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<FakeWindowManager> windows = std::make_shared<FakeWindowManager>();
  std::shared_ptr<FakeUrlOpener> urls = std::make_shared<FakeUrlOpener>();
};
}  // namespace

TEST_F(ShellOpsTest, CreateWithTheMiniWindowsOptions) {
  ASSERT_TRUE(op("window.create", {{"label", "mini"},
                                   {"url", "index.html?view=mini"},
                                   {"width", 400},
                                   {"height", 556},
                                   {"x", 880},
                                   {"y", 292},
                                   {"resizable", false},
                                   {"decorations", false},
                                   {"transparent", true},
                                   {"alwaysOnTop", true},
                                   {"skipTaskbar", true},
                                   {"focus", false}}));
  auto state = op("window.state", {{"label", "mini"}});
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)["size"], (json{{"width", 400.0}, {"height", 556.0}}));
  EXPECT_EQ((*state)["position"], (json{{"x", 880.0}, {"y", 292.0}}));
  EXPECT_EQ((*state)["visible"], true);
  EXPECT_EQ((*state)["focused"], false);
  for (const char* key : {"transparent", "alwaysOnTop", "skipTaskbar"}) EXPECT_EQ((*state)[key], true) << key;
  for (const char* key : {"resizable", "decorations"}) EXPECT_EQ((*state)[key], false) << key;
  EXPECT_EQ(op("window.create", {{"label", "mini"}}).error(), "Validation error: a window labelled 'mini' already exists");
}

TEST_F(ShellOpsTest, WindowsOnlyShowTheAppsOwnPages) {
  for (const char* url : {"https://example.com/", "javascript:alert(1)", "//example.com/x", "file:///etc/passwd"}) {
    EXPECT_EQ(op("window.create", {{"label", "x"}, {"url", url}}).error(), "Windows can only show the app's own pages")
        << url;
  }
  EXPECT_TRUE(op("window.create", {{"label", "dashboard"}, {"url", "index.html?view=dashboard&page=a:b"}}));
}

TEST_F(ShellOpsTest, OpsActOnTheCallerUnlessALabelIsGiven) {
  ASSERT_TRUE(windows->create(labelled("main")));
  ASSERT_TRUE(windows->create(labelled("dashboard")));
  ASSERT_TRUE(op("window.hide", json::object(), "dashboard"));
  EXPECT_FALSE(windows->state("dashboard")->visible);
  EXPECT_TRUE(windows->state("main")->visible);
  ASSERT_TRUE(op("window.setAlwaysOnTop", {{"label", "main"}, {"value", true}}, "dashboard"));
  EXPECT_TRUE(windows->state("main")->always_on_top);
  ASSERT_TRUE(op("window.setIgnoreCursorEvents", {{"value", true}}, "dashboard"));
  EXPECT_TRUE(windows->state("dashboard")->click_through);
  ASSERT_TRUE(op("window.setSize", {{"width", 372}, {"height", 614}}));
  ASSERT_TRUE(op("window.setMinSize", {{"width", 372}, {"height", 614}}));
  ASSERT_TRUE(op("window.setMaxSize", {{"width", nullptr}}));
  EXPECT_EQ(windows->state("main")->size, (LogicalSize{372, 614}));
  EXPECT_EQ(windows->state("main")->min_size, (LogicalSize{372, 614}));
  EXPECT_FALSE(windows->state("main")->max_size);
  ASSERT_TRUE(op("window.setZoom", {{"value", 0.8}}));
  EXPECT_DOUBLE_EQ(windows->state("main")->zoom, 0.8);
  ASSERT_TRUE(op("window.setBackgroundColor", {{"color", {246, 241, 234, 255}}}));
  EXPECT_EQ(windows->background("main"), (Rgba{246, 241, 234, 255}));
  EXPECT_EQ(*op("window.list"), (json{"dashboard", "main"}));
  EXPECT_EQ(*op("window.exists", {{"label", "mini"}}), json(false));
}

TEST_F(ShellOpsTest, BadArgumentsAndUnknownOps) {
  ASSERT_TRUE(windows->create(labelled("main")));
  struct Case {
    const char* op;
    json message;
    const char* error;
  };
  const Case cases[] = {
      {"window.setResizable", json::object(), "shell op window.setResizable: missing `value`"},
      {"window.setResizable", {{"value", "yes"}}, "shell op window.setResizable: `value` must be a boolean"},
      {"window.setSize", {{"width", 10}}, "shell op window.setSize: missing `height`"},
      {"window.setZoom", {{"value", 0}}, "shell op window.setZoom: `value` must be positive"},
      {"window.setBackgroundColor", {{"color", {1, 2}}}, "shell op window.setBackgroundColor: `color` must be [r, g, b, a]"},
      {"window.show", {{"label", "dashboard"}}, "Not found: window 'dashboard'"},
      {"window.fly", json::object(), "Unknown shell operation window.fly"},
  };
  for (const auto& c : cases) EXPECT_EQ(op(c.op, c.message).error(), c.error) << c.op;
}

TEST_F(ShellOpsTest, MonitorsCursorAndUrlOpener) {
  ASSERT_TRUE(windows->create([] { auto o = labelled("main"); o.position = LogicalPoint{10, 10}; return o; }()));
  EXPECT_EQ((*op("monitor.primary"))["workArea"]["size"], (json{{"width", 1280.0}, {"height", 768.0}}));
  EXPECT_EQ((*op("monitor.current"))["name"], "fake-0");
  EXPECT_EQ(*op("monitor.fromPoint", {{"x", 5000}, {"y", 0}}), json(nullptr));
  EXPECT_EQ(op("monitor.list")->size(), 1u);
  EXPECT_EQ(*op("cursor.position"), json(nullptr));
  windows->set_cursor(LogicalPoint{3, 4});
  EXPECT_EQ(*op("cursor.position"), (json{{"x", 3.0}, {"y", 4.0}}));

  EXPECT_TRUE(op("url.open", {{"url", "https://zendaro.app/help"}}));
  EXPECT_EQ(op("url.open", {{"url", "file:///etc/passwd"}}).error(),
            "Validation error: Only http, https and mailto addresses can be opened");
  EXPECT_EQ(urls->opened, (std::vector<std::string>{"https://zendaro.app/help"}));
}

TEST(UrlPolicyTest, OnlyWebAndMailAddressesLeaveTheApp) {
  for (const char* url : {"https://a.b/c", "HTTP://a.b", "mailto:team@zendaro.app"}) EXPECT_TRUE(is_openable_url(url)) << url;
  for (const char* url : {"", "tel:123", "file:///etc", "javascript:x", "mailto:", "https:x", "zendaro://app/",
                          "smb://host/share", "https://a.b/\n"}) {
    EXPECT_FALSE(is_openable_url(url)) << url;
  }
}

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
  for (const auto& c : cases) EXPECT_EQ(embedded_path_for_request(c.request), c.expected) << c.request;
}

TEST(EmbeddedFilesTest, MimeTypesByExtension) {
  EXPECT_EQ(mime_type_for_path("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(mime_type_for_path("assets/a.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mime_type_for_path("assets/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(mime_type_for_path("assets/p.woff2"), "font/woff2");
  EXPECT_EQ(mime_type_for_path("Candles/c.png"), "image/png");
  EXPECT_EQ(mime_type_for_path("logo.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for_path("dir.v2/README"), "application/octet-stream");
}
