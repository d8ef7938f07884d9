/*
 * Builds three delete triggers again under the names used in migrations 052 and 056.
 */
#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
std::string build() {
  using namespace captured;
  std::string text =
      "\n-- The cloud may hold these rows under another id; deletes name them by natural key too.\n";
  // The descriptors are passed whole, without the without_natural_key wrapper of the earlier
  // migrations; that is what adds the key.
  text += delete_trigger("sync_delete_activity_entries", kActivityEntry);
  text += delete_trigger("sync_delete_app_icons", kAppIcon);
  text += delete_trigger("sync_delete_app_category_map", kAppCategory);
  return text;
}
}  // namespace

std::string_view m060_tombstone_natural_keys() {
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
