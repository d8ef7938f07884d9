/*
 * Signs and checks HS256 JSON Web Tokens. Both directions work on the same three dot-separated
 * base64url parts, and the HMAC covers the encoded text of the first two. Verification runs in a
 * fixed order: shape, algorithm, signature, then expiry, role, audience and subject, and it stops
 * at the first failure with a TokenFailure. No claim is judged before the signature has matched,
 * so the later checks rely on that order.
 */
#include "jwt.hpp"

#include "crypto.hpp"
#include "http.hpp"
#include "util/ids.hpp"

namespace zendaro::hosted {
namespace {

using nlohmann::json;

std::unexpected<TokenFailure> refuse(TokenProblem problem, std::string message) {
  return std::unexpected(TokenFailure{problem, std::move(message)});
}

// Fails on bad base64url, on text that is not JSON or is too deep, and on JSON other than an
// object, so callers can look up members directly.
bool parse_segment(std::string_view segment, json& out) {
  std::string decoded;
  if (!base64url_decode(segment, decoded)) return false;
  out = parse_untrusted_json(decoded);
  return !out.is_discarded() && out.is_object();
}

// The audience may be one string or an array; an array passes when at least one entry is the
// expected string, and non-string entries are skipped.
bool audience_ok(const json& claims) {
  const auto it = claims.find("aud");
  if (it == claims.end()) return false;
  if (it->is_string()) return *it == "authenticated";
  if (it->is_array()) {
    for (const auto& a : *it) {
      if (a.is_string() && a == "authenticated") return true;
    }
  }
  return false;
}

}  // namespace

std::string sign_hs256(const json& claims, std::string_view secret) {
  const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  const std::string payload = base64url_encode(claims.dump());
  const std::string signing_input = header + "." + payload;
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

std::expected<json, TokenFailure> verify_user_token(std::string_view token, std::string_view secret,
                                                    std::int64_t now_seconds,
                                                    std::int64_t leeway_seconds) {
  const auto first = token.find('.');
  // Without the check on the first dot, npos + 1 would wrap to 0 and search from the start again.
  // For "a.b.c" first is 1 and second is 3; "a.b" leaves second at npos, and a third dot is
  // refused too.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return refuse(TokenProblem::Malformed, "Expected 3 parts in JWT; got a different number");
  }
  json header;
  json claims;
  if (!parse_segment(token.substr(0, first), header) ||
      !parse_segment(token.substr(first + 1, second - first - 1), claims)) {
    return refuse(TokenProblem::Malformed, "JWT cryptographic operation failed");
  }
  const auto alg = header.find("alg");
  if (alg == header.end() || !alg->is_string() || *alg != "HS256") {
    return refuse(TokenProblem::BadAlgorithm, "Wrong or unsupported encoding algorithm");
  }
  std::string signature;
  if (!base64url_decode(token.substr(second + 1), signature)) {
    return refuse(TokenProblem::BadSignature, "JWT cryptographic operation failed");
  }
  // The MAC is taken over the token text as received, not over re-encoded JSON, whose key order or
  // spacing could differ from what was signed.
  const std::string expected = hmac_sha256(secret, token.substr(0, second));
  if (!secure_equals(signature, expected)) {
    return refuse(TokenProblem::BadSignature, "JWT cryptographic operation failed");
  }
  const auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) {
    return refuse(TokenProblem::BadClaims, "JWT claim exp is missing");
  }
  // The boundary counts as expired: with exp 1000 and a leeway of 30, a token passes at 1029 and
  // is refused at 1030. Reading exp as a double also admits fractional values.
  if (exp->get<double>() + static_cast<double>(leeway_seconds) <= static_cast<double>(now_seconds)) {
    return refuse(TokenProblem::Expired, "JWT expired");
  }
  const auto role = claims.find("role");
  if (role == claims.end() || !role->is_string() || *role != "authenticated") {
    return refuse(TokenProblem::BadClaims, "JWT role is not allowed");
  }
  if (!audience_ok(claims)) return refuse(TokenProblem::BadClaims, "JWT audience is not allowed");
  const auto sub = claims.find("sub");
  if (sub == claims.end() || !sub->is_string() || !ids::is_uuid(sub->get<std::string>())) {
    return refuse(TokenProblem::BadClaims, "JWT subject is not a user id");
  }
  return claims;
}

}  // namespace zendaro::hosted
