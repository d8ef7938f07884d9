#include "commands/register_all.hpp"

#include "registry/registry.hpp"

namespace zendaro {

Status register_all_commands(Registry& /*registry*/) { return {}; }

}  // namespace zendaro
