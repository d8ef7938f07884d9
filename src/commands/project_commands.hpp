#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The project store: create, read, update, status changes, totals, delete and the tray list.
Status register_project_commands(Registry& registry);

}  // namespace zendaro
