/*
 * Runs the application's start, run(), inside the test process against a FakeHost that supplies
 * the display, the dialogs, the main loop and the single-instance check. A test sets flags and
 * hooks on the host, calls run(), then reads the returned status, the captured log and what the
 * fakes recorded. Checks that need the app alive go into while_running, which the loop calls
 * between two drains of the main-thread queue. The tests with damaged stores start twice on a
 * temporary home to get migrated stores with backups, break one file, and require that it and its
 * backup stay as they were. The last two tests skip run() and build an AppContext themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <thread>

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
#include "store_test_support.hpp"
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
  // Claims the first port of the list without trying the others, and keeps the callback so that a
  // test can play the browser's redirect. The list must hold at least one port, since its front is
  // read.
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
  // The default map holds just an index.html, which is enough for a start to get past its
  // configuration check. A test can pass its own map to leave that page out.
  explicit FakeHost(std::map<std::string, std::string> files = {{"index.html", "<html></html>"}})
      : files_(files) {}

  MainThreadExecutor& main_thread() override { return main_; }
  Clock& clock() override { return clock_; }
  platform::SingleInstance& single_instance() override { return instance; }
  platform::Dialogs& dialogs() override { return *dialog_log; }
  const platform::EmbeddedFiles& embedded_files() override { return files_; }
  // Hands the app the same shared objects that the host keeps, so a test can read what the app did
  // with them. A start that ends before this call leaves plugins_added false and context null.
  void add_plugins(AppContext& app) override {
    plugins_added = true;
    context = &app;
    app.manage<platform::OAuthListener>(oauth);
    app.manage<platform::Dialogs>(dialog_log);
    app.manage<platform::AppLifecycle>(lifecycle);
  }
  void prepare_display() override {
    if (on_prepare_display) on_prepare_display();
  }
  Status build(AppContext& app, Bridge& page_bridge, const StaticConfig& config) override {
    built = true;
    bridge = &page_bridge;
    web_files = config.web_files.size();
    app.manage<platform::WindowManager>(windows);
    // Takes the label "main" before the start can create its own main window. This function still
    // reports success, so the failure surfaces later, when the start asks for the same label
    // again.
    if (fail_main_window) windows->create(labelled("main"));
    return {};
  }
  // Work queued by ready() is drained first, so the hook meets the app as it stands after its
  // start. A quit status set by then skips the hook, which would otherwise act on an app that is
  // already ending. The second drain delivers what the hook queued. The result is the quit status,
  // or 0 when none was set.
  int run_loop(const std::function<void()>& ready) override {
    ready();
    main_.drain();
    if (!lifecycle->quit_status && while_running) while_running(*this);
    main_.drain();
    return lifecycle->quit_status.value_or(0);
  }

  // Tasks posted to this executor wait until drain() is called, so a test decides at which point
  // an event is delivered.
  ManualExecutor main_;
  ManualClock clock_;
  platform::MemoryEmbeddedFiles files_;
  platform::FakeSingleInstance instance;
  // This and the next three are shared with the app through manage(), so they outlive run() and
  // can still be read after it.
  std::shared_ptr<platform::FakeDialogs> dialog_log = std::make_shared<platform::FakeDialogs>();
  std::shared_ptr<platform::FakeLifecycle> lifecycle = std::make_shared<platform::FakeLifecycle>();
  std::shared_ptr<platform::FakeWindowManager> windows = std::make_shared<platform::FakeWindowManager>();
  std::shared_ptr<RecordingOAuthListener> oauth = std::make_shared<RecordingOAuthListener>();
  // Borrowed, as is bridge below: the host owns neither object. They are meant to be used from
  // while_running, where the app is still up.
  AppContext* context = nullptr;
  Bridge* bridge = nullptr;
  std::function<void(FakeHost&)> while_running;
  std::function<void()> on_prepare_display;
  bool plugins_added = false;
  bool built = false;
  bool fail_main_window = false;
  size_t web_files = 0;
};

// Makes options whose store opening fails with the given error. The lambda holds its own copy,
// because it runs after this function has returned.
StartupOptions store_failing_with(Error error) {
  return StartupOptions{[error] { return Status(fail(error)); }};
}

}  // namespace

TEST(StartupTest, NormalStartShowsTheFixedSizeMainWindowAfterOneStoreLine) {
  log::Capture capture;
  FakeHost host;
  std::optional<platform::WindowState> main_at_run;
  // The state is copied out while the loop runs, so the checks after run() look at the window as
  // it was then and not at what the end of the run left.
  host.while_running = [&](FakeHost& h) { main_at_run = h.windows->state("main"); };

  EXPECT_EQ(run(host), 0);

  // The store's own progress lines come first; the ready line is printed once, after them. Only
  // the background refresh of the copies may speak after it.
  const std::string out = capture.out();
  // Searched together with its newline, so the line has to end there. Comparing the first find
  // with rfind then proves that it was printed once.
  const auto ready = out.find(std::string(kStoreReadyLine) + "\n");
  ASSERT_NE(ready, std::string::npos);
  EXPECT_EQ(ready, out.rfind(kStoreReadyLine));
  std::string after = out.substr(ready + std::string(kStoreReadyLine).size() + 1);
  for (auto at = after.find("[DB] Refreshed backup at "); at != std::string::npos;
       at = after.find("[DB] Refreshed backup at ")) {
    // Cuts out one refresh line with its newline, and the loop searches again from the start, so
    // what is left in the end is output that does not belong there. If the last line has no
    // newline yet, npos + 1 wraps to 0 and the count to a huge number, and erase takes the rest.
    after.erase(at, after.find('\n', at) + 1 - at);
  }
  EXPECT_EQ(after, "");
  ASSERT_TRUE(main_at_run);
  // Size, smallest size and largest size are all the same, which is what fixes the window besides
  // its resizable flag.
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
  // The height of 618 is centred in 768 and moved down by 32: (768 - 618) / 2 = 75, so y is 107.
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
  // The cause gains a prefix on its way up. The dialog's details show the same text without the
  // first one, "Failed to initialize application: ".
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
  // The start gave up before it asked the host for plugins or windows, so host.context and
  // host.bridge are still null here.
  EXPECT_FALSE(host.plugins_added);
  EXPECT_FALSE(host.built);
  EXPECT_TRUE(host.windows->labels().empty());
}

TEST(StartupTest, EmptiedRootEndsWithTheDialogAndKeepsTheBackupUntilTheGoodFileIsBack) {
  namespace fs = std::filesystem;
  test::TempHome home;
  const fs::path root = home.root_db();
  const fs::path backup = root.string() + ".bak";
  // Two starts: the second one's backup holds the migrated store.
  for (int i = 0; i < 2; ++i) {
    FakeHost host;
    ASSERT_EQ(run(host), 0);
  }
  std::string key;
  {
    auto db = test::open_file(root);
    key = test::text_of(db, "SELECT profile_id FROM canonical_identity WHERE is_active = 1").value_or("");
  }
  ASSERT_FALSE(key.empty());
  // The id of the active profile is also the name of its folder under profiles.
  const fs::path profile_file = home.data_folder() / "profiles" / key / "data.db";
  {
    auto db = test::open_file(profile_file);
    test::exec_ok(db, "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p1', '" + key +
                          "', 'Still Here', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')");
  }
  const std::string good_backup = test::read_file(backup);
  // Lists each path under the data folder with its size, or with "folder", so that a file added,
  // removed or resized shows as a difference. It is sorted because directory iteration promises no
  // order. A change that keeps the size would not show, so the root and its backup are also
  // compared by content.
  const auto listing = [&] {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home.data_folder())) {
      files.push_back(entry.path().string() + " " +
                      (entry.is_regular_file() ? std::to_string(fs::file_size(entry.path())) : "folder"));
    }
    std::sort(files.begin(), files.end());
    return files;
  };

  // The cases run in order on one home, and each starts from what the one before left. That works
  // only because a refused start leaves the files alone. The third case removes a root that the
  // second has already removed, which fs::remove does not treat as an error.
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* state;
  } cases[] = {
      {"zero-byte root", [&] { fs::resize_file(root, 0); }, "empty"},
      {"root gone", [&] { fs::remove(root); }, "empty"},
      {"root without the identity table",
       [&] {
         fs::remove(root);
         auto db = test::open_file(root);
         test::exec_ok(db, "CREATE TABLE notes (body TEXT)");
       },
       "missing its canonical_identity table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // Taken after the damage and before the start, so the comparisons below show what the start
    // did and not what the damage did.
    const bool root_there = fs::exists(root);
    const std::string damaged = root_there ? test::read_file(root) : "";
    const auto files = listing();

    log::Capture capture;
    FakeHost host;
    EXPECT_EQ(run(host), 1);
    const std::string failure = "Failed to initialize database: Internal error: Root database " + root.string() +
                                " is " + c.state + " while " + (home.data_folder() / "profiles").string() +
                                " shows an earlier installation; nothing was changed and the backup " +
                                backup.string() + " was kept";
    ASSERT_EQ(host.dialog_log->shown().size(), 1u);
    EXPECT_EQ(host.dialog_log->shown().front().title, "Zendaro couldn't start");
    EXPECT_EQ(host.dialog_log->shown().front().text, startup_dialog_message(failure, root));
    // The root's own backup is the one named, not the profile's.
    EXPECT_NE(host.dialog_log->shown().front().text.find("a backup (zendaro.db.bak) sits"), std::string::npos);
    EXPECT_EQ(capture.err(), "Failed to initialize application: " + failure + "\n");
    // A refresh logs a [DB] line, and a refresh from the damaged root would overwrite the one good
    // copy, so no such line may appear.
    EXPECT_EQ(capture.out().find("[DB]"), std::string::npos) << capture.out();
    EXPECT_FALSE(host.built);
    EXPECT_EQ(test::read_file(backup), good_backup);
    EXPECT_EQ(fs::exists(root), root_there);
    if (root_there) {
      EXPECT_EQ(test::read_file(root), damaged);
    }
    EXPECT_EQ(listing(), files);
  }

  // The good file put back: the same profile opens with what it held.
  fs::remove(root);
  // copy_file fails when the target exists, and the last case left a root there, so it has to be
  // removed first.
  fs::copy_file(backup, root);
  log::Capture capture;
  FakeHost host;
  EXPECT_EQ(run(host), 0);
  EXPECT_TRUE(host.dialog_log->shown().empty());
  EXPECT_TRUE(capture.contains("[DB] Using profile database for " + key + " at: " + profile_file.string()))
      << capture.out();
  auto db = test::open_file(profile_file);
  EXPECT_EQ(test::text_of(db, "SELECT name FROM projects WHERE user_id = '" + key + "'"), "Still Here");
}

TEST(StartupTest, EmptiedProfileStoreEndsWithTheDialogAndKeepsBothFilesByteForByte) {
  namespace fs = std::filesystem;
  test::TempHome home;
  // Two starts: the second one's backups hold the migrated stores.
  for (int i = 0; i < 2; ++i) {
    FakeHost host;
    ASSERT_EQ(run(host), 0);
  }
  std::string key;
  {
    auto db = test::open_file(home.root_db());
    key = test::text_of(db, "SELECT profile_id FROM canonical_identity WHERE is_active = 1").value_or("");
  }
  ASSERT_FALSE(key.empty());
  const fs::path profile = home.data_folder() / "profiles" / key / "data.db";
  const fs::path backup = profile.string() + ".bak";
  {
    auto db = test::open_file(profile);
    test::exec_ok(db, "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p1', '" + key +
                          "', 'Still Here', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')");
    // The backup is made by a plain file copy, so the new row must be in the main file first.
    // Without the checkpoint it could still sit in the -wal file and the copy would lack it.
    test::exec_ok(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // Replaces the backup made by the second start, which is older than the project row.
  fs::copy_file(profile, backup, fs::copy_options::overwrite_existing);
  const std::string good_backup = test::read_file(backup);

  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string details;  // empty: the opening's own error, whatever SQLite calls it
  } cases[] = {
      {"zero-byte profile", [&] { fs::resize_file(profile, 0); },
       "Internal error: Profile database " + profile.string() + " is empty while " + backup.string() +
           " shows an earlier installation; nothing was changed and the backup " + backup.string() + " was kept"},
      {"profile gone", [&] { fs::remove(profile); },
       "Internal error: Profile database " + profile.string() + " is empty while " + backup.string() +
           " shows an earlier installation; nothing was changed and the backup " + backup.string() + " was kept"},
      {"profile without the identity table",
       [&] {
         fs::remove(profile);
         auto db = test::open_file(profile);
         test::exec_ok(db, "CREATE TABLE notes (body TEXT)");
         // Brings the new table into the main file, since the byte comparison reads that file
         // alone.
         test::exec_ok(db, "PRAGMA wal_checkpoint(TRUNCATE)");
       },
       "Internal error: Profile database " + profile.string() + " is missing its canonical_identity table while " +
           backup.string() + " shows an earlier installation; nothing was changed and the backup " +
           backup.string() + " was kept"},
      {"profile that is not a database",
       [&] {
         fs::remove(profile);
         // 8192 bytes of 'z' carry no SQLite header. The wording of that error is left to the
         // library, so details stays empty and only the fixed parts of the dialog are checked.
         std::ofstream(profile, std::ios::binary) << std::string(8192, 'z');
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Side files from an earlier opening belong to the old main file and must not be paired with a
    // new one. They go before the damage and not after it, because one of the damages opens a
    // database itself.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(profile.string() + suffix);
    c.damage();
    const bool there = fs::exists(profile);
    const std::string damaged = there ? test::read_file(profile) : "";

    log::Capture capture;
    FakeHost host;
    EXPECT_EQ(run(host), 1);
    ASSERT_EQ(host.dialog_log->shown().size(), 1u);
    const std::string& text = host.dialog_log->shown().front().text;
    EXPECT_EQ(host.dialog_log->shown().front().title, "Zendaro couldn't start");
    EXPECT_NE(text.find("a backup (data.db.bak) sits next to the database file."), std::string::npos) << text;
    if (!c.details.empty()) {
      EXPECT_EQ(text, startup_dialog_message("Failed to initialize database: " + c.details, profile));
    }
    // The root is intact in this test, so [DB] lines about it are allowed. Only a refresh is ruled
    // out, as it could replace the good backup.
    EXPECT_EQ(capture.out().find("Refreshed backup"), std::string::npos) << capture.out();
    EXPECT_FALSE(host.built);
    EXPECT_EQ(test::read_file(backup), good_backup);
    EXPECT_EQ(fs::exists(profile), there);
    if (there) {
      EXPECT_EQ(test::read_file(profile), damaged);
    }
  }

  // The good file put back: the profile opens with what it held.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(profile.string() + suffix);
  fs::copy_file(backup, profile);
  FakeHost host;
  EXPECT_EQ(run(host), 0);
  auto db = test::open_file(profile);
  EXPECT_EQ(test::text_of(db, "SELECT name FROM projects WHERE user_id = '" + key + "'"), "Still Here");
}

TEST(StartupTest, SecondLaunchEndsWithZeroWithoutOpeningTheStore) {
  log::Capture capture;
  FakeHost host;
  host.instance.role = platform::InstanceRole::Secondary;
  // The opening passed in below succeeds, so a second launch that reached it would show no error.
  // This flag is what tells.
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

TEST(StartupTest, DisplayComesUpWhileTheStoreOpens) {
  FakeHost host;
  // Atomic because the two sides are meant to run on different threads.
  std::atomic<bool> opening{false}, preparing{false};
  // Each side waits for the other: only a start that runs both at once gets through.
  auto meet = [](std::atomic<bool>& mine, std::atomic<bool>& other) {
    // Each side raises its own flag before it waits; the other way round, both would wait in vain.
    // In a start that does one after the other, the first side runs out of time and returns false,
    // so the limit turns a hang into a failed check.
    mine = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!other.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return other.load();
  };
  bool store_met = false, display_met = false;
  host.on_prepare_display = [&] { display_met = meet(preparing, opening); };
  EXPECT_EQ(run(host, StartupOptions{[&] {
              store_met = meet(opening, preparing);
              return Status{};
            }}),
            0);
  EXPECT_TRUE(store_met);
  EXPECT_TRUE(display_met);
  EXPECT_TRUE(host.built);
}

// Polls the captured log for a line for up to ten seconds: the copies run on a pool thread.
bool logged(log::Capture& capture, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The text is looked for before the time is checked, so a line that is already there is found
  // without any wait.
  while (capture.out().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(StartupTest, SecondStartRefreshesTheCopiesOnlyOnceMainsPageShowsItsWindow) {
  test::TempHome home;
  {
    FakeHost first;
    log::Capture capture;
    EXPECT_EQ(run(first), 0);
    // A new store has every migration pending: its copies come before the ready line.
    const std::string out = capture.out();
    // A missing copy line gives npos, the largest possible value, and so fails this comparison as
    // well.
    EXPECT_LT(out.find("[DB] Refreshed backup at "), out.find(kStoreReadyLine));
  }

  const std::string root_copy = "[DB] Refreshed backup at " + home.root_db().string() + ".bak";
  FakeHost second;
  log::Capture capture;
  // Three answers taken in order: before any show, after main's page shows "mini", and after it
  // shows "main".
  bool waited_for_show = false, other_window_left_them = false, shown_started = false;
  second.while_running = [&](FakeHost& h) {
    // Plays a page: gives the bridge a message as if the named window had sent it. The reply is
    // dropped, since the test watches the effect on the copies.
    auto show = [&](const std::string& from, const char* text) { h.bridge->handle(from, text, [](std::string) {}); };
    waited_for_show = h.context->profiles().backups_deferred();
    // Main showing another window is not main being shown.
    show("main", R"({"kind":"shell","id":1,"op":"window.show","label":"mini"})");
    other_window_left_them = h.context->profiles().backups_deferred();
    show("main", R"({"kind":"shell","id":2,"op":"window.show","label":"main"})");
    // Waits while the loop is still running, so the copy line is tied to the show and not to
    // anything that the end of run() might do.
    shown_started = logged(capture, root_copy);
  };
  // The fallback is far away: only the show can start the copies here.
  EXPECT_EQ(run(second, StartupOptions{.open_store = {}, .backup_fallback = std::chrono::hours(1)}), 0);
  EXPECT_TRUE(waited_for_show) << "the windows exist, but main's page has not shown main yet";
  EXPECT_TRUE(other_window_left_them);
  EXPECT_TRUE(shown_started) << capture.out();
  const std::string out = capture.out();
  // This only orders the two lines, because a find without a match would also be the larger
  // number. That the copy line exists is what shown_started proves.
  EXPECT_GT(out.find(root_copy), out.find(kStoreReadyLine));
  EXPECT_NE(out.find("/data.db.bak"), std::string::npos) << "the profile's copy too";
  EXPECT_EQ(capture.err(), "");
}

TEST(StartupTest, AMainThatStaysHiddenStillGetsItsCopiesAfterTheFallbackDelay) {
  test::TempHome home;
  {
    FakeHost first;
    EXPECT_EQ(run(first), 0);
  }
  FakeHost second;
  // Capturing begins after the first start, whose own line about the same copy would otherwise be
  // a match.
  log::Capture capture;
  bool copied = false;
  second.while_running = [&](FakeHost&) { copied = logged(capture, "[DB] Refreshed backup at " + home.root_db().string() + ".bak"); };
  // No page shows main in this test, so the delay of 50 ms is what has to start the copies, well
  // within the ten seconds that logged() waits.
  EXPECT_EQ(run(second, StartupOptions{.open_store = {}, .backup_fallback = std::chrono::milliseconds(50)}), 0);
  EXPECT_TRUE(copied) << capture.out();
}

TEST(StartupTest, ALaterLaunchRestoresTheHiddenMainWindow) {
  FakeHost host;
  std::optional<platform::WindowState> after;
  host.while_running = [&](FakeHost& h) {
    h.windows->set_flag("main", platform::WindowFlag::Minimized, true);
    h.windows->set_flag("main", platform::WindowFlag::Visible, false);
    h.instance.launch_again();
    // Read without draining the main thread's queue, so the restore has to be done by the time
    // launch_again() returns.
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
    // A failed ASSERT in here leaves only this lambda: run() still finishes, and the checks after
    // it are still made.
    AppContext& app = *h.context;
    ASSERT_TRUE(h.windows->create(labelled("dashboard")));
    for (const char* label : {"main", "dashboard"}) {
      // The receiving window's label goes in front of the event name, so one list shows who heard
      // what and in which order.
      app.events().attach_window(label, [&heard, label](const std::string& event, const nlohmann::ordered_json& payload) {
        heard.emplace_back(std::string(label) + " " + event, json(payload));
      });
      app.events().listen(label, "window:focus-changed");
      app.events().listen(label, "oauth:redirect");
    }
    ASSERT_TRUE(h.windows->set_focused("main", false));
    // Events wait in the main thread's queue, so heard stays empty until this drain.
    h.main_.drain();
    // The dashboard listens for the same event. Its absence from the list shows that a focus
    // change goes only to the window it concerns.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, json>>{{"main window:focus-changed", {{"focused", false}}}}));

    const json listen{{"kind", "shell"}, {"op", "oauth.listen"}, {"ports", {17866, 17867}}, {"body", "<p>ok</p>"}};
    ASSERT_EQ(run_shell_op(app, "dashboard", "oauth.listen", listen).value(), (json{{"port", 17866}}));
    // Calls the callback that the op left with the fake listener, as if the browser had come back
    // on the first of the two ports. The dashboard asked to listen, so it alone hears the
    // redirect.
    h.oauth->redirect(17866, "http://localhost:17866/?code=c");
    h.main_.drain();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (std::pair<std::string, json>{"dashboard oauth:redirect",
                                                      {{"port", 17866}, {"url", "http://localhost:17866/?code=c"}}}));

    // No op asks for the listener to stop: destroying the window that started it has to be enough.
    ASSERT_TRUE(h.windows->destroy("dashboard"));
    EXPECT_EQ(h.oauth->stopped, std::vector<std::uint16_t>{17866});
  };
  EXPECT_EQ(run(host), 0);
  EXPECT_EQ(host.oauth->started, std::vector<std::uint16_t>{17866});
}

TEST(StartupTest, ConfigurationWithoutTheWebAppIsFatal) {
  log::Capture capture;
  // There is a web file here, only not the index page, so the start must look for that page and
  // not just for a set that is not empty.
  FakeHost host(std::map<std::string, std::string>{{"assets/app.js", "1"}});
  EXPECT_EQ(run(host), 101);
  EXPECT_NE(capture.err().find("no index.html"), std::string::npos);
  EXPECT_FALSE(host.built);
}

TEST(StartupTest, FailingToCreateTheMainWindowEndsWithSetupError) {
  log::Capture capture;
  FakeHost host;
  host.fail_main_window = true;  // a window labelled "main" already exists
  // A failed setup ends with 101, like the configuration without a web app, while a store that
  // does not open ends with 1.
  EXPECT_EQ(run(host), 101);
  EXPECT_NE(capture.err().find("Failed to setup app: Validation error: a window labelled 'main' already exists"),
            std::string::npos);
}

TEST(StartupTest, DuplicateSharedStateStopsTheProcess) {
  // The block runs in a child process, so its death does not end the test program. Shared state is
  // kept by type, so the second int clashes with the first although its value differs.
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
  // Shared with the close handler, so storing true later changes what the next close does without
  // installing the handler again.
  auto quit = std::make_shared<std::atomic<bool>>(false);
  install_close_handler(app, *windows, quit);

  // The second close meets a window that is already hidden and still tells both windows, which
  // makes four entries below and not two.
  ASSERT_TRUE(windows->request_close("main"));
  ASSERT_TRUE(windows->request_close("main"));
  main.drain();
  ASSERT_TRUE(windows->exists("main"));
  EXPECT_FALSE(windows->state("main")->visible);
  EXPECT_EQ(heard, (std::vector<std::string>{"main:app:hidden=null", "mini:app:hidden=null", "main:app:hidden=null",
                                             "mini:app:hidden=null"}));

  quit->store(true);
  heard.clear();
  // With the flag set, the same request really closes the window, and nobody is told that the app
  // was hidden.
  ASSERT_TRUE(windows->request_close("main"));
  main.drain();
  EXPECT_FALSE(windows->exists("main"));
  EXPECT_TRUE(heard.empty());
}
