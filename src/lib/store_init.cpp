#include "lib/store_init.hpp"

namespace zendaro {

// Stands in until the store module lands: nothing to open yet.
Status open_local_store() { return {}; }

}  // namespace zendaro
