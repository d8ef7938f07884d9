// The activity monitor at its 1 s cadence plus one window probe a second, on the real X11
// sampler and its one connection, with a GLib loop as the desktop program has. Prints the
// process's CPU time between the start mark and the end mark.
#include <glib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "events/event_bus.hpp"
#include "platform/linux/input_sampler.hpp"
#include "services/activity_monitor.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

#include <X11/Xlib.h>

namespace {
double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

int env_seconds(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

struct Run {
  zendaro::platform::X11InputSampler* sampler;
  zendaro::ManualExecutor* main;
  GMainLoop* loop;
  int second = 0;
  int from, to;
  double start_cpu = 0, end_cpu = 0;
  int windows = 0;
};
}  // namespace

int main() {
  XInitThreads();
  // No GTK here to ignore a window that went away between two reads.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  zendaro::log::set_sink([](zendaro::log::Stream, std::string_view) {});
  zendaro::SystemClock clock;
  zendaro::ManualExecutor main;
  zendaro::EventBus events(main);
  auto sampler = std::make_shared<zendaro::platform::X11InputSampler>();
  zendaro::ActivityMonitorState monitor(events, clock, sampler);
  if (auto started = monitor.start(); !started) {
    std::fprintf(stderr, "activity monitor: %s\n", started.error().c_str());
    return 1;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Run run{sampler.get(), &main, loop, 0, env_seconds("ZENDARO_BENCH_FROM", 5), env_seconds("ZENDARO_BENCH_TO", 65)};
  g_timeout_add(1000, [](gpointer data) -> gboolean {
    auto* r = static_cast<Run*>(data);
    if (r->sampler->active_app_window()) ++r->windows;
    r->main->drain();
    ++r->second;
    if (r->second == r->from) r->start_cpu = cpu_ms();
    if (r->second == r->to) {
      r->end_cpu = cpu_ms();
      g_main_loop_quit(r->loop);
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }, &run);
  g_main_loop_run(loop);
  monitor.shut_down();
  sampler->close();
  g_main_loop_unref(loop);
  std::printf("monitor %.1f ms CPU over %d s\n", run.end_cpu - run.start_cpu, run.to - run.from);
  return 0;
}
