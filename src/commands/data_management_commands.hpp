#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// export_table_local, write_export_file, cleanup_retention_local: synchronous, on the main loop.
Status register_data_management_commands(Registry& registry);

}  // namespace zendaro
