#include "database/recovery.hpp"

namespace zendaro::db {

// Stand-in until the start-up repair lands: nothing is repaired.
Status recover_open_time_entries() { return {}; }

}  // namespace zendaro::db
