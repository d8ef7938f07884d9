#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/profile_access.hpp"
#include "errors/error.hpp"
#include "lib/app_context.hpp"
#include "registry/registry.hpp"
#include "services/local_identity.hpp"
#include "services/store_answer.hpp"
#include "util/task_pool.hpp"

namespace zendaro {

// The frame of a local-store command, in its order: resolve the owner (a foreign id is refused
// before the store is touched), take the active profile's connection, and hold its lock for the
// whole of `work`. Identity and connection failures answer their display text; a poisoned lock
// answers its own text.
template <class F>
auto on_owner_connection(const CommandContext& context, const std::optional<std::string>& user_id, F&& work)
    -> decltype(work(std::declval<db::SqliteConnection&>(), std::declval<const std::string&>())) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  auto owner = LocalIdentity::owner_id(**store, user_id);
  if (!owner) return std::unexpected(owner.error().display());
  auto shared = (*store)->active();
  if (!shared) return std::unexpected(shared.error().display());
  auto guard = (*shared)->lock();
  if (!guard) return std::unexpected(guard.error().message());
  return work(**guard, *owner);
}

// The same frame for bodies that answer the program error (the time-entry and checkpoint
// commands): a storage failure answers the storage layer's own text ("UNIQUE constraint failed:
// ...", "Query returned no rows"), which the page matches; any other error its display text.
template <class F>
Outcome for_entry_owner(const CommandContext& context, const std::optional<std::string>& user_id, F&& work) {
  return on_owner_connection(context, user_id,
                             [&](db::SqliteConnection& connection, const std::string& owner) -> Outcome {
                               Result<nlohmann::ordered_json> value = work(connection, owner);
                               if (value) return std::move(*value);
                               const Error& error = value.error();
                               return std::unexpected(error.kind() == ErrorKind::Database ? error.message()
                                                                                          : error.display());
                             });
}

template <class T>
Outcome reply(const StoreAnswer<T>& answer) {
  if (!answer) return std::unexpected(answer.error());
  if constexpr (std::is_void_v<T>) {
    return nlohmann::ordered_json(nullptr);
  } else {
    return nlohmann::ordered_json(*answer);
  }
}

// Runs an asynchronous command's body on the blocking pool; a body that dies answers
// "{label} task failed: {}". Without an app context there is no pool and no store: the body
// runs here and answers the missing store.
template <class F>
Outcome on_blocking_pool(const CommandContext& context, std::string_view label, F&& body) {
  if (!context.app) return body();
  auto ran = run_blocking(context.app->pools().blocking, label, std::forward<F>(body));
  if (!ran) return std::unexpected(ran.error());
  return std::move(*ran);
}

}  // namespace zendaro
