#include "database/active_identity.hpp"

#include <cstdint>

namespace zendaro::db {

namespace {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The scalar that starts at pos and its byte length; a malformed sequence reads as one
// non-space byte so trimming stops there.
std::pair<char32_t, size_t> scalar_at(std::string_view text, size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1};
  size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || pos + length > text.size()) return {0xFFFD, 1};
  char32_t c = b0 & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

// Start of the scalar that ends at end (exclusive).
size_t scalar_start_before(std::string_view text, size_t end) {
  size_t pos = end - 1;
  for (size_t back = 0; back < 3 && pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80; ++back)
    --pos;
  return pos;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = scalar_at(text, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    const size_t start = scalar_start_before(text, end);
    const auto [c, length] = scalar_at(text, start);
    if (start + length != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view product_user_id_of(std::string_view profile_id, const std::optional<std::string>& auth_user_id) {
  if (auth_user_id) {
    const std::string_view trimmed = trim_white_space(*auth_user_id);
    if (!trimmed.empty()) return trimmed;
  }
  return profile_id;
}

}  // namespace zendaro::db
