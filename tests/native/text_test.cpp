#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text.hpp"

using namespace zendaro;
using text::HighByte;

TEST(TextTest, TrimWhiteSpace) {
  struct Case {
    std::string in;
    std::string four_byte_lead;  // what the owner-id and storage-kind readers keep
    std::string stray;           // what the token trim keeps
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"  a b  ", "a b", "a b"},
      {"\t\n\v\f\r x \xC2\x85", "x", "x"},
      // No-break, ideographic and line-separator spaces are White_Space; zero-width space is not.
      {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8", "x", "x"},
      {"\xE2\x80\x8B x", "\xE2\x80\x8B x", "\xE2\x80\x8B x"},
      // A malformed byte is kept and stops the trim; a cut space is not a space.
      {" \xC2 ", "\xC2", "\xC2"},
      {"x\xE2\x80", "x\xE2\x80", "x\xE2\x80"},
      {"x \xE2\x80\x80", "x", "x"},
      {"\xE2\x80\x80\x80", "\x80", "\x80"},
      // Read leniently: an overlong space is a space.
      {"\xC0\xA0x\xC0\xA0", "x", "x"},
      // The one place the readings differ: 0xF8 with three continuation bytes.
      {"\xF8\x80\x80\xA0x\xF8\x80\x80\xA0", "x", "\xF8\x80\x80\xA0x\xF8\x80\x80\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim_white_space(c.in), c.four_byte_lead) << c.in;
    EXPECT_EQ(text::trim_white_space(c.in, HighByte::Stray), c.stray) << c.in;
  }
}

TEST(TextTest, LenientDecode) {
  struct Case {
    std::string in;
    char32_t code;
    std::size_t length;
    HighByte high = HighByte::FourByteLead;
  };
  const std::vector<Case> cases = {
      {"a", U'a', 1},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\x80", 0, 2},         // overlong forms decode
      {"\x80", 0xFFFD, 1},        // a continuation byte leads nothing
      {"\xE2\x82", 0xFFFD, 1},    // cut short
      {"\xE2\x28\xA1", 0xFFFD, 1},  // broken
      {"\xF8\x80\x80\x80", 0, 4},
      {"\xF8\x80\x80\x80", 0xFFFD, 1, HighByte::Stray},
      {"\xFF", 0xFFFD, 1, HighByte::Stray},
  };
  for (const auto& c : cases) {
    const auto s = text::decode_utf8_at(c.in, 0, c.high);
    EXPECT_EQ(s.code, c.code) << c.in;
    EXPECT_EQ(s.length, c.length) << c.in;
  }
}

TEST(TextTest, StrictUtf8) {
  const std::string fffd(text::kReplacementCharacter);
  struct Case {
    std::string in;
    bool valid;
    std::string replaced;      // each bad byte becomes U+FFFD
    std::u32string decoded;    // each bad sequence becomes one U+FFFD
  };
  const std::vector<Case> cases = {
      {"", true, "", U""},
      {"a\xE2\x82\xAC\xF0\x9F\x98\x80", true, "a\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u20AC\U0001F600"},
      {"\xC0\x80", false, fffd + fffd, U"\uFFFD"},                       // overlong
      {"\xED\xA0\x80", false, fffd + fffd + fffd, U"\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd, U"\uFFFD"},  // past U+10FFFF
      {"\xE2\x82x", false, fffd + fffd + "x", U"\uFFFDx"},                // cut short
      {"\xFF" "a", false, fffd + "a", U"\uFFFDa"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(text::replace_invalid_utf8(c.in), c.replaced) << c.in;
    EXPECT_EQ(text::decode_utf8(c.in), c.decoded) << c.in;
    if (c.valid) {
      std::string encoded;
      for (char32_t cp : text::decode_utf8(c.in)) text::append_utf8(encoded, cp);
      EXPECT_EQ(encoded, c.in);
    }
  }
  EXPECT_EQ(text::utf8_sequence_length("a\xE2\x82\xAC", 1), 3u);
  EXPECT_EQ(text::utf8_sequence_length("a\xE2\x82\xAC", 2), 0u);
}

TEST(TextTest, AsciiHelpersAndCharCount) {
  struct Case {
    std::string in;
    bool blank;
    std::string trimmed;
    std::string lower;
    std::size_t chars;
  };
  const std::vector<Case> cases = {
      {"", true, "", "", 0},
      {" \t\n\v\f\r", true, "", " \t\n\v\f\r", 6},
      {"\xC2\xA0", false, "\xC2\xA0", "\xC2\xA0", 1},  // only ASCII white space is blank
      {"  Ab-Z \n", false, "Ab-Z", "  ab-z \n", 8},
      {"\xC3\x84" "BC", false, "\xC3\x84" "BC", "\xC3\x84" "bc", 3},  // Ä stays as it is
      {"a\xC3\xB1\xF0\x9F\x98\x80", false, "a\xC3\xB1\xF0\x9F\x98\x80", "a\xC3\xB1\xF0\x9F\x98\x80", 3},
      {"\x80\x80", false, "\x80\x80", "\x80\x80", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::is_blank(c.in), c.blank) << c.in;
    EXPECT_EQ(text::trim_ascii_white_space(c.in), c.trimmed) << c.in;
    EXPECT_EQ(text::ascii_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(text::char_count(c.in), c.chars) << c.in;
  }
  EXPECT_TRUE(text::equals_ascii_case_insensitive("Local User", "local USER"));
  EXPECT_FALSE(text::equals_ascii_case_insensitive("Local User", "Local Use"));
  EXPECT_FALSE(text::equals_ascii_case_insensitive("\xC3\x84", "\xC3\xA4"));
}

TEST(TextTest, CleanOptionalAndPrefix) {
  EXPECT_EQ(text::clean_optional(std::nullopt), std::nullopt);
  EXPECT_EQ(text::clean_optional(std::string(" \xC2\xA0 ")), std::nullopt);
  EXPECT_EQ(text::clean_optional(std::string("\u3000 a b\t")), "a b");

  struct Case {
    std::string in;
    std::size_t count;
    std::string kept;
  };
  const std::string a79(79, 'a');
  const std::vector<Case> cases = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 5, "abc"},
      // A two-byte, three-byte and four-byte character each count once and are never split.
      {a79 + "\xC3\xA9" + "x", 80, a79 + "\xC3\xA9"},
      {a79 + "\xE2\x82\xAC" + "x", 80, a79 + "\xE2\x82\xAC"},
      {a79 + "\xF0\x9F\x98\x80" + "x", 80, a79 + "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
      // A stray byte is one character of its own.
      {"\xFF" "ab", 2, "\xFF" "a"},
  };
  for (const auto& c : cases) {
    const std::string_view kept = text::prefix_chars(c.in, c.count);
    EXPECT_EQ(kept, c.kept) << c.in << " " << c.count;
  }
  EXPECT_TRUE(text::is_valid_utf8(text::prefix_chars(a79 + "\xF0\x9F\x98\x80", 80)));
}
