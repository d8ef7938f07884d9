#pragma once

#include "errors/error.hpp"

namespace zendaro::db {

// Closes time entries that the previous run left open. The last step of
// DatabaseConnection::init.
Status recover_open_time_entries();

}  // namespace zendaro::db
