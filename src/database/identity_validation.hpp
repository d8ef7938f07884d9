#pragma once

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Checks the root database's identities after its last migration (Validation errors).
Status validate_identity_consistency(SqliteConnection& root);

}  // namespace zendaro::db
