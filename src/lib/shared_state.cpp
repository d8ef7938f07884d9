#include "lib/shared_state.hpp"

#include <memory>

#include "lib/app_context.hpp"
#include "services/quick_actions.hpp"
#include "services/widget_pointer.hpp"

namespace zendaro {

void register_shared_state(AppContext& app) {
  // Order: QuickActionsState, WidgetPointerState, ActivityMonitorState, ActivityMetricsState.
  // The activity monitor registers its two here, in their places.
  app.manage(std::make_shared<QuickActionsState>(app.clock().steady_now()));
  app.manage(std::make_shared<WidgetPointerState>());
}

}  // namespace zendaro
