#pragma once

#include "database/profile_store.hpp"
#include "errors/error.hpp"

namespace zendaro {

// Opens the local store into the app's ProfileStore: the root database, its migrations, the
// active profile's database and the repair of entries left open. The start-up calls nothing
// else of the store. A store whose root is already set refuses ("Database already initialized").
Status open_local_store(db::ProfileStore& store);

}  // namespace zendaro
