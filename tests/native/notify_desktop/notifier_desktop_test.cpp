// The libnotify notifier against a real notification service: python3-dbusmock's
// notification_daemon template on the private session bus scripts/suites/38-notify-desktop
// starts. Each case starts its own daemon and stops it by its process id.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "commands/notification_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/linux/notifier.hpp"
#include "services/notification_service.hpp"
#include "util/log.hpp"

namespace zendaro {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr const char* kServicePath = "/org/freedesktop/Notifications";

// An unset variable gives an empty string, which matches neither "bus" nor "no-bus", so outside
// the suite each case skips instead of reaching for the developer's own desktop.
std::string stage() {
  const char* value = std::getenv("ZENDARO_NOTIFY_STAGE");
  return value ? value : "";
}

// The mock daemon, started as a child of this test and stopped by its pid.
class MockDaemon {
 public:
  // `parameters` is the template's JSON settings, handed to dbusmock with -p; empty leaves the
  // template's defaults. The argv entry points into this by-value string, which lives until the
  // constructor returns, and the child execs from its own copy of that memory.
  explicit MockDaemon(std::string parameters = {}) {
    // Built before the fork: the child only execs.
    std::vector<const char*> argv{"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"};
    if (!parameters.empty()) {
      argv.push_back("-p");
      argv.push_back(parameters.c_str());
    }
    argv.push_back(nullptr);
    // A failed fork leaves -1 here, which stop() takes as nothing to stop; wait_until_on_bus()
    // then reports the absence.
    pid_ = fork();
    if (pid_ == 0) {
      execv(argv[0], const_cast<char* const*>(argv.data()));
      // Reached only when execv fails. _exit skips the exit handlers and stdio buffers the child
      // copied from the test process, which would otherwise run or print twice.
      _exit(127);
    }
  }
  ~MockDaemon() { stop(); }

  // Polls for about 10 seconds at most (200 tries, 50 ms apart, plus the calls themselves). It
  // returns false instead of failing the test, so callers assert on it before they post anything.
  bool wait_until_on_bus() {
    for (int i = 0; i < 200; ++i) {
      if (on_bus()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void stop() {
    // Makes a second stop() harmless, and keeps -1 away from kill(), which would signal every
    // process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Reaps the child, so no zombie is left and its pid cannot be reused before this point.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // Until the bus has seen it go.
    for (int i = 0; i < 200 && on_bus(); ++i) std::this_thread::sleep_for(25ms);
  }

  // The Notify calls the daemon received: {app_name, replaces_id, summary, body}.
  struct NotifyCall {
    std::string app_name;
    guint32 replaces_id;
    std::string summary;
    std::string body;
  };
  // Reads the mock's own call log over the bus. A failed read is recorded as a test failure and
  // gives an empty list, so the size checks in the tests fail as well instead of crashing.
  std::vector<NotifyCall> notify_calls() {
    std::vector<NotifyCall> out;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return out;
    }
    // The expected type is one array of (time, method name, arguments), each argument boxed in a
    // variant. GDBus turns a reply of another shape into an error, so the unpacking below can rely
    // on it.
    GVariant* reply = g_dbus_connection_call_sync(bus, kServiceName, kServicePath, "org.freedesktop.DBus.Mock", "GetCalls",
                                                  nullptr, G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, 5000,
                                                  nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return out;
    }
    GVariant* calls = g_variant_get_child_value(reply, 0);
    for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
      GVariant* call = g_variant_get_child_value(calls, i);
      const gchar* method = nullptr;
      GVariant* args = nullptr;
      // The time is skipped. `&s` borrows the name from `call`, so `method` is valid only until
      // `call` is released; `@av` hands out a new reference that has to be released separately.
      g_variant_get(call, "(t&s@av)", nullptr, &method, &args);
      if (std::string(method) == "Notify") {
        // Opens the variant box around argument n and returns the value inside with a reference
        // the caller must drop.
        auto arg = [&](gsize n) {
          GVariant* boxed = g_variant_get_child_value(args, n);
          GVariant* value = g_variant_get_variant(boxed);
          g_variant_unref(boxed);
          return value;
        };
        // Notify takes app_name, replaces_id, app_icon, summary and body in that order, so index
        // 2, the icon, is passed over.
        GVariant* app = arg(0);
        GVariant* replaces = arg(1);
        GVariant* summary = arg(3);
        GVariant* body = arg(4);
        // The strings are copied into the NotifyCall here, before the variants that own them are
        // released.
        out.push_back({g_variant_get_string(app, nullptr), g_variant_get_uint32(replaces),
                       g_variant_get_string(summary, nullptr), g_variant_get_string(body, nullptr)});
        for (GVariant* v : {app, replaces, summary, body}) g_variant_unref(v);
      }
      g_variant_unref(args);
      g_variant_unref(call);
    }
    g_variant_unref(calls);
    g_variant_unref(reply);
    return out;
  }

 private:
  // Asks the bus itself who owns the name, so the answer does not depend on the daemon replying.
  // No bus, an error or a timeout counts as not being there.
  static bool on_bus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kServiceName),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }

  pid_t pid_ = -1;
};

// The commands as the app runs them, on the real notifier.
class NotifierOnTheBus : public ::testing::Test {
 protected:
  // `main`, `clock` and `notifier` are declared before `app`, so they exist when it is built and
  // outlive it.
  NotifierOnTheBus() : app(main, clock, 2, 1) {
    // Registered under its interface while the fixture keeps the concrete pointer, so a test can
    // shut down the very notifier the commands use.
    app.manage<platform::Notifier>(notifier);
    app.manage(std::make_shared<ActiveNotifications>());
    EXPECT_TRUE(register_notification_commands(app.registry()));
  }
  ~NotifierOnTheBus() override { notifier->shut_down(); }

  // Blocks until the command has answered, which is what keeps the callback's reference to
  // `answer` valid, and drains the main executor only afterwards. A post that fails is still a
  // command that succeeds: it comes back as JSON with `success` false, while an error outcome
  // fails the test.
  json call(const std::string& name, const json& args) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch(name, args, CommandContext{"main", &app}, [&answer](Outcome o) { answer.set_value(o); });
    Outcome outcome = future.get();
    main.drain();
    EXPECT_TRUE(outcome) << name << ": " << (outcome ? "" : outcome.error());
    // The round trip through text gives the tests one plain json type to compare with.
    return outcome ? json::parse(outcome->dump()) : json();
  }

  // The id is the same for each call, so a repeated post would show up if it replaced the earlier
  // one. A null progress adds no percentage to the body.
  json show(const std::string& title, const std::string& message, json progress = nullptr) {
    return call("show_notification", {{"config",
                                       {{"id", "n-1"},
                                        {"title", title},
                                        {"message", message},
                                        {"notificationType", "info"},
                                        {"sound", true},
                                        {"persistent", false},
                                        {"actions", json::array()},
                                        {"progress", progress}}}});
  }

  // Declared first, so it captures from before the other members are built until after they are
  // gone.
  log::Capture logs;
  ManualExecutor main;
  SystemClock clock;
  std::shared_ptr<platform::LibnotifyNotifier> notifier = std::make_shared<platform::LibnotifyNotifier>("Zendaro");
  AppContext app;
};

// A replaces_id of 0 asks the service for a new notification, also for the second post under the
// same id. Progress 0.5 becomes the prefix "50% complete • " before the message.
TEST_F(NotifierOnTheBus, EveryPostIsANewNotificationWithTheAppsNameTitleAndBody) {
  if (stage() != "bus") GTEST_SKIP() << "runs on the suite's private bus";
  MockDaemon daemon;
  ASSERT_TRUE(daemon.wait_until_on_bus());
  EXPECT_EQ(show("Upload", "Uploading", 0.5).at("success"), true);
  EXPECT_EQ(show("Upload", "Uploading", 0.5).at("success"), true);
  const auto simple = call("show_simple_notification", {{"title", "Tracking stopped"}, {"message", "At 22:10"}, {"notificationType", "info"}});
  EXPECT_EQ(simple.at("success"), true);
  const auto calls = daemon.notify_calls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) {
    EXPECT_EQ(c.app_name, "Zendaro");
    EXPECT_EQ(c.replaces_id, 0u);
  }
  EXPECT_EQ(calls[0].summary, "Upload");
  EXPECT_EQ(calls[0].body, "50% complete • Uploading");
  EXPECT_EQ(calls[2].summary, "Tracking stopped");
  EXPECT_EQ(calls[2].body, "At 22:10");
}

TEST_F(NotifierOnTheBus, TheBodyIsEscapedOnlyWhereTheServiceReadsMarkup) {
  if (stage() != "bus") GTEST_SKIP() << "runs on the suite's private bus";
  const std::string typed = "<b>Atlas</b> & a < b";
  {
    // The inner scope stops this daemon before the next one starts, so the bus name is free for
    // it.
    MockDaemon markup;
    ASSERT_TRUE(markup.wait_until_on_bus());
    EXPECT_EQ(show("<i>Atlas</i>", typed).at("success"), true);
    const auto calls = markup.notify_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, "&lt;b&gt;Atlas&lt;/b&gt; &amp; a &lt; b");
    EXPECT_EQ(calls[0].summary, "<i>Atlas</i>");
  }
  // A new service on the bus, which shows bodies as plain text.
  MockDaemon plain(R"({"capabilities": "body"})");
  ASSERT_TRUE(plain.wait_until_on_bus());
  // The notifier is the same object that has just escaped a body for the first service. Had it
  // kept that service's capabilities, this text would arrive escaped.
  EXPECT_EQ(show("Atlas", typed).at("success"), true);
  const auto calls = plain.notify_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].body, typed);
}

TEST_F(NotifierOnTheBus, AServiceThatLeavesFailsThePostWithTheBussTextUntilOneIsBack) {
  if (stage() != "bus") GTEST_SKIP() << "runs on the suite's private bus";
  {
    MockDaemon daemon;
    ASSERT_TRUE(daemon.wait_until_on_bus());
    EXPECT_EQ(show("Upload", "Uploading").at("success"), true);
  }
  const json failed = show("Upload", "Uploading");
  EXPECT_EQ(failed.at("success"), false);
  EXPECT_NE(failed.at("error").get<std::string>().find(kServiceName), std::string::npos) << failed;
  EXPECT_TRUE(logs.contains("[NOTIFICATION_SERVICE] ❌ Failed to send notification: "));
  // Empty after one post that went out and one that failed under the same id.
  EXPECT_EQ(call("get_active_notifications", json::object()), json::array());

  MockDaemon back;
  ASSERT_TRUE(back.wait_until_on_bus());
  EXPECT_EQ(show("Upload", "Uploading").at("success"), true);
  // The new daemon starts with an empty log, so a count of 1 also shows that the failed post was
  // not sent again later.
  EXPECT_EQ(back.notify_calls().size(), 1u);
}

// Posts run on the notifier's own thread; once it has shut down a post fails with its text
// instead of waiting for a thread that is gone.
TEST_F(NotifierOnTheBus, AfterShutDownAPostFailsAtOnce) {
  if (stage() != "bus") GTEST_SKIP() << "runs on the suite's private bus";
  MockDaemon daemon;
  ASSERT_TRUE(daemon.wait_until_on_bus());
  EXPECT_EQ(show("Upload", "Uploading").at("success"), true);
  notifier->shut_down();
  // False means the work was refused; the fixture's destructor calls shut_down() a second time
  // after this test.
  EXPECT_FALSE(notifier->run_on_post_thread([] {}));
  const json failed = show("Upload", "Uploading");
  EXPECT_EQ(failed.at("success"), false);
  EXPECT_EQ(failed.at("error"), "Notifications are shut down");
  EXPECT_EQ(daemon.notify_calls().size(), 1u);
}

TEST_F(NotifierOnTheBus, WithoutASessionBusThePostFailsAndTheAppGoesOn) {
  if (stage() != "no-bus") GTEST_SKIP() << "runs without a session bus";
  // Twice, so that the state left by the first failed attempt is covered too.
  for (int i = 0; i < 2; ++i) {
    const json failed = show("Upload", "Uploading");
    EXPECT_EQ(failed.at("success"), false);
    EXPECT_FALSE(failed.at("error").get<std::string>().empty());
  }
  EXPECT_EQ(call("dismiss_notification", {{"notificationId", "n-1"}}).at("success"), true);
}

}  // namespace
}  // namespace zendaro
