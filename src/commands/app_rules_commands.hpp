#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The auto-start rules: list, update-or-insert, delete and the rule's project.
Status register_app_rules_commands(Registry& registry);

}  // namespace zendaro
