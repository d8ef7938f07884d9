#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zendaro::hosted {

// bcrypt reads only this many bytes of a password; the rest would never be checked.
inline constexpr std::size_t kMaxPasswordBytes = 72;

std::string base64url_encode(std::string_view bytes);
// Returns false on any character outside the URL-safe alphabet; padding is not accepted.
bool base64url_decode(std::string_view text, std::string& out);

std::string sha256(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);

// Bytes from the operating system's CSPRNG; aborts the process if it fails, since every caller
// would otherwise hand out a guessable secret.
std::string random_bytes(std::size_t count);
std::string random_token(std::size_t bytes);  // base64url of random bytes
std::string random_digits(std::size_t count);
std::string random_alnum(std::size_t count);

// Compares digests, so neither the content nor the length of a secret leaks through timing.
bool secure_equals(std::string_view a, std::string_view b);

}  // namespace zendaro::hosted
