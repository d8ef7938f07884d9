// bench/notifications.sh's app side: N show_notification calls through the registry on the
// libnotify notifier, each timed from dispatch to answer; one line per call with its microseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "commands/notification_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/linux/notifier.hpp"
#include "services/notification_service.hpp"
#include "util/log.hpp"

using namespace zendaro;

// Sets up an app context with a libnotify notifier and the notification commands, then sends the
// same progress notification repeatedly and prints the time each call takes. The calls are
// strictly sequential: each one is answered before the next is dispatched. The first failure ends
// the program with status 1.
int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  // The empty sink discards log output, leaving the timing lines undisturbed.
  log::set_sink([](log::Stream, std::string_view) {});
  ManualExecutor main_thread;
  SystemClock clock;
  AppContext app(main_thread, clock, 4, 4);
  auto notifier = std::make_shared<platform::LibnotifyNotifier>("Zendaro");
  app.manage<platform::Notifier>(notifier);
  app.manage(std::make_shared<ActiveNotifications>());
  if (!register_notification_commands(app.registry())) return 1;
  const nlohmann::json args = {{"config",
                                {{"id", "bench"},
                                 {"title", "Upload"},
                                 {"message", "Uploading"},
                                 {"notificationType", "progress"},
                                 {"sound", false},
                                 {"persistent", false},
                                 {"actions", nlohmann::json::array()},
                                 {"progress", 0.5}}}};
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch("show_notification", args, CommandContext{"main", &app},
                            [&answer](Outcome outcome) { answer.set_value(std::move(outcome)); });
    const Outcome outcome = future.get();
    const auto spent = std::chrono::steady_clock::now() - start;
    // Draining comes after the time is taken, so tasks run here do not count towards the figure.
    main_thread.drain();
    // A call can fail in two ways: an error outcome, or a reply whose success field is false.
    if (!outcome || !outcome->at("success").get<bool>()) {
      std::fprintf(stderr, "post failed: %s\n", outcome ? outcome->dump().c_str() : outcome.error().c_str());
      return 1;
    }
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(spent).count()));
  }
  notifier->shut_down();
  return 0;
}
