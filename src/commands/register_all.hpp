#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// Registers every command family that exists in this build. Each family adds its own
// register_* call here.
Status register_all_commands(Registry& registry);

}  // namespace zendaro
