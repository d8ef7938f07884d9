#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zendaro::hosted {

enum class TokenProblem { Malformed, BadAlgorithm, BadSignature, Expired, BadClaims };

struct TokenFailure {
  TokenProblem problem;
  std::string message;
};

std::string sign_hs256(const nlohmann::json& claims, std::string_view secret);

// Only "HS256" is accepted in the header; "none" and every other algorithm are refused before the
// signature is looked at. Claims must name an authenticated user: aud and role "authenticated",
// sub a UUID, exp in the future (with the given leeway in seconds).
std::expected<nlohmann::json, TokenFailure> verify_user_token(std::string_view token,
                                                              std::string_view secret,
                                                              std::int64_t now_seconds,
                                                              std::int64_t leeway_seconds);

}  // namespace zendaro::hosted
