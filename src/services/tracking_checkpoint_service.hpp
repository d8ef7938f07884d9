#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "services/checkpoint_rules.hpp"
#include "util/time.hpp"

namespace zendaro {

inline constexpr std::string_view kStaleCheckpointLine =
    "[TRACKING_CHECKPOINT] Ignoring stale active checkpoint for finalized entry {}";

namespace tracking_checkpoint {

// Stores one checkpoint of the owner's entry: its seconds, its end when final, the deltas rolled
// into its project's totals and revenue, the roll-up columns and the input counters, all in one
// immediate transaction committed before it answers. A kill at any moment loses only what came
// after the last committed checkpoint, and nothing is counted twice.
// A part (or a lone duration) beyond what the entry spans is refused before anything is written:
// the answer then names it.
Result<std::optional<SecondsRefusal>> checkpoint(db::SqliteConnection& connection, std::string_view owner,
                                                 const CheckpointRequest& request, time::Timestamp now);

// The entry's counters row as compact JSON text with its keys sorted, or none without one.
Result<std::optional<std::string>> activity_entry_text(db::SqliteConnection& connection, std::string_view owner,
                                                       std::string_view time_entry_id);

}  // namespace tracking_checkpoint

}  // namespace zendaro
