/*
 * Drives the tray menu, the global shortcut and their commands against fake platform objects, a
 * manual clock and a manual executor. A pushed model goes through the command registry into the
 * shared state and the fake tray; clicks and key presses come back through handlers as events,
 * which two listening windows record as text. Queued work runs when the executor is drained, so
 * the helpers drain before a test looks at results. Tests that need a menu call build() first,
 * while the shortcut is connected in the fixture's constructor.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "app/testhost/quick_actions_control.hpp"
#include "commands/quick_actions_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/fake/global_shortcut.hpp"
#include "platform/fake/tray.hpp"
#include "services/quick_actions.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kEvents = {"quick-actions:shortcut-status", "tracking:request-toggle",
                                          "tracking:request-project-switch", "tray:open-dashboard",
                                          "tray:show-widget", "app-closing"};

// Windows "main" and "dashboard" listening to every event of the quick actions.
struct Windows {
  std::vector<std::string> main, dashboard;
  // Each event is stored as its name, a space and its JSON payload, so an event without payload
  // reads "tray:show-widget null". A new event must also be added to kEvents, or the windows are
  // not subscribed to it and a test cannot see it.
  void attach(EventBus& bus) {
    bus.attach_window("main",
                      [this](const std::string& e, const ordered_json& p) { main.push_back(e + " " + p.dump()); });
    bus.attach_window("dashboard",
                      [this](const std::string& e, const ordered_json& p) { dashboard.push_back(e + " " + p.dump()); });
    for (const auto& event : kEvents) {
      bus.listen("main", event);
      bus.listen("dashboard", event);
    }
  }
};

class QuickActionsTest : public ::testing::Test {
 protected:
  // The same state object goes to the app, where commands look it up, and to the shortcut
  // connection, so both sides see one wanted flag and one last press time.
  QuickActionsTest() : app(executor, clock, 1, 1) {
    state = std::make_shared<QuickActionsState>(clock.steady_now());
    app.manage<QuickActionsState>(state);
    app.manage<platform::GlobalShortcut>(shortcut);
    connect_global_shortcut(app.events(), clock, state, *shortcut);
    EXPECT_TRUE(register_quick_actions_commands(app.registry()));
    windows.attach(app.events());
  }

  // Kept out of the constructor so that a test can push a model before there is a menu. The shell
  // actions just count, which lets tests tell a restore or quit from an event.
  void build() {
    ASSERT_TRUE(build_tray(app.events(), state, tray, TrayShellActions{[this] { ++restores; }, [this] { ++quits; }}));
  }

  // Sync commands answer before invoke returns.
  Outcome call(std::string_view name, const json& args = json::object()) {
    // Stays empty if the callback does not run before invoke returns, which fails the check below;
    // the caller then gets an error outcome instead of an access to an empty optional.
    std::optional<Outcome> answer;
    EXPECT_TRUE(app.registry().invoke(name, args, CommandContext{"main", &app}, [&](Outcome o) { answer = std::move(o); }));
    EXPECT_TRUE(answer.has_value());
    executor.drain();
    return answer.value_or(std::unexpected(std::string("no answer")));
  }

  // Empties the main list as it returns it, so each call gives just the events since the last one.
  // The dashboard list is not cleared and grows over the whole test.
  std::vector<std::string> take_main() {
    executor.drain();
    return std::exchange(windows.main, {});
  }

  static json model_json(bool ready, bool tracking, bool on_break, json projects, json active = nullptr) {
    return {{"trackingReady", ready}, {"isTracking", tracking}, {"onBreak", on_break},
            {"projects", std::move(projects)}, {"activeProjectName", std::move(active)}};
  }

  // Members are built in this order, and app takes the executor and the clock in its constructor,
  // so both must stay above it.
  ManualExecutor executor;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<QuickActionsState> state;
  std::shared_ptr<platform::FakeGlobalShortcut> shortcut = std::make_shared<platform::FakeGlobalShortcut>();
  platform::FakeTray tray;
  Windows windows;
  int restores = 0;
  int quits = 0;
};

// The ampersand in the third name is there to test menu text, where it has to be doubled to "Gamma
// && Co".
const json kThreeProjects = json::array({{{"id", "p1"}, {"name", "Alpha"}},
                                         {{"id", "p2"}, {"name", "Beta"}},
                                         {{"id", "p3"}, {"name", "Gamma & Co"}}});

}  // namespace

TEST_F(QuickActionsTest, PushedModelShowsInTheMenuAndAnEqualOneTouchesNothing) {
  build();
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, true, false, kThreeProjects, "Alpha")}}));
  const json items = tray.dump()["items"];
  std::vector<std::string> shown;
  // Items without text are the separators and show up as "-".
  for (const auto& item : items) shown.push_back(item.contains("text") ? item["text"].get<std::string>() : "-");
  EXPECT_EQ(shown, (std::vector<std::string>{"Stop tracking \u00b7 Alpha", "-", "Switch to", "Alpha", "Beta",
                                             "Gamma && Co", "-", "Open Zendaro", "Open dashboard", "Show widget", "-",
                                             "Quit Zendaro"}));
  EXPECT_FALSE(items[2]["enabled"].get<bool>()) << "the header is a caption";

  // The fake counts the operations done on the menu, so an unchanged count shows that the second
  // push was dropped as equal rather than redrawn with the same result.
  const size_t before = tray.operation_count();
  auto again = call("set_tray_quick_actions", {{"model", model_json(true, true, false, kThreeProjects, "Alpha")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, json(nullptr));
  EXPECT_EQ(tray.operation_count(), before);
}

TEST_F(QuickActionsTest, MalformedModelIsRefusedBeforeAnyChange) {
  build();
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));
  const json before = tray.dump();

  // The three bad models each break one rule: a missing key, text where a boolean belongs, and a
  // project without a name.
  json missing = model_json(false, false, false, json::array());
  missing.erase("trackingReady");
  json wrong_type = model_json(false, false, false, json::array());
  wrong_type["isTracking"] = "yes";
  json bad_project = model_json(false, false, false, json::array({{{"id", "p1"}}}));
  for (const json& bad : {missing, wrong_type, bad_project}) {
    auto answer = call("set_tray_quick_actions", {{"model", bad}});
    ASSERT_FALSE(answer) << bad.dump();
    EXPECT_TRUE(answer.error().starts_with("invalid args `model` for command `set_tray_quick_actions`: "))
        << answer.error();
  }
  auto no_model = call("set_tray_quick_actions");
  ASSERT_FALSE(no_model);
  EXPECT_NE(no_model.error().find("command set_tray_quick_actions missing required key model"), std::string::npos);

  EXPECT_EQ(tray.dump(), before);
  // The refused models that carry trackingReady set it to false, so a value still true shows that
  // no part of them reached the state.
  EXPECT_TRUE(state->tray_ready.load());
}

TEST_F(QuickActionsTest, MenuErrorIsAnsweredAndTheNextPushRepeatsTheWork) {
  build();
  // The failure applies to one operation, so the push after it can succeed.
  tray.fail_next_operation("menu is gone");
  auto answer = call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "menu is gone");
  // If the layout were stored despite the error, the retry below would look equal to it and be
  // skipped, leaving the menu without its projects.
  EXPECT_EQ(state->layout, TrayLayout{}) << "the stored layout stays as it was";

  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));
  // Twelve entries, the same number as the full list in the first test; a model that is not ready
  // leaves 5.
  EXPECT_EQ(tray.menu_ids().size(), 5u + 7u);
}

TEST_F(QuickActionsTest, ModelBeforeTheTrayIsBuiltIsKeptForClicksButNotShown) {
  log::Capture capture;
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));
  EXPECT_TRUE(capture.contains("[quick-actions] tray handles not installed; skipping menu update"));
  EXPECT_EQ(state->layout, TrayLayout{});

  // Slots count from 0, so slot 1 is the second project, p2. The click works without a menu
  // because the project ids were stored with the model.
  handle_tray_menu_action(app.events(), *state, "tray_project_slot_1");
  EXPECT_EQ(take_main(), (std::vector<std::string>{
                             R"(tracking:request-project-switch {"projectId":"p2","source":"tray"})"}));

  build();
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));
  EXPECT_EQ(tray.menu_ids().size(), 5u + 7u) << "the same model now reaches the menu";

  // The second install carries a null menu and must be ignored with a log line; the handles from
  // build() stay in place, as the non-null menu shows.
  install_tray_handles(*state, TrayHandles{nullptr});
  EXPECT_TRUE(capture.contains("[quick-actions] tray handles were already installed"));
  EXPECT_NE(state->handles()->menu, nullptr);
}

TEST_F(QuickActionsTest, MenuClicksBecomeRequestsAndShellActions) {
  build();
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));

  ASSERT_TRUE(tray.click("tray_toggle_tracking"));
  ASSERT_TRUE(tray.click("tray_project_slot_2"));
  ASSERT_TRUE(tray.click("tray_dashboard"));
  ASSERT_TRUE(tray.click("tray_show_widget"));
  EXPECT_EQ(take_main(), (std::vector<std::string>{
                             R"(tracking:request-toggle {"source":"tray"})",
                             R"(tracking:request-project-switch {"projectId":"p3","source":"tray"})",
                             "tray:open-dashboard null", "tray:show-widget null"}));
  EXPECT_EQ(windows.dashboard, (std::vector<std::string>{"tray:open-dashboard null", "tray:show-widget null"}))
      << "tracking requests go to the main window only";

  ASSERT_TRUE(tray.click("tray_restore"));
  tray.click_icon(platform::MouseButton::Left, platform::ButtonState::Down);
  tray.click_icon(platform::MouseButton::Left, platform::ButtonState::Up);
  tray.click_icon(platform::MouseButton::Right, platform::ButtonState::Down);
  // One restore from the menu item and one each from the left button going down and up; the right
  // button adds none.
  EXPECT_EQ(restores, 3);
  ASSERT_TRUE(tray.click("tray_quit"));
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(tray.click("tray_projects_header")) << "a caption cannot be clicked";
}

TEST_F(QuickActionsTest, ClicksThatMustNotBecomeRequests) {
  build();
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));
  // With three projects the valid slots are 0 to 2, so 3 is the first one past the end. The others
  // have a slot number far out of range, no number, an empty suffix or an unknown id.
  for (const char* id : {"tray_project_slot_7", "tray_project_slot_3", "tray_project_slot_x", "tray_project_slot_",
                         "tray_unknown"}) {
    handle_tray_menu_event(app.events(), *state, {}, id);
  }
  EXPECT_TRUE(take_main().empty());

  // A slot id that was stored but is not valid is checked again at the click.
  {
    // The block ends the lock before the handler below looks up the slot.
    std::lock_guard lock(state->slot_mutex);
    state->slot_project_ids = {"p 1"};
  }
  handle_tray_menu_action(app.events(), *state, "tray_project_slot_0");
  EXPECT_TRUE(take_main().empty());

  // Projects are still in this model, but with tracking not ready they are left out of the menu,
  // and the handlers refuse the ids even when called directly, as a late click could do.
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(false, false, false, kThreeProjects)}}));
  EXPECT_EQ(tray.menu_ids().size(), 5u);
  handle_tray_menu_action(app.events(), *state, "tray_toggle_tracking");
  handle_tray_menu_action(app.events(), *state, "tray_project_slot_0");
  EXPECT_TRUE(take_main().empty()) << "nothing while tracking is not ready";
}

TEST_F(QuickActionsTest, ShortcutRegistrationFailureReachesStatusAndEvent) {
  log::Capture capture;
  auto initial = call("get_global_shortcut_status");
  ASSERT_TRUE(initial);
  EXPECT_EQ(
      *initial,
      (ordered_json{
          {"wanted", false}, {"registered", false}, {"acceleratorLabel", "Ctrl+Alt+Shift+L"}, {"error", nullptr}}));
  EXPECT_TRUE(take_main().empty()) << "a plain status read emits nothing";

  // The command still answers successfully when registration fails: the failure travels in the
  // status as wanted true, registered false and the error text, and goes out once as an event.
  shortcut->fail_next_registration("BadAccess: held by another client");
  auto failed = call("set_global_shortcut_enabled", {{"enabled", true}});
  ASSERT_TRUE(failed);
  const ordered_json failed_status = {{"wanted", true},
                                      {"registered", false},
                                      {"acceleratorLabel", "Ctrl+Alt+Shift+L"},
                                      {"error", "BadAccess: held by another client"}};
  EXPECT_EQ(*failed, failed_status);
  EXPECT_EQ(take_main(), (std::vector<std::string>{"quick-actions:shortcut-status " + failed_status.dump()}));
  EXPECT_TRUE(capture.contains(
      "[quick-actions] global shortcut registration failed: BadAccess: held by another client"));

  // Reading the status while the shortcut is wanted but not registered tries the registration
  // again. It succeeds this time, and the change of status is emitted.
  auto retried = call("get_global_shortcut_status");
  ASSERT_TRUE(retried);
  const ordered_json ok_status = {
      {"wanted", true}, {"registered", true}, {"acceleratorLabel", "Ctrl+Alt+Shift+L"}, {"error", nullptr}};
  EXPECT_EQ(*retried, ok_status);
  EXPECT_EQ(take_main(), (std::vector<std::string>{"quick-actions:shortcut-status " + ok_status.dump()}));
  // The platform takes the accelerator in this form, while the status shows the label
  // "Ctrl+Alt+Shift+L".
  EXPECT_TRUE(shortcut->is_registered("<Control><Alt><Shift>L"));

  // Once registered, a further read finds nothing to retry and nothing changed, so no event
  // follows.
  EXPECT_EQ(call("get_global_shortcut_status").value(), ok_status);
  EXPECT_TRUE(take_main().empty());
  EXPECT_EQ(call("set_global_shortcut_enabled", {{"enabled", true}}).value(), ok_status) << "already registered";

  auto off = call("set_global_shortcut_enabled", {{"enabled", false}});
  EXPECT_EQ(
      off.value(),
      (ordered_json{
          {"wanted", false}, {"registered", false}, {"acceleratorLabel", "Ctrl+Alt+Shift+L"}, {"error", nullptr}}));
  EXPECT_TRUE(shortcut->registered().empty());
}

TEST_F(QuickActionsTest, ShortcutPressesAreDebounced) {
  struct Case {
    std::chrono::milliseconds gap;
    size_t requests;
  };
  // The limit is 600 ms and belongs to the accepted side: 599 ms apart gives one request, 600 ms
  // gives two.
  for (const Case& c : {Case{599ms, 1}, Case{600ms, 2}, Case{0ms, 1}, Case{5000ms, 2}}) {
    // Clears the last press, so that the first press of each case is accepted whatever the case
    // before it did.
    state->last_shortcut_ms = 0;
    ASSERT_TRUE(call("set_global_shortcut_enabled", {{"enabled", true}}));
    // Drops the status event that enabling may have sent, as the count below is for presses alone.
    take_main();
    ASSERT_TRUE(shortcut->press(kShortcutAccelerator));
    clock.advance(c.gap);
    ASSERT_TRUE(shortcut->press(kShortcutAccelerator));
    const auto got = take_main();
    EXPECT_EQ(got.size(), c.requests) << c.gap.count() << " ms apart";
    for (const auto& line : got) EXPECT_EQ(line, R"(tracking:request-toggle {"source":"shortcut"})");
    clock.advance(1h);
  }
}

TEST_F(QuickActionsTest, FirstPressIsAcceptedAndOthersAreIgnored) {
  ASSERT_TRUE(call("set_global_shortcut_enabled", {{"enabled", true}}));
  take_main();
  // At the very instant the state was made.
  handle_global_shortcut(app.events(), clock, *state, kShortcutAccelerator, platform::ShortcutState::Released);
  handle_global_shortcut(app.events(), clock, *state, "<Control><Alt>L", platform::ShortcutState::Pressed);
  EXPECT_TRUE(take_main().empty()) << "a release and another combination do nothing";
  // Accepted at the same instant as the two ignored calls, so those did not start the debounce
  // time.
  handle_global_shortcut(app.events(), clock, *state, kShortcutAccelerator, platform::ShortcutState::Pressed);
  EXPECT_EQ(take_main().size(), 1u);

  ASSERT_TRUE(call("set_global_shortcut_enabled", {{"enabled", false}}));
  take_main();
  // Moves past the 600 ms limit, so the silence below comes from the shortcut being unregistered
  // and not from the debounce.
  clock.advance(1s);
  EXPECT_FALSE(shortcut->press(kShortcutAccelerator)) << "no press reaches the app once unregistered";
  EXPECT_TRUE(take_main().empty());
}

TEST_F(QuickActionsTest, SimultaneousPressesProduceOneRequest) {
  clock.advance(10s);
  // Holds all eight threads back until the promise is set, which makes their presses overlap as
  // far as possible. Each thread waits on its own copy of the shared future.
  std::promise<void> go;
  auto start = go.get_future().share();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, start] {
      start.wait();
      handle_global_shortcut(app.events(), clock, *state, kShortcutAccelerator, platform::ShortcutState::Pressed);
    });
  }
  go.set_value();
  // The join comes before take_main, which drains the executor and reads the lists on this thread.
  // The manual clock stands still, so all presses carry the same time and just one may win.
  for (auto& t : threads) t.join();
  EXPECT_EQ(take_main().size(), 1u);
}

TEST_F(QuickActionsTest, CommandsWithoutTheStateAnswerAnError) {
  ManualExecutor other_executor;
  // Has the commands registered but no managed state, so the lookup inside the command has to fail
  // with an answer.
  AppContext bare(other_executor, clock, 1, 1);
  ASSERT_TRUE(register_quick_actions_commands(bare.registry()));
  std::optional<Outcome> answer;
  bare.registry().invoke("get_global_shortcut_status", json::object(), CommandContext{"main", &bare},
                         [&](Outcome o) { answer = std::move(o); });
  // The outer optional shows that the callback ran; the outcome inside it must be an error.
  ASSERT_TRUE(answer && !*answer);
  EXPECT_EQ(answer->error(), "Internal error: quick actions state is not registered");
}

TEST_F(QuickActionsTest, ControlOpsShowAndDriveTheFakes) {
  build();
  ASSERT_TRUE(call("set_tray_quick_actions", {{"model", model_json(true, false, false, kThreeProjects)}}));
  // The result has two layers: an empty optional means the op is not one of these, and the outcome
  // inside it is the success or error of an op that was handled.
  auto control = [&](std::string_view op, const json& message = json::object()) {
    auto answer = testhost::handle_quick_actions_control(op, message, tray, *shortcut);
    executor.drain();
    return answer;
  };

  auto dump = control("tray.dump");
  ASSERT_TRUE(dump && *dump);
  // Index 3 follows the toggle, a separator and the "Switch to" caption.
  EXPECT_EQ((**dump)["items"][3], (json{{"id", "tray_project_slot_0"}, {"text", "Alpha"}, {"enabled", true}}));

  ASSERT_TRUE(control("tray.click", {{"item", "tray_project_slot_0"}}).value());
  auto refused = control("tray.click", {{"item", "tray_project_slot_4"}});
  ASSERT_FALSE(refused.value());
  EXPECT_EQ(refused->error(), "tray menu item tray_project_slot_4 is not in the menu");
  EXPECT_FALSE(control("tray.click", json::object()).value());
  ASSERT_TRUE(control("tray.clickIcon").value());
  EXPECT_EQ(restores, 2) << "press and release both restore";

  EXPECT_EQ(control("shortcut.press").value().value(), (json{{"delivered", false}})) << "not registered yet";
  ASSERT_TRUE(control("shortcut.failNextRegistration").value());
  auto status = call("set_global_shortcut_enabled", {{"enabled", true}});
  EXPECT_EQ(status.value()["error"], "the key combination is already taken by another application");
  // As in the registration failure test, the status read makes the second attempt, and that is
  // what lets the next press be delivered.
  ASSERT_TRUE(call("get_global_shortcut_status").value()["registered"].get<bool>());
  EXPECT_EQ(control("shortcut.press").value().value(), (json{{"delivered", true}}));
  EXPECT_FALSE(control("window.read").has_value()) << "other ops are the host's";

  std::vector<std::string> requests;
  for (const auto& line : take_main()) {
    // Leaves out the status events, which came from enabling and retrying the shortcut.
    if (line.starts_with("tracking:")) requests.push_back(line);
  }
  EXPECT_EQ(requests, (std::vector<std::string>{R"(tracking:request-project-switch {"projectId":"p1","source":"tray"})",
                                                R"(tracking:request-toggle {"source":"shortcut"})"}));
}
