#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

// All SQL of `app_icons` and `app_category_map`: one row per owner and app name in each.
namespace app_icon_repository {

// The stored key of the app; none without a row. A key of another storage class is a failure.
Result<std::optional<std::string>> find_key(db::SqliteConnection& connection, std::string_view owner,
                                            std::string_view app_name);
// Keeps a row that appeared meanwhile.
Status insert_key_if_missing(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                             std::string_view app_name, std::string_view icon_key, std::string_view stamp);
// Inserts the category, or updates the existing row's category with a new stamp, synced 0 and
// the next sync_version.
Status upsert_category(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                       std::string_view app_name, std::string_view category, std::string_view stamp);

}  // namespace app_icon_repository

}  // namespace zendaro
