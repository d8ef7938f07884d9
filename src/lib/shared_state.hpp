#pragma once

namespace zendaro {

class AppContext;

// The shared state objects, registered once at start-up in their fixed order, before any
// command can run. Each guards its own data.
void register_shared_state(AppContext& app);

}  // namespace zendaro
