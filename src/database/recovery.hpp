#pragma once

#include "database/profile_store.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Closes time entries that the previous run left open in the active profile's database. The
// last step of opening the store.
Status recover_open_time_entries(ProfileStore& store);

}  // namespace zendaro::db
