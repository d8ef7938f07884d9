/*
 * Tests how events and command replies travel between windows and native code. The bus queues an
 * emit on the main executor and delivers it when that executor is drained, so the tests emit,
 * drain and then look at what the sinks received. The bridge puts JSON messages on top: a reply
 * goes out during `handle`, while events wait for the drain. Listeners and attached windows are
 * looked up again at delivery, which is why reloading, detaching or unlistening affects events
 * already queued. A manual clock, tested here too, stands in for real time.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "events/event_bus.hpp"
#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {
// Records each delivery as `event=payload`. The sink captures `this`, so the object must stay in
// place for as long as the bus may deliver to it.
struct Received {
  std::vector<std::string> events;
  EventBus::WindowSink sink() {
    return [this](const std::string& event, const ordered_json& payload) {
      events.push_back(event + "=" + payload.dump());
    };
  }
};
}  // namespace

TEST(EventBusTest, BroadcastAndTargetedDeliveryOnTheMainThread) {
  ManualExecutor main;
  EventBus bus(main);
  Received a, b;
  bus.attach_window("main", a.sink());
  bus.attach_window("dashboard", b.sink());
  bus.listen("main", "theme:changed");
  bus.listen("dashboard", "theme:changed");

  bus.emit("theme:changed", json{{"theme", "dark"}});
  // The third argument limits delivery to one window. `main` listens to the same event but must
  // not see this one, so it ends with one entry and `dashboard` with two, in the order they were
  // emitted.
  bus.emit("theme:changed", 1, std::string("dashboard"));
  bus.emit("app:hidden", nullptr);  // nobody listens
  EXPECT_TRUE(a.events.empty()) << "nothing is delivered off the main loop";
  main.drain();
  EXPECT_EQ(a.events, (std::vector<std::string>{R"(theme:changed={"theme":"dark"})"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{R"(theme:changed={"theme":"dark"})", "theme:changed=1"}));
}

TEST(EventBusTest, ListenIsCountedAndReloadForgetsListeners) {
  ManualExecutor main;
  EventBus bus(main);
  Received a;
  bus.attach_window("main", a.sink());
  // Two listens and one unlisten leave a count of one, so the window still hears the event. The
  // count does not multiply deliveries: one emit gives one entry.
  bus.listen("main", "x");
  bus.listen("main", "x");
  bus.unlisten("main", "x");
  bus.emit("x", 1);
  main.drain();
  EXPECT_EQ(a.events.size(), 1u);

  bus.emit("x", 2);       // queued before the reload...
  Received reloaded;
  // Attaching under a label already in use drops that label's listeners, so the queued event finds
  // nobody listening when it is drained.
  bus.attach_window("main", reloaded.sink());
  main.drain();            // ...is not delivered to the new page
  EXPECT_EQ(a.events.size(), 1u);
  EXPECT_TRUE(reloaded.events.empty());
  EXPECT_FALSE(bus.is_listening("main", "x"));
}

TEST(EventBusTest, SinkMayEmitAndUnlistenWithoutDeadlock) {
  ManualExecutor main;
  EventBus bus(main);
  int native_calls = 0;
  // Declared ahead and captured by reference, because the callback needs an id that
  // `listen_native` returns only after the callback has been passed in.
  EventBus::ListenerId id = 0;
  id = bus.listen_native("tracking:request-toggle", [&](const json&) {
    ++native_calls;
    // Re-entrant emit and unlisten from inside a delivery.
    bus.emit("tracking:request-toggle", 0);
    // The nested emit is queued, not delivered on the spot, and the listener is removed before its
    // turn could come. The count therefore stays at 1; direct delivery would call the listener
    // again from within itself.
    bus.unlisten_native(id);
  });
  bus.emit("tracking:request-toggle", 0);
  main.drain();
  EXPECT_EQ(native_calls, 1);
}

TEST(BridgeTest, InvokeEmitListenRoundTrip) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  // Registration has two stages: the outer function reads the arguments and returns the body that
  // runs later. `line` is captured by value because the outer function's locals are gone by then.
  ASSERT_TRUE(app.registry().add("append_widget_log", [](ArgReader& r) -> CommandBody {
    auto line = r.text("line");
    return [line](CommandContext& ctx) -> Outcome { return json(ctx.window_label + ":" + line); };
  }));
  Bridge bridge(app);
  std::vector<std::string> sent_main, sent_mini;
  // The window's sink and the callback handed to `handle` append to the same vector, so events and
  // replies for one window can be checked together.
  bridge.open_window("main", [&](std::string t) { sent_main.push_back(std::move(t)); });
  bridge.open_window("mini", [&](std::string t) { sent_mini.push_back(std::move(t)); });
  auto send_main = [&](std::string t) { sent_main.push_back(std::move(t)); };
  auto send_mini = [&](std::string t) { sent_mini.push_back(std::move(t)); };

  bridge.handle("mini", R"({"kind":"invoke","id":3,"cmd":"append_widget_log","args":{"line":"hi"}})", send_mini);
  bridge.handle("mini", R"({"kind":"invoke","id":4,"cmd":"nope_nope_nope","args":{}})", send_mini);
  bridge.handle("mini", R"({"kind":"shell","id":5,"op":"window.show"})", send_mini);
  // The main executor has not been drained yet, so all three replies were sent from within
  // `handle`. A failing command still gets a reply with its id and `ok` false.
  ASSERT_EQ(sent_mini.size(), 3u);
  EXPECT_EQ(json::parse(sent_mini[0]), (json{{"kind", "reply"}, {"id", 3}, {"ok", true}, {"value", "mini:hi"}}));
  EXPECT_EQ(json::parse(sent_mini[1]),
            (json{{"kind", "reply"}, {"id", 4}, {"ok", false}, {"error", "Command nope_nope_nope not found"}}));
  EXPECT_EQ(json::parse(sent_mini[2]).at("ok"), false);

  bridge.handle("main", R"({"kind":"listen","event":"widget:ping"})", send_main);
  // A null target means all windows, and `main` receives it because it listened first. Text that
  // isn't JSON, sent next, must not throw out of `handle` or reach `main`.
  bridge.handle("mini", R"({"kind":"emit","event":"widget:ping","target":null,"payload":{"n":1}})", send_mini);
  bridge.handle("mini", R"(not json)", send_mini);
  main.drain();
  ASSERT_EQ(sent_main.size(), 1u);
  EXPECT_EQ(json::parse(sent_main[0]), (json{{"kind", "event"}, {"event", "widget:ping"}, {"payload", {{"n", 1}}}}));
}

TEST(ManualClockTest, SleepersWakeOnlyWhenTimeIsAdvanced) {
  ManualClock clock;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.sleep_for(std::chrono::milliseconds(800));
    woke = true;
  });
  // If time moved before the thread slept, its 800 ms would count from the later time and the
  // final step would not wake it.
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(std::chrono::milliseconds(799));
  // A real pause gives a thread woken too early the chance to set the flag; without it the check
  // could pass by luck.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke.load());
  // 799 + 1 reaches the 800 ms exactly, so a sleeper wakes when its deadline is met, not only once
  // it is passed.
  clock.advance(std::chrono::milliseconds(1));
  sleeper.join();
  EXPECT_TRUE(woke.load());
  EXPECT_EQ(clock.steady_now().time_since_epoch(), std::chrono::milliseconds(800));
}

TEST(EventBusTest, ATargetedEmitSaysWhetherItsWindowIsAttached) {
  ManualExecutor main;
  EventBus bus(main);
  Received mini;
  bus.attach_window("mini", mini.sink());
  bus.listen("mini", "widget:message");
  struct Case {
    const char* name;
    std::optional<std::string> target;
    bool attached;
  };
  const Case cases[] = {
      {"attached and listening", "mini", true},
      {"attached, not listening to it: still there", "main", true},
      {"no such window", "dashboard", false},
      {"to all windows", std::nullopt, true},
  };
  Received main_page;
  // `main` is attached but listens to nothing, and its emit must still answer true: the result
  // speaks of the window being there, not of anybody hearing the event.
  bus.attach_window("main", main_page.sink());
  for (const auto& c : cases) EXPECT_EQ(bus.emit("widget:message", 1, c.target), c.attached) << c.name;
  // The targeted and the broadcast event for `mini` are still queued at this point, so the empty
  // list at the end shows that detaching cancels them.
  bus.detach_window("mini");
  EXPECT_FALSE(bus.emit("widget:message", 1, std::string("mini"))) << "detached: the page is gone";
  main.drain();
  EXPECT_TRUE(mini.events.empty()) << "a window detached before delivery gets nothing";
}

TEST(BridgeTest, ATargetedEmitWithAnIdIsAnswered) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  Bridge bridge(app);
  std::vector<std::string> sent_main, sent_mini;
  auto send_main = [&](std::string t) { sent_main.push_back(std::move(t)); };
  auto send_mini = [&](std::string t) { sent_mini.push_back(std::move(t)); };
  bridge.open_window("main", send_main);
  bridge.open_window("mini", send_mini);
  // `main`, which sends all the emits below, does not listen, so its vector holds replies and no
  // events.
  bridge.handle("mini", R"({"kind":"listen","event":"widget:message"})", send_mini);

  struct Case {
    const char* name;
    std::string message;
    std::optional<json> reply;  // none: no answer at all
  };
  const Case cases[] = {
      {"to an attached window", R"({"kind":"emit","id":7,"event":"widget:message","target":"mini","payload":{"id":"a"}})",
       json{{"kind", "reply"}, {"id", 7}, {"ok", true}, {"value", nullptr}}},
      {"to a missing window", R"({"kind":"emit","id":8,"event":"widget:message","target":"dashboard","payload":1})",
       json{{"kind", "reply"}, {"id", 8}, {"ok", false}, {"error", "No window labelled dashboard"}}},
      {"to all windows with an id", R"({"kind":"emit","id":9,"event":"widget:message","target":null,"payload":2})",
       json{{"kind", "reply"}, {"id", 9}, {"ok", true}, {"value", nullptr}}},
      {"without an id: as before, no answer", R"({"kind":"emit","event":"widget:message","target":"dashboard"})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that a reply left from the one before can't pass for an answer,
    // above all in the case that expects none.
    sent_main.clear();
    bridge.handle("main", c.message, send_main);
    if (c.reply) {
      ASSERT_EQ(sent_main.size(), 1u) << c.name;
      EXPECT_EQ(json::parse(sent_main[0]), *c.reply) << c.name;
    } else {
      EXPECT_TRUE(sent_main.empty()) << c.name;
    }
  }
  main.drain();
  // Ids 7 and 9 reached `mini`; the two messages aimed at `dashboard` did not. They arrive in the
  // order sent, so the first entry carries the payload of id 7.
  ASSERT_EQ(sent_mini.size(), 2u) << "the attached window got the targeted and the broadcast message";
  EXPECT_EQ(json::parse(sent_mini[0]).at("payload"), (json{{"id", "a"}}));

  bridge.close_window("mini");
  sent_main.clear();
  // No drain lies between closing and this emit, so the refusal does not depend on queued work
  // having run.
  bridge.handle("main", R"({"kind":"emit","id":10,"event":"widget:message","target":"mini","payload":3})", send_main);
  ASSERT_EQ(sent_main.size(), 1u);
  EXPECT_EQ(json::parse(sent_main[0]).at("error"), "No window labelled mini") << "a closed page is missing at once";
}
