#pragma once

#include <string_view>

#include "database/profile_store.hpp"
#include "errors/error.hpp"
#include "registry/registry.hpp"

namespace zendaro {

// A command that touches data takes the app's ProfileStore from its context, resolves what it
// needs of the identity, takes the profile connection for its whole body and hands it to one
// service use case. Without an app context there is no store: the command fails as it would
// before the store opened.
Result<db::ProfileStore*> profile_store_of(const CommandContext& context);

// Runs a command body with the app's store, or answers the missing store's display text.
template <class F>
Outcome on_profile_store(const CommandContext& context, F&& body) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  return body(**store);
}

}  // namespace zendaro
