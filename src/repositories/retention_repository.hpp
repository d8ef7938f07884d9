#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

// The SQL of the retention clean-up, on a connection the caller holds inside its transaction.
namespace retention_repository {

// Deletes the owner's closed entries (the running one and those with no is_active stay) that
// ended, or without an end started, before the cutoff; answers how many went. Their activity and
// app rows go by cascade, and the delete triggers queue the tombstones for the cloud.
Result<std::int64_t> delete_closed_entries_before(db::SqliteConnection& connection, std::string_view owner_id,
                                                  std::string_view cutoff_iso);
Result<std::set<std::string>> project_ids(db::SqliteConnection& connection, std::string_view owner_id);
Result<std::int64_t> project_count(db::SqliteConnection& connection, std::string_view owner_id);

}  // namespace retention_repository

}  // namespace zendaro
