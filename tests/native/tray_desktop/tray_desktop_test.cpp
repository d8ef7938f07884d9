// Runs the desktop tray, shortcut and quit signals on a real X display and session bus:
// scripts/suites/36-tray-desktop starts Xvfb and a private bus and runs this binary inside.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_context.hpp"
#include "platform/linux/global_shortcut.hpp"
#include "platform/linux/quit_signals.hpp"
#include "platform/linux/tray.hpp"
#include "services/app_quit.hpp"
#include "services/quick_actions.hpp"
#include "util/log.hpp"

// Last: Xlib defines macros (Status, Bool) that clash with names above.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace zendaro;
using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Work for the main thread runs on the GLib main loop, as in the desktop program.
struct GlibExecutor final : MainThreadExecutor {
  // The GLib call takes a plain C callback, so the closure moves to the heap, travels as the data
  // pointer and is freed by the destroy notifier. If the calling thread owns the default context
  // or can acquire it, the work runs before post returns; otherwise the main loop picks it up
  // later. Callers must not count on a delay.
  void post(std::function<void()> work) override {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

// Turns the main loop between tries, so bus replies and posted work can run while a test waits. A
// condition that already holds returns true without turning the loop. The predicate may itself
// spin, as exported_menu does through bus_call, and the wait can then outlast its timeout by that
// inner call.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

struct DesktopTest : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display"; }

  DesktopTest() {
    app.manage<QuickActionsState>(std::make_shared<QuickActionsState>(clock.steady_now()));
    app.events().attach_window(
        "main", [this](const std::string& e, const ordered_json& p) { main.push_back(e + " " + p.dump()); });
    for (const char* event : {"tracking:request-toggle", "tracking:request-project-switch", "app-closing",
                              "quick-actions:shortcut-status"}) {
      app.events().listen("main", event);
    }
  }

  // Searches the whole history, so a line that came in before the call counts too. The match is
  // exact, key order included, because ordered_json prints keys in the order they were inserted.
  bool received(const std::string& line) {
    return spin_until([&] { return std::find(main.begin(), main.end(), line) != main.end(); });
  }

  // The context is built from the executor and clock, so both stay declared above it: members are
  // constructed in this order and destroyed in reverse.
  GlibExecutor executor;
  SystemClock clock;
  AppContext app{executor, clock, 1, 1};
  std::vector<std::string> main;
};

// An asynchronous call on the session bus, answered while the main loop runs (the indicator
// answers from this same loop).
std::optional<GVariant*> bus_call(const char* destination, const char* path, const char* interface,
                                  const char* method, GVariant* args) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
  } reply;
  // The callback writes into reply on this stack frame, so it has to run before the function
  // returns. The 3000 ms call timeout is shorter than the 5 s default of spin_until, so a silent
  // peer ends as an error while the loop still turns. Keep it the shorter of the two.
  g_dbus_connection_call(
      bus, destination, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        r->done = true;
      },
      &reply);
  spin_until([&] { return reply.done; });
  g_object_unref(bus);
  // Nullopt means the call failed or timed out. Otherwise the caller owns the variant and must
  // unref it.
  if (!reply.value) return std::nullopt;
  return reply.value;
}

struct MenuEntry {
  int id;
  std::string label;
  bool enabled;
  bool separator;
};

// The menu as a tray host reads it over the bus (com.canonical.dbusmenu).
std::vector<MenuEntry> exported_menu() {
  // The indicator lives in this same process, so the call goes to our own unique bus name.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  const std::string self = g_dbus_connection_get_unique_name(bus);
  g_object_unref(bus);
  const gchar* const all_properties[] = {nullptr};
  // Parent 0 is the root, depth -1 asks for every level, and the empty name list asks for all
  // properties.
  auto layout = bus_call(self.c_str(), "/org/ayatana/NotificationItem/zendaro_tray/Menu", "com.canonical.dbusmenu",
                         "GetLayout", g_variant_new("(ii^as)", 0, -1, all_properties));
  std::vector<MenuEntry> entries;
  // A failed read looks like an empty menu, so callers can poll on the size until the object is
  // exported.
  if (!layout) return entries;
  guint revision = 0;
  GVariant* root = nullptr;
  g_variant_get(*layout, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child arrives boxed in a variant, so reaching its tuple takes two steps, and both
    // return references that the end of the loop body drops.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    props = g_variant_get_child_value(child, 1);
    // dbusmenu leaves out properties that have their default value, so a missing label means
    // empty, a missing enabled means true and a missing type means an ordinary item.
    MenuEntry entry{id, "", true, false};
    const char* text = nullptr;
    if (g_variant_lookup(props, "label", "&s", &text)) entry.label = text;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &enabled)) entry.enabled = enabled;
    const char* type = nullptr;
    if (g_variant_lookup(props, "type", "&s", &type)) entry.separator = std::string(type) == "separator";
    entries.push_back(entry);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(*layout);
  return entries;
}

std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.separator ? "-" : e.label);
  return out;
}

void click(const MenuEntry& entry) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  const std::string self = g_dbus_connection_get_unique_name(bus);
  g_object_unref(bus);
  // Carries the entry id read by exported_menu, the event name, a dummy data value and a timestamp
  // of 0. The main loop turns during the wait, so the click may already have taken effect on
  // return.
  auto reply = bus_call(self.c_str(), "/org/ayatana/NotificationItem/zendaro_tray/Menu", "com.canonical.dbusmenu",
                        "Event", g_variant_new("(isvu)", entry.id, "clicked", g_variant_new_int32(0), 0u));
  if (reply) g_variant_unref(*reply);
}

// A tray host's watcher on its own bus connection: records the items that register with it.
struct StatusNotifierWatcher {
  GDBusConnection* connection = nullptr;
  guint object = 0;
  guint owner = 0;
  std::vector<std::string> items;

  StatusNotifierWatcher() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The message bus flag makes GDBus register with the bus and get a unique name, without which
    // this connection could not own the watcher's name.
    connection = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    static const char* kXml =
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
        "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
        "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
        "<property name='ProtocolVersion' type='i' access='read'/>"
        "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
        "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
        "<signal name='StatusNotifierHostRegistered'/>"
        "</interface></node>";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<StatusNotifierWatcher*>(data);
          if (std::string(method) == "RegisterStatusNotifierItem") {
            const char* item = nullptr;
            g_variant_get(params, "(&s)", &item);
            // Stored as sender, space, item. The test cuts at the first space to get the bus name,
            // which cannot contain one itself.
            self->items.push_back(std::string(sender) + " " + item);
          }
          // Both methods get an empty reply; without one the caller would wait until its call
          // timed out.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
           gpointer) -> GVariant* {
          const std::string name = property;
          if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
          if (name == "ProtocolVersion") return g_variant_new_int32(0);
          return g_variant_new_strv(nullptr, 0);
        },
        nullptr,
        {}};
    // The callbacks are C function pointers that get this as user data, so the watcher must stay
    // at one address while registered.
    object = g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", info->interfaces[0], &vtable,
                                               this, nullptr, nullptr);
    g_dbus_node_info_unref(info);
    // The name comes last: the indicator may call as soon as it appears, and the object has to be
    // there to answer.
    owner = g_bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                         nullptr, nullptr, nullptr, nullptr);
  }
  ~StatusNotifierWatcher() {
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(connection, object);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
};

// The third project's id has a space, which makes it invalid, so this model fills two slots and
// not three.
TrayQuickActionsModel sample_model() {
  return {true, true, false, {{"p1", "my_project"}, {"p2", "R&D"}, {"bad id", "never shown"}}, "Alpha"};
}

}  // namespace

TEST_F(DesktopTest, IndicatorExportsTheMenuAndRegistersWithATrayHost) {
  log::Capture capture;
  const auto icons = std::filesystem::path(g_get_user_cache_dir()) / "Zendaro" / "icons";
  platform::IndicatorTray tray(icons);
  int restores = 0;
  ASSERT_TRUE(build_tray(app.events(), app.state<QuickActionsState>(), tray, TrayShellActions{[&] { ++restores; }, {}}));
  // No tray host yet: the app carries on and says so.
  ASSERT_TRUE(spin_until([&] { return capture.contains("[quick-actions] no tray host on this desktop"); }));

  // The menu's object may be exported a moment after that line; under load the first read can
  // come before it.
  spin_until([&] { return exported_menu().size() == 5; }, 20s);
  EXPECT_EQ(labels(exported_menu()),
            (std::vector<std::string>{"Open Zendaro", "Open dashboard", "Show widget", "-", "Quit Zendaro"}));

  // Six entries join the five fixed ones: toggle, separator, header, two project slots and a
  // separator, 11 in all.
  ASSERT_TRUE(apply_tray_model(*app.state<QuickActionsState>(), sample_model()));
  ASSERT_TRUE(spin_until([&] { return exported_menu().size() == 11; }, 20s));
  const auto menu = exported_menu();
  // dbusmenu reads "_" as the mnemonic marker, so a literal one travels doubled.
  EXPECT_EQ(labels(menu), (std::vector<std::string>{"Stop tracking \u00b7 Alpha", "-", "Switch to", "my__project",
                                                    "R&D", "-", "Open Zendaro", "Open dashboard", "Show widget", "-",
                                                    "Quit Zendaro"}));
  EXPECT_FALSE(menu[2].enabled) << "the header is a caption";

  // Index 4 is the second project, and its event carries the model's id p2, not the label.
  click(menu[4]);
  EXPECT_TRUE(received(R"(tracking:request-project-switch {"projectId":"p2","source":"tray"})"));
  click(menu[0]);
  EXPECT_TRUE(received(R"(tracking:request-toggle {"source":"tray"})"));
  click(menu[6]);
  EXPECT_TRUE(spin_until([&] { return restores == 1; }));

  // The watcher appears only now, so the same tray is seen first without a host and then with one.
  StatusNotifierWatcher watcher;
  ASSERT_TRUE(spin_until([&] { return !watcher.items.empty(); }, 10s)) << "the indicator never registered";
  EXPECT_NE(watcher.items.front().find("/org/ayatana/NotificationItem/zendaro_tray"), std::string::npos)
      << watcher.items.front();
  EXPECT_TRUE(spin_until([&] { return capture.contains("[quick-actions] tray icon shown by the desktop's tray host"); }));

  // The host is told where the icon file is.
  auto icon_name = bus_call(watcher.items.front().substr(0, watcher.items.front().find(' ')).c_str(),
                            "/org/ayatana/NotificationItem/zendaro_tray", "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconName"));
  ASSERT_TRUE(icon_name);
  GVariant* value = nullptr;
  // Properties.Get wraps its answer in a variant, so the string has to be unboxed first.
  g_variant_get(*icon_name, "(v)", &value);
  EXPECT_EQ(std::string(g_variant_get_string(value, nullptr)), (icons / "zendaro-tray.png").string());
  g_variant_unref(value);
  g_variant_unref(*icon_name);
  // A PNG at twice the 22 px cell, which the fallback tray reads without the SVG renderer.
  GdkPixbuf* drawn = gdk_pixbuf_new_from_file((icons / "zendaro-tray.png").c_str(), nullptr);
  ASSERT_TRUE(drawn) << "the tray icon is not a readable PNG";
  EXPECT_EQ(gdk_pixbuf_get_width(drawn), 44);
  EXPECT_EQ(gdk_pixbuf_get_height(drawn), 44);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(drawn));
  g_object_unref(drawn);
}

TEST_F(DesktopTest, ShortcutPressesAndATakenCombination) {
  auto shortcut = std::make_shared<platform::KeybinderShortcut>();
  app.manage<platform::GlobalShortcut>(shortcut);
  connect_global_shortcut(app.events(), app.clock(), app.state<QuickActionsState>(), *shortcut);
  auto& state = *app.state<QuickActionsState>();

  auto status = apply_global_shortcut(app.events(), shortcut.get(), state, true);
  ASSERT_TRUE(status.registered) << status.error.value_or("");

  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const KeySym keys[] = {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_L};
  // Modifiers go down first and L last, then come up in reverse, so the full combination is held
  // when L is pressed. The X server applies key grabs to XTest events as it does to real keys.
  for (KeySym key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
  for (int i = 3; i >= 0; --i) XTestFakeKeyEvent(display, XKeysymToKeycode(display, keys[i]), False, CurrentTime);
  XFlush(display);
  EXPECT_TRUE(received(R"(tracking:request-toggle {"source":"shortcut"})"));

  // Another X client takes the combination while ours is off.
  apply_global_shortcut(app.events(), shortcut.get(), state, false);
  // A second connection counts as another client to the X server, so its grab conflicts with ours.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_L), ControlMask | ShiftMask | Mod1Mask, DefaultRootWindow(other), False,
           GrabModeAsync, GrabModeAsync);
  // Waits until the server has handled the grab; a flush would only send it, and our own attempt
  // could get there first.
  XSync(other, False);

  log::Capture capture;
  status = apply_global_shortcut(app.events(), shortcut.get(), state, true);
  EXPECT_FALSE(status.registered);
  ASSERT_TRUE(status.error.has_value());
  EXPECT_NE(status.error->find("<Control><Alt><Shift>L could not be registered"), std::string::npos) << *status.error;
  EXPECT_TRUE(capture.contains("[quick-actions] global shortcut registration failed: "));

  // The server drops a client's grabs when its connection closes, which frees the combination.
  XCloseDisplay(other);
  status = apply_global_shortcut(app.events(), shortcut.get(), state, true);
  EXPECT_TRUE(status.registered) << "asking again retries once the other program let go";
  // Lets go of the grab so it does not carry over into a later test.
  apply_global_shortcut(app.events(), shortcut.get(), state, false);
}

TEST_F(DesktopTest, TermAndInterruptTakeTheQuitPath) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    std::optional<int> exit_status;
    AppQuit quit(app.events(), app.clock(), app.main_thread(), [&](int status) { exit_status = status; });
    // Declared after quit, so it is destroyed first and its callback does not outlive the object
    // it refers to.
    platform::QuitSignalWatch watch([&] { quit.request(); });
    // Both rounds share the fixture's list; without this the second round would count the first
    // one's closing event too.
    main.clear();
    // Raised twice with no turn of the main loop by the test in between: the second request must
    // not send app-closing again, which the count of 1 below checks.
    raise(signal_number);
    raise(signal_number);
    ASSERT_TRUE(spin_until([&] { return exit_status.has_value(); })) << signal_number;
    EXPECT_EQ(*exit_status, 0);
    EXPECT_EQ(std::count(main.begin(), main.end(), "app-closing null"), 1) << signal_number;
  }
}
