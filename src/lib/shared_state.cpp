#include "lib/shared_state.hpp"

#include <memory>

#include "lib/app_context.hpp"
#include "services/widget_pointer.hpp"

namespace zendaro {

void register_shared_state(AppContext& app) {
  // Order: QuickActionsState, WidgetPointerState, ActivityMonitorState, ActivityMetricsState.
  // The tray and the activity monitor register theirs here, each in its own place.
  app.manage(std::make_shared<WidgetPointerState>());
}

}  // namespace zendaro
