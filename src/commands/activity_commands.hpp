#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The input activity monitor (start, stop, last input, microphone switch and probe boundary)
// and the input counters (start, stop, snapshot, reset).
Status register_activity_commands(Registry& registry);

}  // namespace zendaro
