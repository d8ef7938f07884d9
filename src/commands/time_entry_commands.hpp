#pragma once

#include "errors/error.hpp"
#include "registry/registry.hpp"

namespace zendaro {

// Starting, patching and reading tracked sessions.
Status register_time_entry_commands(Registry& registry);

}  // namespace zendaro
