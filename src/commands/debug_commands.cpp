/*
 * Registers four debug commands whose bodies return one fixed error. Argument reading and the
 * answer are separate steps, so the handlers take typed parameters they never use.
 */
#include "commands/debug_commands.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "registry/registry.hpp"

namespace zendaro {

namespace {

// The constant is a string_view while an Outcome's error is a std::string, hence the explicit
// copy. As std::unexpected it reaches the caller as a failure, not as a value.
Outcome disabled() { return std::unexpected(std::string(kDebugCommandsDisabledText)); }

Outcome list_tables(CommandContext&) { return disabled(); }

Outcome get_table_rows(CommandContext&, const std::string& /*table*/, std::optional<std::int64_t> /*limit*/) {
  return disabled();
}

Outcome seed_mock_data_local(CommandContext&, std::optional<std::int64_t> /*days*/) { return disabled(); }

Outcome clear_mock_data_local(CommandContext&) { return disabled(); }

}  // namespace

Status register_debug_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"list_tables", no_args(list_tables)},
      {"get_table_rows",
       [](ArgReader& args) -> CommandBody {
         auto table = args.text("table");
         // An absent limit stays nullopt; no default is filled in.
         auto limit = args.opt_int64("limit");
         return [table, limit](CommandContext& context) { return get_table_rows(context, table, limit); };
       }},
      {"seed_mock_data_local",
       [](ArgReader& args) -> CommandBody {
         auto days = args.opt_int64("days");
         return [days](CommandContext& context) { return seed_mock_data_local(context, days); };
       }},
      {"clear_mock_data_local", no_args(clear_mock_data_local)},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
