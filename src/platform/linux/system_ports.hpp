#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/app_lifecycle.hpp"
#include "platform/dialogs.hpp"
#include "platform/url_opener.hpp"

namespace zendaro::linux_shell {

// The system's default handler for http, https and mailto addresses.
class GioUrlOpener final : public UrlOpener {
 public:
  Status open(const std::string& url) override;
};

// GtkMessageDialog, run modally. Without a display it shows nothing.
class GtkDialogs final : public Dialogs {
 public:
  void message(DialogStyle style, const std::string& title, const std::string& text) override;
};

// Quits the GLib main loop with a status; restarts by executing the same program again.
class GtkLifecycle final : public AppLifecycle {
 public:
  GtkLifecycle(GMainLoop* loop, std::vector<std::string> argv) : loop_(loop), argv_(std::move(argv)) {}
  void quit(int status) override;
  Status restart() override;
  int status() const { return status_; }

 private:
  GMainLoop* loop_;
  std::vector<std::string> argv_;
  int status_ = 0;
  bool quitting_ = false;
};

}  // namespace zendaro::linux_shell
