#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

namespace zendaro::testhost {

// What a family of control ops answers: nullopt for an op that is not its own,
// else the op's result or the text saying why it was refused.
using ControlResult = std::expected<nlohmann::json, std::string>;
using ControlAnswer = std::optional<ControlResult>;

}  // namespace zendaro::testhost
