#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// App usage segments (insert, range, summary, project affinity), app icon keys and their folder,
// and app categories.
Status register_app_entries_commands(Registry& registry);

}  // namespace zendaro
