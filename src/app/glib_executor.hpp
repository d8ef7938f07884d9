#pragma once

#include <glib.h>

#include <functional>

#include "events/event_bus.hpp"

namespace zendaro {

// Main-thread work through the default GLib main context, which both programs run.
class GlibExecutor final : public MainThreadExecutor {
 public:
  void post(std::function<void()> work) override {
    auto* job = new std::function<void()>(std::move(work));
    // Always queued, never run inline, so a post from the main thread keeps its order.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

}  // namespace zendaro
