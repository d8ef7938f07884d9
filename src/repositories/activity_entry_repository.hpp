#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/activity_entry.hpp"

namespace zendaro {

// The only SQL of activity_entries, the input counters of one time entry each.
namespace activity_entry_repository {

// The zeroed counters row a new entry starts with.
Status insert_for_entry(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                        std::string_view time_entry_id, std::int64_t created_ms, std::string_view now);

using CounterDelta = ActivityCounterDelta;
// Adds the stretch to the entry's row (saturating), averages its intensity in and keeps the peak;
// makes the row when the entry has none. `new_id` names a row made here.
Status add_counters(db::SqliteConnection& connection, std::string_view time_entry_id, std::string_view owner,
                    std::string_view new_id, const CounterDelta& delta, std::int64_t now_ms, std::string_view now);

// The twelve counter columns by name, or none when the owner's entry has no counters row.
Result<std::optional<nlohmann::json>> find_for_entry(db::SqliteConnection& connection, std::string_view time_entry_id,
                                                     std::string_view owner);

}  // namespace activity_entry_repository

}  // namespace zendaro
