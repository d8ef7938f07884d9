#pragma once

#include <optional>
#include <string>
#include <utility>

#include "commands/profile_access.hpp"
#include "registry/registry.hpp"
#include "services/local_identity.hpp"

namespace zendaro {

// The frame of the time-entry and checkpoint commands: resolve the owner (a requested id can only
// confirm the active one), then hold the profile connection for the whole work. Identity and
// connection failures answer with their display text; a storage failure of the work answers with
// the storage layer's own text ("UNIQUE constraint failed: ...", "Query returned no rows"),
// which the page matches.
template <class F>
Outcome for_entry_owner(const CommandContext& context, std::optional<std::string> requested, F&& work) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  auto owner = LocalIdentity::owner_id(**store, std::move(requested));
  if (!owner) return std::unexpected(owner.error().display());
  std::optional<std::string> storage_text;
  Result<nlohmann::ordered_json> done =
      with_profile_connection(**store, [&](db::SqliteConnection& connection) -> Result<nlohmann::ordered_json> {
        Result<nlohmann::ordered_json> value = work(connection, *owner);
        if (!value && value.error().kind() == ErrorKind::Database) storage_text = value.error().message();
        return value;
      });
  if (!done) return std::unexpected(storage_text ? *storage_text : done.error().display());
  return std::move(*done);
}

}  // namespace zendaro
