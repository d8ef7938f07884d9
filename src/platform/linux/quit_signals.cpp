/*
 * Turns SIGTERM and SIGINT into calls of one quit callback. GLib makes them from the main loop,
 * not inside a signal handler, so the callback may lock, allocate and log.
 */
#include "platform/linux/quit_signals.hpp"

#include <glib-unix.h>

#include <csignal>

#include "util/log.hpp"

namespace zendaro::platform {

struct QuitSignalWatch::Source {
  Source(int number, const std::function<void()>& callback) : signal_number(number), on_quit(callback) {
    id = g_unix_signal_add(signal_number, &Source::fire, this);
  }
  ~Source() {
    if (id) g_source_remove(id);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  static gboolean fire(gpointer data) {
    auto* source = static_cast<Source*>(data);
    log::info("[quick-actions] {} received; quitting", source->signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
    if (source->on_quit) source->on_quit();
    // Keeps the source installed, so a repeated signal calls on_quit again and id stays valid for
    // the destructor.
    return G_SOURCE_CONTINUE;
  }

  int signal_number;
  // Refers to the watch's own on_quit_, which must outlive both sources.
  const std::function<void()>& on_quit;
  guint id = 0;
};

QuitSignalWatch::QuitSignalWatch(std::function<void()> on_quit)
    : on_quit_(std::move(on_quit)),
      term_(std::make_unique<Source>(SIGTERM, on_quit_)),
      interrupt_(std::make_unique<Source>(SIGINT, on_quit_)) {}

QuitSignalWatch::~QuitSignalWatch() = default;

}  // namespace zendaro::platform
