#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The sync store: the cloud pull's batch apply.
Status register_sync_commands(Registry& registry);

}  // namespace zendaro
