/*
 * Resets the three candle offsets as a set on profiles that match one of the listed states.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m043_update_candle_tuning_defaults() {
  // Offsets of -204, 60 and 117 are replaced, but -204, 60 and 120 stay. One NULL resets all
  // three.
  return R"sql(
-- Profiles still on unset, zeroed or the first build's offsets move to the current defaults;
-- offsets someone tuned by hand stay.
UPDATE user_profile SET
    candle_global_combined_offset = -315,
    candle_global_wick_offset = 53,
    candle_global_flame_offset = 200
WHERE candle_global_combined_offset IS NULL
   OR candle_global_wick_offset IS NULL
   OR candle_global_flame_offset IS NULL
   OR (candle_global_combined_offset = 0 AND candle_global_wick_offset = 0 AND candle_global_flame_offset = 0)
   OR (candle_global_combined_offset = -204 AND candle_global_wick_offset = 60 AND candle_global_flame_offset = 117);
)sql";
}

}  // namespace zendaro::db::migrations
