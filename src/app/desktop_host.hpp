/*
 * Hands the shared start-up its desktop services. The accessors return references to the host's
 * own members or to what those members point at, so the host must outlive any code that keeps one
 * of these references. The remaining overrides cover the stages that need more work: plugins,
 * display, build and the loop.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "app/glib_executor.hpp"
#include "lib/startup.hpp"
#include "platform/linux/app_lifecycle.hpp"
#include "platform/linux/dialogs.hpp"
#include "platform/linux/quit_signals.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/url_opener.hpp"
#include "util/clock.hpp"

namespace zendaro::platform {
// A declaration is enough here because the manager is held only through a shared_ptr; code that
// creates or calls it needs the full type.
class GtkWindowManager;
}  // namespace zendaro::platform

namespace zendaro::desktop {

// The desktop program's side of the start-up: GTK, one WebKit web context for every window,
// the zendaro:// protocol and the WebKit message-handler transport of the bridge.
class DesktopHost final : public StartupHost {
 public:
  DesktopHost(const platform::EmbeddedFiles& files, std::vector<std::string> argv);
  ~DesktopHost() override;

  MainThreadExecutor& main_thread() override { return executor_; }
  Clock& clock() override { return clock_; }
  platform::SingleInstance& single_instance() override { return instance_; }
  platform::Dialogs& dialogs() override { return *dialogs_; }
  const platform::EmbeddedFiles& embedded_files() override { return files_; }
  void add_plugins(AppContext& app) override;
  void prepare_display() override;
  Status build(AppContext& app, Bridge& bridge, const StaticConfig& config) override;
  int run_loop(const std::function<void()>& ready) override;

 private:
  // Borrowed, so the caller must keep the files alive longer than the host. main declares them
  // first, and locals are destroyed in reverse order.
  const platform::EmbeddedFiles& files_;
  GlibExecutor executor_;
  SystemClock clock_;
  platform::LinuxSingleInstance instance_;
  GMainLoop* loop_;
  std::shared_ptr<platform::GtkDialogs> dialogs_ = std::make_shared<platform::GtkDialogs>();
  std::shared_ptr<platform::GioUrlOpener> urls_ = std::make_shared<platform::GioUrlOpener>();
  std::shared_ptr<platform::GtkLifecycle> lifecycle_;
  std::shared_ptr<platform::GtkWindowManager> windows_;
  WebKitWebContext* context_ = nullptr;
  bool display_ready_ = false;
  // Members are destroyed in reverse order, so this watch goes before the windows, the lifecycle
  // and the executor declared above it.
  std::unique_ptr<platform::QuitSignalWatch> quit_signals_;
};

}  // namespace zendaro::desktop
