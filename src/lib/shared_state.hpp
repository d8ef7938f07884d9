#pragma once

namespace zendaro {

class AppContext;
class Clock;

// The shared state objects, registered once at start-up in their fixed order, before any
// command can run. Each guards its own data. The activity monitor reads activity_clock, which
// is the app's clock except where a test host keeps a manual one for the rest.
void register_shared_state(AppContext& app, Clock& activity_clock);

// At quit, before the platform ports and the app context go: stops the threads the shared
// state owns and gives back the input sampler's system connection. Safe to call twice.
void shut_down_shared_state(AppContext& app);

}  // namespace zendaro
