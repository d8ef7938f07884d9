#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro::text {

// U+FFFD as UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// ---- strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF ----------------

// Length of the valid sequence that starts at text[i], or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);
bool is_valid_utf8(std::string_view text);
// Each byte that starts no valid sequence becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view text);
// The code points; a malformed sequence, up to the byte where it breaks, becomes one U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t code_point);

// ---- lenient reading, for trimming and case mapping ---------------------------------------

// How the lenient reader takes a byte 0xF8..0xFF, which leads no UTF-8 sequence. The owner-id
// and storage-kind readers have always read it as a four-byte lead (folder names already made
// from such text depend on that); the token trim and the case mapping read it as a stray byte.
enum class HighByte { FourByteLead, Stray };

struct Scalar {
  char32_t code;
  std::size_t length;
};
// The code point at text[i] from its lead and continuation bits, with no check of its value
// (an overlong form decodes). A byte that leads nothing, or a sequence cut short or broken,
// reads as U+FFFD of length 1, so a trim never cuts inside it.
Scalar decode_utf8_at(std::string_view text, std::size_t i, HighByte high = HighByte::FourByteLead);

// Unicode White_Space (the set the web side's trim() uses).
bool is_white_space(char32_t c);
// Unicode White_Space removed from both ends, read leniently.
std::string_view trim_white_space(std::string_view text, HighByte high = HighByte::FourByteLead);

// Trimmed of Unicode White_Space; absent when nothing is left (or nothing was given).
std::optional<std::string> clean_optional(const std::optional<std::string>& text);
// The first `count` characters (Unicode scalar values). A cut never lands inside a sequence;
// a byte that starts no valid sequence counts as one character.
std::string_view prefix_chars(std::string_view text, std::size_t count);

// ---- ASCII ------------------------------------------------------------------------------

// Only the C locale's white space: space, \t, \n, \v, \f, \r.
bool is_blank(std::string_view text);
std::string_view trim_ascii_white_space(std::string_view text);
// A-Z to a-z, every other byte as it is, whatever locale the process runs in.
std::string ascii_lower(std::string_view text);
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);

// U+0000 anywhere: system calls stop reading a path or name there.
bool has_nul(std::string_view text);

// Characters, not bytes: every byte that is not a continuation byte counts once.
std::size_t char_count(std::string_view text);

}  // namespace zendaro::text
