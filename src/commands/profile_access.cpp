/*
 * Lends command code the app's own ProfileStore by address, or an internal error when the context
 * has no app.
 */
#include "commands/profile_access.hpp"

#include <string>

#include "lib/app_context.hpp"

namespace zendaro {

Result<db::ProfileStore*> profile_store_of(const CommandContext& context) {
  if (context.app == nullptr) return fail(Error::internal(std::string(db::kRootNotInitialized)));
  return &context.app->profiles();
}

}  // namespace zendaro
