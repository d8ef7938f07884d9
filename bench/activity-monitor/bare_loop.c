/* The floor for the activity monitor: one persistent Display*, one screen saver reading a
   second (the idle time, and the state the window probe goes by), then the window probe's root
   reads: _NET_ACTIVE_WINDOW and, when that names no window (no window manager, as under a bare
   Xvfb), _NET_CLIENT_LIST_STACKING, as the monitor must. Nothing else. Prints the process's CPU
   time between the start mark and the end mark. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

static double cpu_ms(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

static int quiet(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

/* Whether a window-list property of the root names a window. */
static int root_window(Display *display, Window root, Atom name) {
  Atom type; int format; unsigned long items, left; unsigned char *data = NULL;
  int named = 0;
  if (XGetWindowProperty(display, root, name, 0, 4096, False, XA_WINDOW, &type, &format, &items, &left, &data) ==
          Success && data) {
    named = items > 0 && type == XA_WINDOW;
    XFree(data);
  }
  return named;
}

static int env_seconds(const char *name, int fallback) {
  const char *value = getenv(name);
  return value && *value ? atoi(value) : fallback;
}

int main(void) {
  Display *display = XOpenDisplay(NULL);
  if (!display) { fprintf(stderr, "no display\n"); return 1; }
  XSetErrorHandler(quiet);
  XScreenSaverInfo *info = XScreenSaverAllocInfo();
  Window root = DefaultRootWindow(display);
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
  int from = env_seconds("ZENDARO_BENCH_FROM", 5), to = env_seconds("ZENDARO_BENCH_TO", 65);
  double start = 0, end = 0;
  unsigned long idle_sum = 0;
  for (int second = 1; second <= to; ++second) {
    struct timespec pause = {1, 0};
    nanosleep(&pause, NULL);
    if (XScreenSaverQueryInfo(display, root, info)) {
      idle_sum += info->idle;
      if (info->state != ScreenSaverOn && !root_window(display, root, active)) root_window(display, root, stacking);
    }
    if (second == from) start = cpu_ms();
    if (second == to) end = cpu_ms();
  }
  XFree(info);
  XCloseDisplay(display);
  printf("bare loop %.1f ms CPU over %d s\n", end - start, to - from);
  return idle_sum == (unsigned long)-1;
}
