/*
 * Makes random ids and checks or shortens their text. Both generators draw 16 bytes from one
 * helper and write them as lower-case hex; the UUID form first overwrites its version and variant
 * bits and also adds dashes.
 */
#include "util/ids.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <random>

namespace zendaro::ids {

namespace {

std::array<std::uint8_t, 16> random_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    // The call may deliver fewer bytes than asked for, so the loop requests the rest.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled < bytes.size()) {
    // getrandom only fails on ancient kernels; fall back rather than hand out a fixed id.
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  return bytes;
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::string new_uuid_v4() {
  auto b = random_bytes();
  // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10, so 0xAB turns into
  // 0x4B here and 0xFF into 0xBF below.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0f]);
  }
  return out;
}

std::string new_hex_id() {
  const auto b = random_bytes();
  std::string out;
  out.reserve(32);
  for (auto byte : b) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

// Checks the shape alone: upper case passes, and the version and variant digits are not looked at.
bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::string short_id(std::string_view id) {
  if (id.empty()) return "none";
  return std::string(id.substr(0, 8));
}

}  // namespace zendaro::ids
