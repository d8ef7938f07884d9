#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/client.hpp"

namespace zendaro {

// All SQL of `clients`. Every operation works on the connection the caller holds.
namespace client_repository {

// Strict on the first eleven columns (the optional ones may be NULL; an INTEGER default_rate
// reads as a number); synced reads as 0 and sync_version as 1 when NULL or not an integer.
Result<ClientRow> map_client_row(const db::Statement& row);

Result<std::optional<ClientRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
Result<bool> exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// By name without regard to case, then oldest first.
Result<std::vector<ClientRow>> list(db::SqliteConnection& connection, std::string_view owner);

Status insert(db::SqliteConnection& connection, const ClientRow& row);

struct ClientFields {
  std::string name;
  std::optional<std::string> contact_name;
  std::optional<std::string> email;
  std::optional<std::string> notes;
  std::optional<double> default_rate;
};
Status update_fields(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                     const ClientFields& fields, std::string_view now);
Status update_notes(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                    const std::optional<std::string>& notes, std::string_view now);
Status update_status(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                     std::string_view status, const std::optional<std::string>& archived_at, std::string_view now);

// ---- what a delete does, in its order ----------------------------------------------------
// The owner's projects of the client lose the link (with a new updated_at); how many did.
Result<std::int64_t> detach_projects(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                     std::string_view now);
// Pending or failed upserts of the client; syncing and synced events stay.
Status drop_unsent_upserts(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
Status delete_row(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

}  // namespace client_repository

}  // namespace zendaro
