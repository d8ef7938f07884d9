#pragma once

#include "errors/error.hpp"

namespace zendaro {

// Opens the local store: the root database, its migrations, the active profile's database
// and the repair of entries left open. The start-up calls nothing else of the store.
Status open_local_store();

}  // namespace zendaro
