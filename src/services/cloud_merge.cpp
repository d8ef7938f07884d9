#include "services/cloud_merge.hpp"

#include <string>

namespace zendaro::cloud_merge {

namespace {

// Date, one space, time, an optional fraction and nothing after: the offset-free forms.
bool is_space_form(std::string_view text) {
  if (text.size() < 19 || text[10] != ' ') return false;
  for (std::size_t i = 19; i < text.size(); ++i) {
    const char c = text[i];
    if (!(c == '.' && i == 19) && (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace

std::optional<time::Timestamp> parse_stamp(std::string_view text) {
  if (auto instant = time::parse_rfc3339(text)) return *instant;
  if (!is_space_form(text)) return std::nullopt;
  if (auto instant = time::parse_rfc3339(std::string(text) + "Z")) return *instant;
  return std::nullopt;
}

std::strong_ordering compare_stamps(std::string_view left, std::string_view right) {
  const auto left_instant = parse_stamp(left);
  const auto right_instant = parse_stamp(right);
  if (left_instant && right_instant) return *left_instant <=> *right_instant;
  // char_traits<char> compares as unsigned char, as a byte comparison does.
  const int order = left.compare(right);
  if (order < 0) return std::strong_ordering::less;
  if (order > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace zendaro::cloud_merge
