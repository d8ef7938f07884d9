#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/profile_access.hpp"
#include "errors/error.hpp"
#include "lib/app_context.hpp"
#include "registry/registry.hpp"
#include "services/local_identity.hpp"
#include "util/task_pool.hpp"
#include "util/time.hpp"

namespace zendaro {

// The frame of every command that touches the profile store: the app clock, the blocking pool,
// the owner, the active profile's connection held locked for the whole body, and the answer.

// The instant every row a command stamps takes: the app's clock, which the store's SQLite "now"
// (the change-capture triggers) also reads, so a test clock moves them all. Without an app
// there is no store to stamp.
inline time::Timestamp command_now(const CommandContext& context) {
  return context.app ? context.app->clock().now() : time::now();
}

// Runs a command's body on the blocking pool; a body that dies answers "{label} task failed: {}".
// Without an app context there is no pool and no store: the body runs here and answers the
// missing store. The body answers std::expected<T, std::string> (an Outcome, most often).
template <class F>
auto on_blocking_pool(const CommandContext& context, std::string_view label, F&& body) -> std::invoke_result_t<F> {
  if (!context.app) return body();
  auto ran = run_blocking(context.app->pools().blocking, label, std::forward<F>(body));
  if (!ran) return std::unexpected(std::move(ran.error()));
  return std::move(*ran);
}

// Takes the active profile's connection and holds its lock for the whole of `work`. A missing
// store or profile answers its display text; a poisoned lock its own text.
template <class F>
auto on_profile_connection(const CommandContext& context, F&& work)
    -> decltype(work(std::declval<db::SqliteConnection&>())) {
  auto store = profile_store_of(context);
  if (!store) return refuse(store.error().display());
  auto shared = (*store)->active();
  if (!shared) return refuse(shared.error().display());
  auto guard = (*shared)->lock();
  if (!guard) return refuse(guard.error().message());
  return work(**guard);
}

// The same, with the owner resolved first: a foreign id is refused (with the identity's display
// text) before the store's connection is touched.
template <class F>
auto on_owner_connection(const CommandContext& context, const std::optional<std::string>& user_id, F&& work)
    -> decltype(work(std::declval<db::SqliteConnection&>(), std::declval<const std::string&>())) {
  auto store = profile_store_of(context);
  if (!store) return refuse(store.error().display());
  auto owner = LocalIdentity::owner_id(**store, user_id);
  if (!owner) return refuse(owner.error().display());
  return on_profile_connection(context, [&](db::SqliteConnection& connection) { return work(connection, *owner); });
}

// The page's text for a record family's failure: a refusal as written, a storage failure the
// storage layer's own text ("UNIQUE constraint failed: ...", "Query returned no rows"), which the
// page matches; any other error its display text. Families answered with `answer(result)` alone
// (users, retention) show every error's display text ("Database error: ...").
inline std::string store_error_text(const Error& error) {
  return error.kind() == ErrorKind::Database ? error.message() : error.display();
}

// The frame for bodies that answer JSON themselves (time entries, the checkpoint), answered
// with the record families' rule.
template <class F>
Outcome for_entry_owner(const CommandContext& context, const std::optional<std::string>& user_id, F&& work) {
  return answer(on_owner_connection(context, user_id,
                                    [&](db::SqliteConnection& connection, const std::string& owner)
                                        -> Result<nlohmann::ordered_json> { return work(connection, owner); }),
                store_error_text);
}

}  // namespace zendaro
