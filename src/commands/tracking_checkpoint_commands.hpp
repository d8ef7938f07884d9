#pragma once

#include "errors/error.hpp"
#include "registry/registry.hpp"

namespace zendaro {

// Saving a running session's progress, its final stop, and the read of its input counters.
Status register_tracking_checkpoint_commands(Registry& registry);

}  // namespace zendaro
