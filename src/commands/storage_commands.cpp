#include "commands/storage_commands.hpp"

#include "database/profile_paths.hpp"
#include "registry/registry.hpp"
#include "services/profile_storage.hpp"

namespace zendaro {

namespace {

Outcome get_profile_storage_dir(const std::optional<std::string>& kind) {
  auto dir = ProfileStorage::profile_dir(kind);
  if (!dir) return std::unexpected(dir.error().display());
  return nlohmann::ordered_json(db::path_text(*dir));
}

}  // namespace

Status register_storage_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_profile_storage_dir",
       [](ArgReader& args) -> CommandBody {
         auto kind = args.opt_text("kind");
         return [kind](CommandContext&) { return get_profile_storage_dir(kind); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
