/*
 * Declares the function that adds the storage command to a registry.
 */
#pragma once

#include "errors/error.hpp"

namespace zendaro {

// A forward declaration is enough for a reference parameter.
class Registry;

// get_profile_storage_dir.
Status register_storage_commands(Registry& registry);

}  // namespace zendaro
