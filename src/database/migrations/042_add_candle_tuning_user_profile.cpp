/*
 * Adds three integer offsets to user_profile.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m042_add_candle_tuning_user_profile() {
  // Existing profiles get these defaults at once; the next candle migration writes the same three
  // numbers, so change them together.
  return R"sql(
-- Offsets that place the widget's candle parts.
ALTER TABLE user_profile ADD COLUMN candle_global_combined_offset INTEGER NOT NULL DEFAULT -315;
ALTER TABLE user_profile ADD COLUMN candle_global_wick_offset INTEGER NOT NULL DEFAULT 53;
ALTER TABLE user_profile ADD COLUMN candle_global_flame_offset INTEGER NOT NULL DEFAULT 200;
)sql";
}

}  // namespace zendaro::db::migrations
