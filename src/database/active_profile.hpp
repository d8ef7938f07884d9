#pragma once

#include "errors/error.hpp"

namespace zendaro::db {

// Makes the active local profile's database the shared connection that product commands
// get from DatabaseConnection::get. The last-but-one step of DatabaseConnection::init.
Status reopen_active_profile();

}  // namespace zendaro::db
