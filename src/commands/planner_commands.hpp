#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The day plan's eleven commands: tasks, plan blocks and their checklists.
Status register_planner_commands(Registry& registry);

}  // namespace zendaro
