#include "lib/shared_state.hpp"

#include <memory>

#include "lib/app_context.hpp"
#include "platform/input_sampler.hpp"
#include "platform/notifier.hpp"
#include "services/activity_metrics.hpp"
#include "services/activity_monitor.hpp"
#include "services/notification_service.hpp"
#include "services/quick_actions.hpp"
#include "services/widget_pointer.hpp"

namespace zendaro {

void register_shared_state(AppContext& app, Clock& activity_clock) {
  // Order: QuickActionsState, WidgetPointerState, ActivityMonitorState, ActivityMetricsState.
  app.manage(std::make_shared<QuickActionsState>(app.clock().steady_now()));
  app.manage(std::make_shared<WidgetPointerState>());
  app.manage(std::make_shared<ActivityMonitorState>(app.events(), activity_clock, app.state<platform::InputSampler>()));
  app.manage(std::make_shared<ActivityMetricsState>(activity_clock));
  // The records of the notifications shown; nothing of them outlives the process.
  app.manage(std::make_shared<ActiveNotifications>());
}

void shut_down_shared_state(AppContext& app) {
  // The sampler thread reads through the sampler's connection: it ends before that closes.
  if (auto monitor = app.state<ActivityMonitorState>()) monitor->shut_down();
  if (auto sampler = app.state<platform::InputSampler>()) sampler->close();
  if (auto notifier = app.state<platform::Notifier>()) notifier->shut_down();
}

}  // namespace zendaro
