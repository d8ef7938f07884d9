/*
 * Turns SIGTERM and SIGINT into calls of one callback, through two GLib signal sources that share
 * it and stay in place for repeated signals.
 */
#include "platform/linux/tray/quit_signals.hpp"

#include <glib-unix.h>

#include <csignal>
#include <memory>

#include "util/log.hpp"

namespace zendaro::platform {

namespace {

struct Watch {
  int signal_number;
  std::shared_ptr<std::function<void()>> on_quit;
};

gboolean on_signal(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  log::info("[quick-actions] {} received; quitting", watch->signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
  if (*watch->on_quit) (*watch->on_quit)();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_quit_signals(std::function<void()> on_quit) {
  // Each source owns a Watch and frees it on removal; the callback goes with the last of them.
  auto shared = std::make_shared<std::function<void()>>(std::move(on_quit));
  for (int signal_number : {SIGTERM, SIGINT}) {
    g_unix_signal_add_full(G_PRIORITY_HIGH, signal_number, &on_signal, new Watch{signal_number, shared},
                           [](gpointer data) { delete static_cast<Watch*>(data); });
  }
}

}  // namespace zendaro::platform
