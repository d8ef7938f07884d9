#include "database/identity_validation.hpp"

namespace zendaro::db {

// Stand-in until the identity checks land: every root passes.
Status validate_identity_consistency(SqliteConnection&) { return {}; }

}  // namespace zendaro::db
