#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

// The tables an optional link may point into. The table name in the query comes from this list,
// never from the caller's text.
enum class OwnedTable { Projects, TimeEntries };

// The trimmed id when a row of the table has it and belongs to the owner; none for an absent,
// blank, unknown or foreign id (no error); a storage failure is the error.
Result<std::optional<std::string>> owned_reference(db::SqliteConnection& connection, OwnedTable table,
                                                   std::string_view owner, const std::optional<std::string>& id);

}  // namespace zendaro
