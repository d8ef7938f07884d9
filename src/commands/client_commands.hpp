#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The client store and a project's client link.
Status register_client_commands(Registry& registry);

}  // namespace zendaro
