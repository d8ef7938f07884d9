/*
 * Checks, repairs, decodes, encodes, trims and cuts UTF-8 text, and compares ASCII without regard
 * to case. Validation, repair and prefix cutting all step through the text by the answer of
 * utf8_sequence_length(). decode_utf8() has its own loop because it skips a broken sequence as one
 * piece, while trimming uses decode_utf8_at(), which checks continuation bytes but not overlong
 * forms or surrogates.
 */
#include "util/text.hpp"

#include <algorithm>
#include <cstdint>

namespace zendaro::text {

namespace {
constexpr std::string_view kAsciiWhiteSpace = " \t\n\r\f\v";
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

// Gives 1 to 4, or 0 when no well-formed sequence starts at i. The index must lie inside the text,
// as the lead byte is read without a check.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  std::uint32_t min;
  if (lead < 0x80) return 1;
  // min is the smallest code point that needs this many bytes. It catches overlong forms: C0 80
  // decodes to 0, which is below 0x80, and is refused.
  if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  // The shift leaves just the lead's payload bits: for length 3 the mask is 0x0F, so E2
  // contributes 2.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      out.append(kReplacementCharacter);
      // Only one byte is skipped, so a cut-off E2 82 before "A" becomes two replacement characters
      // and then "A".
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t k = 1;
    // Stops at the first byte that is no continuation or at the end of the text, leaving k as the
    // number of bytes that belong together.
    for (; k < length && i + k < text.size(); ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) break;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (k < length || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Skips the lead and the continuation bytes it did have: E2 82 before "A" gives one
      // replacement here, and "A" is then read afresh as a lead.
      i += std::max<std::size_t>(k, 1);
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// Encodes whatever it is given, so the caller must pass a real scalar value; a surrogate would
// come out as three bytes that is_valid_utf8() refuses. For example, 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

Scalar decode_utf8_at(std::string_view text, std::size_t i, HighByte high) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return {b0, 1};
  // Bytes 0x80 to 0xBF cannot start a character and get length 0. So do those from 0xF8 up, unless
  // the caller asks for them to be read as four-byte leads.
  std::size_t length = b0 >= 0xF8 ? (high == HighByte::FourByteLead ? 4 : 0)
                       : b0 >= 0xF0 ? 4
                       : b0 >= 0xE0 ? 3
                       : b0 >= 0xC0 ? 2
                                    : 0;
  // Even a failed read reports length 1, so loops that step by the length keep moving forward.
  if (length == 0 || i + length > text.size()) return {kReplacement, 1};
  char32_t c = b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return {kReplacement, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

// The Unicode White_Space set, which leaves out zero-width characters such as U+200B.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text, HighByte high) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Scalar s = decode_utf8_at(text, begin, high);
    if (!is_white_space(s.code)) break;
    begin += s.length;
  }
  // Forward to the end, so the kept text ends where a whole non-space character does.
  std::size_t end = begin;
  // Moves only past non-space characters. For " a b  " begin is 1 and this ends at 4, giving "a
  // b"; text of spaces alone leaves it at begin, giving an empty view.
  std::size_t kept_end = begin;
  while (end < text.size()) {
    const Scalar s = decode_utf8_at(text, end, high);
    end += s.length;
    if (!is_white_space(s.code)) kept_end = end;
  }
  return text.substr(begin, kept_end - begin);
}

std::optional<std::string> clean_optional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Text that is present but only white space comes back as absent, so callers need not tell the
  // two apart.
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Counts code points, not bytes, so a valid character is not split: two characters of "héllo" take
// three bytes. An invalid byte counts as one character.
std::string_view prefix_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    const std::size_t length = utf8_sequence_length(text, end);
    end += length == 0 ? 1 : length;
  }
  return text.substr(0, end);
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Empty text is blank too, but a no-break space is not, unlike in trim_white_space().
bool is_blank(std::string_view text) { return text.find_first_not_of(kAsciiWhiteSpace) == std::string_view::npos; }

std::string_view trim_ascii_white_space(std::string_view text) {
  const auto first = text.find_first_not_of(kAsciiWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kAsciiWhiteSpace);
  return text.substr(first, last - first + 1);
}

namespace {
char lower_ascii_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Bytes from 0x80 up stay as they are, so multi-byte characters survive unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii_char(c);
  return out;
}

// Only A to Z fold; "É" and "é" compare as different.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii_char(a[i]) != lower_ascii_char(b[i])) return false;
  return true;
}

// Counts the bytes that are not continuations, so C3 A9 is one character. Stray continuation bytes
// add nothing here, whereas prefix_chars() counts each as one.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace zendaro::text
