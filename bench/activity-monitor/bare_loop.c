/* The floor for the activity monitor: one persistent Display*, one screen saver reading and
   one _NET_ACTIVE_WINDOW read with the screen saver state a second, nothing else. Prints the
   process's CPU time between the start mark and the end mark. */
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
  int from = env_seconds("ZENDARO_BENCH_FROM", 5), to = env_seconds("ZENDARO_BENCH_TO", 65);
  double start = 0, end = 0;
  unsigned long idle_sum = 0;
  for (int second = 1; second <= to; ++second) {
    struct timespec pause = {1, 0};
    nanosleep(&pause, NULL);
    if (XScreenSaverQueryInfo(display, root, info)) idle_sum += info->idle;
    if (XScreenSaverQueryInfo(display, root, info) && info->state != ScreenSaverOn) {
      Atom type; int format; unsigned long items, left; unsigned char *data = NULL;
      if (XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) ==
              Success && data) {
        XFree(data);
      }
    }
    if (second == from) start = cpu_ms();
    if (second == to) end = cpu_ms();
  }
  XFree(info);
  XCloseDisplay(display);
  printf("bare loop %.1f ms CPU over %d s\n", end - start, to - from);
  return idle_sum == (unsigned long)-1;
}
