#include "app/desktop_host.hpp"

#include <cstdlib>

#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "lib/static_config.hpp"
#include "platform/app_paths.hpp"
#include "platform/launch_at_login.hpp"
#include "platform/linux/app_icon_lookup.hpp"
#include "platform/linux/app_scheme.hpp"
#include "platform/linux/clipboard.hpp"
#include "platform/linux/global_shortcut.hpp"
#include "platform/linux/input_sampler.hpp"
#include "platform/linux/keychain.hpp"
#include "platform/linux/notifier.hpp"
#include "platform/linux/oauth_listener.hpp"
#include "platform/linux/screen.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/update_transport.hpp"
#include "platform/linux/window_manager.hpp"
#include "services/app_icons_service.hpp"
#include "services/app_quit.hpp"
#include "services/keychain.hpp"
#include "services/updater/update_files.hpp"
#include "services/updater/updater.hpp"
#include "util/files.hpp"

namespace zendaro::desktop {

namespace {
// The build's update settings (CMake cache variables); empty in a default build.
updater::UpdaterConfig build_update_config() {
  updater::UpdaterConfig config;
  config.base_url = ZENDARO_UPDATE_BASE_URL;
  config.public_key = ZENDARO_UPDATE_PUBKEY;
  config.max_megabytes = ZENDARO_UPDATE_MAX_MB;
  if (const char* appimage = std::getenv("APPIMAGE")) config.appimage = appimage;
  config.current_version = kProductVersion;
  return config;
}

Status private_folder(const std::filesystem::path& folder) {
  auto made = files::make_private_folders(folder);
  if (!made) return fail(Error::io(made.error().path.string() + ": " + made.error().message()));
  return {};
}
}  // namespace

DesktopHost::DesktopHost(const platform::EmbeddedFiles& files, std::vector<std::string> argv)
    : files_(files), loop_(g_main_loop_new(nullptr, FALSE)),
      lifecycle_(std::make_shared<platform::GtkLifecycle>(loop_, std::move(argv),
                                                          updater::restart_target(std::getenv("APPIMAGE")))) {}

DesktopHost::~DesktopHost() {
  windows_.reset();
  if (context_) g_object_unref(context_);
  g_main_loop_unref(loop_);
}

void DesktopHost::add_plugins(AppContext& app) {
  app.manage<platform::UrlOpener>(urls_);
  app.manage<platform::Screen>(std::make_shared<platform::GdkScreenInfo>());
  app.manage<platform::Clipboard>(std::make_shared<platform::GtkClipboard>());
  app.manage<platform::LaunchAtLogin>(std::make_shared<platform::XdgLaunchAtLogin>());
  app.manage<platform::Dialogs>(dialogs_);
  app.manage<platform::Notifier>(std::make_shared<platform::LibnotifyNotifier>("Zendaro"));
  app.manage(std::make_shared<updater::Updater>(build_update_config(),
                                                std::make_shared<platform::SoupUpdateTransport>(), app.clock()));
  app.manage<platform::AppLifecycle>(lifecycle_);
  app.manage<platform::InputSampler>(std::make_shared<platform::X11InputSampler>());
  app.manage<platform::AppIconLookup>(std::make_shared<platform::GtkAppIconLookup>());
  app.manage(std::make_shared<SessionKeychain>(platform::make_secret_service_keychain()));
  app.manage<platform::OAuthListener>(std::make_shared<platform::SoupOAuthListener>());
  app.manage<platform::GlobalShortcut>(std::make_shared<platform::KeybinderShortcut>());
  auto cache = platform::app_cache_folder();
  app.manage<platform::Tray>(
      std::make_shared<platform::IndicatorTray>(cache ? *cache / "icons" : std::filesystem::path()));

  // A logout or `kill` takes the tray's Quit path, so a running session is saved first.
  AppContext* context = &app;
  quit_signals_ = std::make_unique<platform::QuitSignalWatch>([context, lifecycle = lifecycle_] {
    if (auto quit = context->state<AppQuit>()) {
      quit->request();
    } else {
      lifecycle->quit(kQuitExitStatus);  // before the windows exist there is nothing to save
    }
  });
}

void DesktopHost::prepare_display() { display_ready_ = gtk_init_check(nullptr, nullptr); }

Status DesktopHost::build(AppContext& app, Bridge& bridge, const StaticConfig&) {
  if (!display_ready_ && !gtk_init_check(nullptr, nullptr)) return fail(Error::internal("cannot open the display"));
  auto data = platform::app_data_folder();
  if (!data) return fail(data.error());
  auto cache = platform::app_cache_folder();
  if (!cache) return fail(cache.error());
  const auto storage = *data / "webview";
  const auto cached = *cache / "webview";
  if (auto made = private_folder(storage); !made) return made;
  if (auto made = private_folder(cached); !made) return made;

  // One persistent store for every window, so local storage is shared between them.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", storage.c_str(), "base-cache-directory", cached.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // Every page comes from memory: no reason to keep a page cache.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Runs on a worker thread: it holds the store itself, not the app that may be ending.
  platform::register_app_scheme(context_, files_, [profiles = app.shared_profiles()](std::string_view path) {
    return app_icons::read_active_icon_file(*profiles, path);
  });

  windows_ = std::make_shared<platform::GtkWindowManager>(context_, bridge, executor_, *urls_);
  app.manage<platform::WindowManager>(windows_);
  return {};
}

int DesktopHost::run_loop(const std::function<void()>& ready) {
  auto* once = new std::function<void()>(ready);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      once, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_main_loop_run(loop_);
  // The app context goes after this returns; no signal may reach it then.
  quit_signals_.reset();
  // The windows go while the bridge and the app context they call into still exist.
  if (windows_) windows_->destroy_all();
  return lifecycle_->status();
}

}  // namespace zendaro::desktop
