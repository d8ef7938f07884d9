/*
 * Supplies encodings, digests and random strings, with OpenSSL doing the cryptography. Randomness
 * starts in random_bytes: random_token encodes those bytes as base64url, while the digit and
 * alphanumeric generators filter them through random_from. Digests are returned as raw bytes in a
 * std::string, which may contain zero bytes, and sha256_hex is the printable form. The functions
 * keep no state between calls, so their order does not matter.
 */
#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace zendaro::hosted {
namespace {

// A symbol's position is its 6-bit value, so this order must agree with decode_char: 'A' is 0, 'a'
// is 26, '0' is 52, '-' is 62 and '_' is 63.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int decode_char(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Uniform choice from an alphabet: rejection sampling keeps every symbol equally likely.
std::string random_from(std::string_view alphabet, std::size_t count) {
  std::string out;
  out.reserve(count);
  // Bytes from limit upwards are skipped, since the modulo would favour the first symbols. With 62
  // symbols 256 % 62 is 8, so limit is 248 and each symbol has four byte values; with ten digits
  // limit is 250. The alphabet must not be empty, or this divides by zero.
  const unsigned limit = 256 - (256 % alphabet.size());
  while (out.size() < count) {
    // Skipped bytes can leave a batch short, so the outer loop draws again until count is reached.
    for (unsigned char b : random_bytes(count)) {
      if (b >= limit) continue;
      out.push_back(alphabet[b % alphabet.size()]);
      if (out.size() == count) break;
    }
  }
  return out;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // No '=' padding is written: one leftover byte gives two characters and two give three. The
  // single byte "M" (77) splits into 19 and 16, which is "TQ".
  if (rest == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
  } else if (rest == 2) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
  }
  return out;
}

bool base64url_decode(std::string_view text, std::string& out) {
  out.clear();
  // A single leftover character carries 6 bits, too few for a byte, so lengths such as 5 cannot be
  // valid.
  if (text.size() % 4 == 1) return false;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int v = decode_char(c);
    if (v < 0) return false;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    // Four characters give three bytes: bits runs 6, 12 (byte out, 4 left), 10 (byte out, 2 left),
    // 8 (byte out, 0 left). When a later character is bad, out still holds the bytes decoded
    // before it.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return true;
}

std::string sha256(std::string_view data) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string sha256_hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a negative char shifted right would index before the start of kHex.
  for (unsigned char c : sha256(data)) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data(), &length);
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  // RAND_bytes reports success as 1. A count of zero skips the call and returns an empty string.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()),
                              static_cast<int>(count)) != 1) {
    std::fputs("[STANDIN] The system random generator failed\n", stderr);
    std::abort();
  }
  return out;
}

// The argument counts random bytes, not characters: 32 bytes become 43 characters.
std::string random_token(std::size_t bytes) { return base64url_encode(random_bytes(bytes)); }

std::string random_digits(std::size_t count) { return random_from("0123456789", count); }

std::string random_alnum(std::size_t count) {
  return random_from("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", count);
}

bool secure_equals(std::string_view a, std::string_view b) {
  // Hashing first gives CRYPTO_memcmp two 32-byte inputs whatever the lengths of a and b.
  const std::string da = sha256(a);
  const std::string db = sha256(b);
  return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

}  // namespace zendaro::hosted
