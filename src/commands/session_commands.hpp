#pragma once

#include <string>

#include "errors/error.hpp"
#include "registry/registry.hpp"

namespace zendaro {

inline constexpr std::string_view kRefreshTokenRequired = "refresh_token is required";
inline constexpr std::string_view kNoKeychain = "keychain entry failed: no keychain is available";

// The session's refresh token, kept in the system keychain so a sign-in survives a restart.
// They use the SessionKeychain that start-up registers as managed state.
Outcome session_store(CommandContext& context, const std::string& refresh_token);
Outcome session_load(CommandContext& context);
Outcome session_clear(CommandContext& context);

Status register_session_commands(Registry& registry);

}  // namespace zendaro
