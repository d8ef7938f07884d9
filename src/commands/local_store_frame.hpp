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
  if (!store) return refuse(store.error().display());
  auto owner = LocalIdentity::owner_id(**store, user_id);
  if (!owner) return refuse(owner.error().display());
  auto shared = (*store)->active();
  if (!shared) return refuse(shared.error().display());
  auto guard = (*shared)->lock();
  if (!guard) return refuse(guard.error().message());
  return work(**guard, *owner);
}

// The page's text for a local-store failure: a refusal as written, a storage failure the storage
// layer's own text ("UNIQUE constraint failed: ...", "Query returned no rows"), which the page
// matches; any other error its display text.
inline std::string store_error_text(const Error& error) {
  return error.kind() == ErrorKind::Database ? error.message() : error.display();
}

template <class T>
Outcome reply(const Result<T>& answer) {
  if (!answer) return std::unexpected(store_error_text(answer.error()));
  if constexpr (std::is_void_v<T>) {
    return nlohmann::ordered_json(nullptr);
  } else {
    return nlohmann::ordered_json(*answer);
  }
}

// The same frame for bodies that answer JSON themselves (the time-entry and checkpoint commands).
template <class F>
Outcome for_entry_owner(const CommandContext& context, const std::optional<std::string>& user_id, F&& work) {
  return reply(on_owner_connection(context, user_id,
                                   [&](db::SqliteConnection& connection, const std::string& owner)
                                       -> Result<nlohmann::ordered_json> { return work(connection, owner); }));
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
