/*
 * Answers where the profile's storage directory lies for an optional kind. The body takes the
 * ProfileStore from the context, asks ProfileStorage for the directory and returns the path as
 * JSON text; a failure of either step becomes its display text.
 */
#include "commands/storage_commands.hpp"

#include "commands/profile_access.hpp"
#include "database/profile_paths.hpp"
#include "registry/registry.hpp"
#include "services/profile_storage.hpp"

namespace zendaro {

namespace {

Outcome get_profile_storage_dir(CommandContext& context, const std::optional<std::string>& kind) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  // An absent kind is handed on as it is, so profile_dir settles what that case means.
  auto dir = ProfileStorage::profile_dir(**store, kind);
  if (!dir) return std::unexpected(dir.error().display());
  return nlohmann::ordered_json(db::path_text(*dir));
}

}  // namespace

Status register_storage_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_profile_storage_dir",
       [](ArgReader& args) -> CommandBody {
         auto kind = args.opt_text("kind");
         return [kind](CommandContext& context) { return get_profile_storage_dir(context, kind); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
