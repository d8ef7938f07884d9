#include "lib/store_init.hpp"

#include "database/connection.hpp"

namespace zendaro {

Status open_local_store() { return db::DatabaseConnection::init(); }

}  // namespace zendaro
