#include "database/active_profile.hpp"

namespace zendaro::db {

// Stand-in until the profile reopen lands: the root store is up, the active slot stays
// empty, so DatabaseConnection::get keeps answering "Active profile database not initialized".
Status reopen_active_profile() { return {}; }

}  // namespace zendaro::db
