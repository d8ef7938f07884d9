/* The floor for bench/notifications.sh: N bare libnotify posts, each timed; one line per post
 * with its microseconds. */
#include <libnotify/notify.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 200;
  if (!notify_init("Zendaro")) return 1;
  for (int i = 0; i < count; ++i) {
    long long start = now_us();
    NotifyNotification* n = notify_notification_new("Upload", "50% complete • Uploading", NULL);
    GError* error = NULL;
    gboolean shown = notify_notification_show(n, &error);
    g_object_unref(n);
    if (!shown) {
      fprintf(stderr, "post failed: %s\n", error ? error->message : "?");
      return 1;
    }
    printf("%lld\n", now_us() - start);
  }
  notify_uninit();
  return 0;
}
