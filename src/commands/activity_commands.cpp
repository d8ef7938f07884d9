/*
 * Connects the input monitor and the input counters to named commands. A body fetches its service
 * from the app context when it runs, answers a fixed error text if there is none, and otherwise
 * makes a single call on it and turns the result into JSON or a null answer. Monitor and counters
 * are separate states with their own start and stop, so a caller has to address each one. Where a
 * command takes an argument, a parser reads it first and returns a body that carries the value.
 */
#include "commands/activity_commands.hpp"

#include "lib/app_context.hpp"
#include "registry/registry.hpp"
#include "services/activity_metrics.hpp"
#include "services/activity_monitor.hpp"

namespace zendaro {

namespace {

constexpr const char* kNoMonitorText = "Activity monitor state is not available";
constexpr const char* kNoMetricsText = "Activity metrics state is not available";

// Null stands for both a context without an app and an app without this state, so callers need one
// test. The shared_ptr keeps the state alive while the body uses it.
std::shared_ptr<ActivityMonitorState> monitor_of(CommandContext& context) {
  return context.app ? context.app->state<ActivityMonitorState>() : nullptr;
}

std::shared_ptr<ActivityMetricsState> metrics_of(CommandContext& context) {
  return context.app ? context.app->state<ActivityMetricsState>() : nullptr;
}

Outcome no_state(const char* text) { return std::unexpected(std::string(text)); }

// Shared by the switch and the status query, so both answer with the same two keys in the same
// order.
nlohmann::ordered_json mic_json(const MicActivityStatus& status) {
  return nlohmann::ordered_json{{"enabled", status.enabled}, {"supported", status.supported}};
}

Outcome start_activity_monitoring(CommandContext& context) {
  auto monitor = monitor_of(context);
  if (!monitor) return no_state(kNoMonitorText);
  // Starting can fail, unlike stopping: the monitor's own error text is passed on, and null is
  // answered only after success.
  if (auto started = monitor->start(); !started) return std::unexpected(started.error());
  return answer_null();
}

Outcome stop_activity_monitoring(CommandContext& context) {
  auto monitor = monitor_of(context);
  if (!monitor) return no_state(kNoMonitorText);
  monitor->stop();
  return answer_null();
}

Outcome get_last_activity_time(CommandContext& context) {
  auto monitor = monitor_of(context);
  if (!monitor) return no_state(kNoMonitorText);
  return nlohmann::ordered_json(monitor->last_activity_time());
}

Outcome set_mic_activity_enabled(CommandContext& context, bool enabled) {
  auto monitor = monitor_of(context);
  if (!monitor) return no_state(kNoMonitorText);
  // Answers with the status the monitor returns, not with the requested flag, so the caller also
  // learns whether the microphone is supported.
  return mic_json(monitor->set_mic_enabled(enabled));
}

Outcome get_mic_activity_status(CommandContext& context) {
  auto monitor = monitor_of(context);
  if (!monitor) return no_state(kNoMonitorText);
  return mic_json(monitor->mic_status());
}

Outcome set_mic_probe_boundary(CommandContext& context, std::uint64_t boundary_seconds) {
  auto monitor = monitor_of(context);
  if (!monitor) return no_state(kNoMonitorText);
  monitor->set_mic_probe_boundary(boundary_seconds);
  return answer_null();
}

Outcome start_metrics_tracking(CommandContext& context) {
  auto metrics = metrics_of(context);
  if (!metrics) return no_state(kNoMetricsText);
  metrics->start();
  return answer_null();
}

Outcome stop_metrics_tracking(CommandContext& context) {
  auto metrics = metrics_of(context);
  if (!metrics) return no_state(kNoMetricsText);
  metrics->stop();
  return answer_null();
}

Outcome get_activity_metrics(CommandContext& context) {
  auto metrics = metrics_of(context);
  if (!metrics) return no_state(kNoMetricsText);
  // The object is built from the snapshot record itself, so no key names are listed here, unlike
  // in mic_json.
  return record_fields::to_object(metrics->snapshot());
}

Outcome reset_activity_metrics(CommandContext& context) {
  auto metrics = metrics_of(context);
  if (!metrics) return no_state(kNoMetricsText);
  metrics->reset();
  return answer_null();
}

}  // namespace

Status register_activity_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"start_activity_monitoring", no_args(start_activity_monitoring)},
      {"stop_activity_monitoring", no_args(stop_activity_monitoring)},
      {"get_last_activity_time", no_args(get_last_activity_time)},
      {"set_mic_activity_enabled",
       [](ArgReader& args) -> CommandBody {
         auto enabled = args.boolean("enabled");
         // Captured by value, because the local is gone once the parser has returned and the body
         // runs later.
         return [enabled](CommandContext& context) { return set_mic_activity_enabled(context, enabled); };
       }},
      {"get_mic_activity_status", no_args(get_mic_activity_status)},
      {"set_mic_probe_boundary",
       [](ArgReader& args) -> CommandBody {
         auto seconds = args.uint64("boundarySeconds");
         return [seconds](CommandContext& context) { return set_mic_probe_boundary(context, seconds); };
       }},
      {"start_metrics_tracking", no_args(start_metrics_tracking)},
      {"stop_metrics_tracking", no_args(stop_metrics_tracking)},
      {"get_activity_metrics", no_args(get_activity_metrics)},
      {"reset_activity_metrics", no_args(reset_activity_metrics)},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
