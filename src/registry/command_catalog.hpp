#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zendaro {

enum class CommandKind { Sync, Async };

struct CommandSpec {
  std::string_view name;
  CommandKind kind;
};

// Every command the web side may call, with whether it answers on the main thread (Sync)
// or from the async pool (Async). Registration is checked against this list.
extern const std::array<CommandSpec, 122> kCommandCatalog;

std::optional<CommandKind> catalog_kind(std::string_view name);

}  // namespace zendaro
