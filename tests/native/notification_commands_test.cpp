/*
 * Drives the notification commands through the command registry and compares four results: the
 * answer, the posts that reached a fake notifier, the stored records and the events sent to a
 * window. A test calls a command, which waits for the answer and drains the main executor, and
 * then looks at the recorded posts and events. The last test goes through Bridge with raw message
 * text, because repeated keys exist only there. The clock stands still, so generated ids are
 * predictable.
 */
#include "commands/notification_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>

#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "platform/fake/notifier.hpp"
#include "services/notification_service.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

namespace zendaro {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
// Has 13 digits and a part below one second, so an id built from whole seconds would not match.
constexpr std::int64_t kNowMs = 1'765'000'000'123;

// Starts from a complete, valid config and lays the changes over it, so a case names only what it
// tests. A null in changes is kept as a value, while kRemoved takes the key out; the two are
// different input to the commands.
json config_with(json changes) {
  json config = {{"id", "n-1"},     {"title", "Upload"},      {"message", "Uploading"}, {"notificationType", "progress"},
                 {"sound", false},  {"persistent", false},    {"actions", json::array()}};
  for (auto& [key, value] : changes.items()) {
    if (value.is_discarded()) {
      config.erase(key);
    } else {
      config[key] = value;
    }
  }
  return config;
}

// Marks a key to be left out by config_with. It is compared by its type alone and never reaches a
// command.
const json kRemoved = json(json::value_t::discarded);

// GoogleTest builds a new fixture for each test, so records, posts and events do not carry over
// between tests.
class NotificationCommandsTest : public ::testing::Test {
 protected:
  NotificationCommandsTest() : app(main, clock, 2, 1) {
    // The app and the test share one notifier, which lets a test make a post fail and read what
    // was posted.
    app.manage<platform::Notifier>(notifier);
    app.manage(std::make_shared<ActiveNotifications>());
    EXPECT_TRUE(register_notification_commands(app.registry()));
    app.events().attach_window("main", [this](const std::string& event, const ordered_json& payload) {
      events.push_back({event, payload});
    });
    // The window listens for all four notification events, so an empty list in a test means that
    // none of them was sent.
    for (const char* event : {kNotificationShownEvent, kNotificationUpdatedEvent, kNotificationDismissedEvent,
                              kNotificationsClearedEvent}) {
      app.events().listen("main", event);
    }
  }

  // The answer may come from another thread, so it is handed over through a promise. Draining main
  // afterwards runs the work queued there, so that events can be checked as soon as this returns.
  // The wait has no limit: a command that never answers would hang the test.
  Outcome call(const std::string& name, const json& args = json::object()) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch(name, args, CommandContext{"main", &app}, [&answer](Outcome o) { answer.set_value(o); });
    Outcome outcome = future.get();
    main.drain();
    return outcome;
  }

  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const auto& post : notifier->posts()) out.push_back(post.body);
    return out;
  }

  // Parsing the answer again gives a json object, which sorts its keys. Tests that check the order
  // in which the keys are sent must dump the answer of call instead.
  json active() { return json::parse(call("get_active_notifications")->dump()); }

  log::Capture logs;
  // main, clock and notifier come before app because app is built with them; being declared
  // earlier, they are also destroyed after it.
  ManualExecutor main;
  ManualClock clock{time::from_epoch_ms(kNowMs)};
  std::shared_ptr<platform::FakeNotifier> notifier = std::make_shared<platform::FakeNotifier>();
  AppContext app;
  std::vector<std::pair<std::string, ordered_json>> events;
};

TEST_F(NotificationCommandsTest, TheBodyCarriesTheRoundedProgressAndTheRecordKeepsItAsGiven) {
  // The body clamps to 0 to 1 and rounds halves up: 0.125 is 12.5 and shows 13, 0.005 is 0.5 and
  // shows 1. The record keeps the value unclamped. Its text must also stay short, since a 32-bit
  // 1.7 widened to double would print as 1.7000000476837158. A null and a missing progress both
  // give a body without a percentage.
  const struct {
    json progress;
    const char* body;
    const char* stored;
  } cases[] = {
      {0.5, "50% complete • Uploading", "0.5"},
      {1.7, "100% complete • Uploading", "1.7"},
      {-0.2, "0% complete • Uploading", "-0.2"},
      {0.125, "13% complete • Uploading", "0.125"},
      {0.005, "1% complete • Uploading", "0.005"},
      {nullptr, "Uploading", "null"},
      {kRemoved, "Uploading", "null"},
  };
  for (const auto& c : cases) {
    const Outcome shown = call("show_notification", {{"config", config_with({{"progress", c.progress}})}});
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(shown->dump(), R"({"success":true,"notificationId":"n-1","error":null})");
    EXPECT_EQ(notifier->posts().back().title, "Upload");
    EXPECT_EQ(notifier->posts().back().body, c.body) << c.progress;
    // Each case uses the id n-1 again and replaces the record of the case before, so the first
    // record is the current one.
    EXPECT_EQ(call("get_active_notifications")->at(0).at("progress").dump(), c.stored) << c.progress;
  }
  // The log has the message as it was given, without the percentage that was put in front of the
  // posted body.
  EXPECT_TRUE(logs.contains("[NOTIFICATION_SERVICE] 🔔 Showing notification: Upload - Uploading"));
  EXPECT_TRUE(logs.contains("[NOTIFICATION_SERVICE] ✅ Notification sent successfully: n-1"));
}

TEST_F(NotificationCommandsTest, ASimpleNotificationIsStoredWithItsDefaultsInKeyOrder) {
  const Outcome shown =
      call("show_simple_notification", {{"title", "Tracking stopped"}, {"message", "At 22:10"}, {"notificationType", "info"}});
  ASSERT_TRUE(shown) << shown.error();
  const std::string id = shown->at("notificationId");
  EXPECT_TRUE(std::regex_match(id, std::regex("notification-[0-9]{13}"))) << id;
  EXPECT_EQ(id, "notification-" + std::to_string(kNowMs));
  // Dumps the answer directly to check the order of the keys along with the defaults: sound on,
  // not persistent, no actions and a timeout of 5000 ms.
  EXPECT_EQ(call("get_active_notifications")->dump(),
            "[{\"id\":\"" + id +
                R"(","title":"Tracking stopped","message":"At 22:10","notificationType":"info","icon":null,)"
                R"("sound":true,"persistent":false,"actions":[],"progress":null,"timeoutMs":5000}])");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, kNotificationShownEvent);
  EXPECT_EQ(events[0].second.at("id"), id);

  // The same millisecond: one record, the later one.
  ASSERT_TRUE(call("show_simple_notification", {{"title", "Again"}, {"message", "m"}, {"notificationType", "success"}}));
  // The clock has not moved, so the second call builds the same id and its record takes the place
  // of the first. Both were still posted, hence two posts for one record.
  const json records = active();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("title"), "Again");
  EXPECT_EQ(notifier->posts().size(), 2u);
}

TEST_F(NotificationCommandsTest, AFailedPostRemovesTheEarlierRecordAndSendsNothing) {
  ASSERT_TRUE(call("show_notification", {{"config", config_with({})}}));
  // Drops the event of the successful first call, so that an empty list below is about the failed
  // one.
  events.clear();
  notifier->fail_next("The name org.freedesktop.Notifications was not provided by any .service files");
  const Outcome failed = call("show_notification", {{"config", config_with({{"title", "Second"}})}});
  // A post that fails is not a command error: the outcome holds a value, and the failure is told
  // inside it by success and error.
  ASSERT_TRUE(failed) << failed.error();
  EXPECT_EQ(failed->dump(),
            R"({"success":false,"notificationId":"n-1","error":"The name org.freedesktop.Notifications was not provided by any .service files"})");
  // The first call stored n-1 with success. The failed second call under the same id takes that
  // record away rather than leaving the old title in place.
  EXPECT_EQ(active(), json::array());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(logs.contains(
      "[NOTIFICATION_SERVICE] ❌ Failed to send notification: The name org.freedesktop.Notifications was not provided"));
  // The first call did log its success line, so this holds only as long as such lines stay out of
  // the error output.
  EXPECT_EQ(logs.err().find("✅"), std::string::npos);
}

TEST_F(NotificationCommandsTest, ProgressUpdatesClampRepostAndTellTheWindows) {
  ASSERT_TRUE(call("show_notification", {{"config", config_with({{"progress", 0.1}})}}));
  events.clear();
  // Unlike showing, updating stores the clamped value: 1.7 becomes 1.0 and -4 becomes 0.0, in the
  // record as well as in the event. Each update posts again with the new body.
  const struct {
    double progress;
    const char* stored;
    const char* body;
  } cases[] = {{0.3, "0.3", "30% complete • Uploading"}, {1.7, "1.0", "100% complete • Uploading"},
               {-4, "0.0", "0% complete • Uploading"}};
  for (const auto& c : cases) {
    const Outcome updated = call("update_notification_progress", {{"notificationId", "n-1"}, {"progress", c.progress}});
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(updated->dump(), R"({"success":true,"notificationId":"n-1","error":null})");
    EXPECT_EQ(notifier->posts().back().body, c.body);
    EXPECT_EQ(active()[0].at("progress").dump(), c.stored);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, kNotificationUpdatedEvent);
    EXPECT_EQ(events.back().second.at("progress").dump(), c.stored);
  }

  // A failed re-post answers the error, sends nothing, and the record keeps the new value.
  events.clear();
  // The record is changed before the post is tried, so 0.6 stays although the post fails. This
  // differs from a failed show, which removes the record.
  notifier->fail_next("gone");
  const Outcome failed = call("update_notification_progress", {{"notificationId", "n-1"}, {"progress", 0.6}});
  EXPECT_EQ(failed->dump(), R"({"success":false,"notificationId":"n-1","error":"gone"})");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(active()[0].at("progress").dump(), "0.6");
}

TEST_F(NotificationCommandsTest, UnknownAndDismissedIdsAndAnEmptyClear) {
  ASSERT_TRUE(call("show_notification", {{"config", config_with({})}}));
  const Outcome dismissed = call("dismiss_notification", {{"notificationId", "n-1"}});
  EXPECT_EQ(dismissed->dump(), R"({"success":true,"notificationId":"n-1","error":null})");
  // Remembers the number of posts so far, so that the updates below can be shown to have posted
  // nothing.
  const std::size_t posts = notifier->posts().size();
  events.clear();

  // A dismissed id and one that never existed get the same answer, as dismissing leaves no trace
  // of the record.
  for (const char* id : {"n-1", "never-shown"}) {
    const Outcome update = call("update_notification_progress", {{"notificationId", id}, {"progress", 0.5}});
    EXPECT_EQ(update->dump(), std::string(R"({"success":false,"notificationId":")") + id +
                                  R"(","error":"Notification not found"})");
  }
  EXPECT_EQ(notifier->posts().size(), posts);
  EXPECT_TRUE(events.empty());

  // Dismissing is not tied to a stored record: an unknown id still succeeds and still sends the
  // event with that id.
  EXPECT_EQ(call("dismiss_notification", {{"notificationId", "never-shown"}})->dump(),
            R"({"success":true,"notificationId":"never-shown","error":null})");
  EXPECT_EQ(call("clear_all_notifications")->dump(), "null");
  EXPECT_EQ(call("clear_all_notifications")->dump(), "null");
  // One dismissal and two clears. The second clear finds nothing to remove and sends its event all
  // the same, with a null payload.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, kNotificationDismissedEvent);
  EXPECT_EQ(events[0].second, "never-shown");
  EXPECT_EQ(events[1].first, kNotificationsClearedEvent);
  EXPECT_TRUE(events[1].second.is_null());
  EXPECT_EQ(events[2].first, kNotificationsClearedEvent);
}

TEST_F(NotificationCommandsTest, TheRecordsCanBeReadWhileAPostIsUnderWay) {
  ASSERT_TRUE(call("show_notification", {{"config", config_with({{"id", "earlier"}})}}));
  // Starts as timeout, so the test also fails if the hook below is never run.
  std::future_status answered = std::future_status::timeout;
  json seen;
  // Runs inside the post of "later" and reads the records from another thread. If the records were
  // locked for the length of a post, the reader would have to wait for a post that is itself
  // waiting for the reader.
  notifier->set_during_post([&] {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    std::thread reader([&] {
      app.registry().dispatch("get_active_notifications", json::object(), CommandContext{"main", &app},
                              [&answer](Outcome o) { answer.set_value(o); });
    });
    answered = future.wait_for(5s);
    // Fetches the value only when it is ready, because get would block without a limit.
    if (answered == std::future_status::ready) seen = json::parse(future.get()->dump());
    reader.join();
  });
  ASSERT_TRUE(call("show_notification", {{"config", config_with({{"id", "later"}})}}));
  // The hook refers to locals of this test, so it is taken off before they go out of scope.
  notifier->set_during_post(nullptr);
  EXPECT_EQ(answered, std::future_status::ready);
  // Only "earlier" is seen: the record of "later" is added after its post has succeeded.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].at("id"), "earlier");
}

TEST_F(NotificationCommandsTest, BadArgumentsAreRefusedBeforeAnyPost) {
  const std::string show_error = "invalid args `config` for command `show_notification`: ";
  // Each case breaks one thing in otherwise valid arguments, so the full text can be matched.
  // Errors inside the config name `config` as the argument, while commands with flat arguments
  // name the argument itself.
  const struct {
    const char* name;
    std::string command;
    json args;
    std::string error;
  } cases[] = {
      {"fractional timeout", "show_notification", {{"config", config_with({{"timeoutMs", 1.5}})}},
       show_error + "invalid type: floating point `1.5`, expected u64"},
      {"negative timeout", "show_notification", {{"config", config_with({{"timeoutMs", -1}})}},
       show_error + "invalid value: integer `-1`, expected u64"},
      {"unknown type", "show_notification", {{"config", config_with({{"notificationType", "urgent"}})}},
       show_error + "unknown variant `urgent`, expected one of `info`, `success`, `warning`, `error`, `progress`"},
      {"sound missing", "show_notification", {{"config", config_with({{"sound", kRemoved}})}},
       show_error + "missing field `sound`"},
      {"progress as text", "show_notification", {{"config", config_with({{"progress", "0.5"}})}},
       show_error + "invalid type: string \"0.5\", expected f32"},
      {"action without a label", "show_notification",
       {{"config", config_with({{"actions", json::array({{{"id", "ok"}}})}})}}, show_error + "missing field `label`"},
      {"no config", "show_notification", json::object(),
       "invalid args `config` for command `show_notification`: command show_notification missing required key config"},
      {"simple, unknown type", "show_simple_notification",
       {{"title", "t"}, {"message", "m"}, {"notificationType", "urgent"}},
       "invalid args `notificationType` for command `show_simple_notification`: unknown variant `urgent`, expected "
       "one of `info`, `success`, `warning`, `error`, `progress`"},
      {"update, progress as text", "update_notification_progress", {{"notificationId", "n-1"}, {"progress", "0.5"}},
       "invalid args `progress` for command `update_notification_progress`: invalid type: string \"0.5\", expected f32"},
  };
  // Here the outcome itself is an error, in contrast to a failed post, which answers with success
  // set to false.
  for (const auto& c : cases) {
    const Outcome outcome = call(c.command, c.args);
    ASSERT_FALSE(outcome) << c.name << " answered " << outcome->dump();
    EXPECT_EQ(outcome.error(), c.error) << c.name;
  }
  EXPECT_TRUE(notifier->posts().empty());
  EXPECT_TRUE(events.empty());

  // An unknown key is accepted and never echoed.
  ASSERT_TRUE(call("show_notification", {{"config", config_with({{"urgency", "high"}, {"timeoutMs", 0}})}}));
  // A timeout of 0 is kept and not replaced by the default of 5000, and "urgency" is gone. The
  // keys are in alphabetical order because active() parses the answer again.
  EXPECT_EQ(active()[0].dump(),
            R"({"actions":[],"icon":null,"id":"n-1","message":"Uploading","notificationType":"progress",)"
            R"("persistent":false,"progress":null,"sound":false,"timeoutMs":0,"title":"Upload"})");
}

// A json object keeps one value per key, so a repeated key has to be noticed while the text is
// read. The messages are therefore put together as strings.
TEST_F(NotificationCommandsTest, ARepeatedKeyFailsTheInvokeBeforeAnyCommandRuns) {
  Bridge bridge(app);
  std::vector<std::string> sent;
  const auto send = [&](std::string text) { sent.push_back(std::move(text)); };
  const std::string config = config_with({}).dump();
  // The case with its own actions starts from a config without them; otherwise `actions` would
  // itself be the repeated key and the error would name it instead of `id`.
  const std::string without_actions = config_with({{"actions", kRemoved}}).dump();
  // Cutting the last character removes the closing brace of the config, so that another key can be
  // appended; the three braces after it close the config, the args and the message. In the last
  // case the key appears twice but in different objects, which is allowed, and dismissing an
  // unknown id succeeds.
  const struct {
    const char* name;
    std::string text;
    std::string error;  // empty: served
  } cases[] = {
      {"in the config",
       R"({"kind":"invoke","id":1,"cmd":"show_notification","args":{"config":)" +
           config.substr(0, config.size() - 1) + R"(,"title":"Other"}}})",
       "invalid args `config` for command `show_notification`: duplicate field `title`"},
      {"in an action",
       R"({"kind":"invoke","id":2,"cmd":"show_notification","args":{"config":)" + without_actions.substr(0, without_actions.size() - 1) +
           R"(,"actions":[{"id":"a","label":"A","id":"b"}]}}})",
       "invalid args `config` for command `show_notification`: duplicate field `id`"},
      {"an argument twice",
       R"({"kind":"invoke","id":3,"cmd":"dismiss_notification","args":{"notificationId":"a","notificationId":"b"}})",
       "invalid args `notificationId` for command `dismiss_notification`: duplicate field `notificationId`"},
      {"the same key in two objects",
       R"({"kind":"invoke","id":4,"cmd":"dismiss_notification","args":{"notificationId":"a","x":{"notificationId":"b"}}})",
       ""},
  };
  for (const auto& c : cases) {
    sent.clear();
    bridge.handle("main", c.text, send);
    // The reply can come after handle has returned, so this looks for it up to 200 times with 10
    // ms between, two seconds in all.
    for (int i = 0; i < 200 && sent.empty(); ++i) std::this_thread::sleep_for(10ms);
    main.drain();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    const json reply = json::parse(sent[0]);
    if (c.error.empty()) {
      EXPECT_TRUE(reply.at("ok").get<bool>()) << c.name << ": " << sent[0];
    } else {
      EXPECT_EQ(reply.at("error"), c.error) << c.name;
    }
  }
  // The two show messages were refused and the other two only dismiss, so nothing may have been
  // posted.
  EXPECT_TRUE(notifier->posts().empty());
}

}  // namespace
}  // namespace zendaro
