#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "app/glib_executor.hpp"
#include "lib/startup.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/system_ports.hpp"
#include "platform/linux/tray/quit_signals.hpp"
#include "util/clock.hpp"

namespace zendaro::linux_shell {

class GtkWindowManager;

// The desktop program's side of the start-up: GTK, one WebKit web context for every window,
// the zendaro:// protocol and the WebKit message-handler transport of the bridge.
class GtkHost final : public StartupHost {
 public:
  GtkHost(const EmbeddedFiles& files, std::vector<std::string> argv);
  ~GtkHost() override;

  MainThreadExecutor& main_thread() override { return executor_; }
  Clock& clock() override { return clock_; }
  SingleInstance& single_instance() override { return instance_; }
  Dialogs& dialogs() override { return *dialogs_; }
  const EmbeddedFiles& embedded_files() override { return files_; }
  void add_plugins(AppContext& app) override;
  Status build(AppContext& app, Bridge& bridge, const StaticConfig& config) override;
  int run_loop(const std::function<void()>& ready) override;

 private:
  const EmbeddedFiles& files_;
  GlibExecutor executor_;
  SystemClock clock_;
  LinuxSingleInstance instance_;
  GMainLoop* loop_;
  std::shared_ptr<GtkDialogs> dialogs_ = std::make_shared<GtkDialogs>();
  std::shared_ptr<GioUrlOpener> urls_ = std::make_shared<GioUrlOpener>();
  std::shared_ptr<GtkLifecycle> lifecycle_;
  std::shared_ptr<GtkWindowManager> windows_;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<platform::QuitSignalWatch> quit_signals_;
};

}  // namespace zendaro::linux_shell
