/*
 * Checks two ways of reading JSON values. The strict readers return the value or a FieldError with
 * a text and a reason, while the lenient field lookups turn a missing or wrongly typed field into
 * nullopt. The strict table also sends its failing values through ArgReader, so the bare text and
 * the text wrapped for a command are checked from the same row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/args.hpp"
#include "util/json_fields.hpp"

using namespace zendaro;
using nlohmann::json;
using Reason = json_fields::FieldError::Reason;

TEST(JsonFieldsTest, FindTreatsNullAsAsked) {
  const json message = {{"a", 1}, {"gone", nullptr}};
  // Addresses are compared, since find points into the message itself and makes no copy.
  EXPECT_EQ(json_fields::find(message, "a"), &message["a"]);
  EXPECT_EQ(json_fields::find(message, "missing"), nullptr);
  EXPECT_EQ(json_fields::find(message, "gone"), nullptr);
  EXPECT_EQ(json_fields::find(message, "gone", json_fields::Null::Value), &message["gone"]);
  // A value that is not an object has no fields, so the lookup gives null instead of throwing.
  EXPECT_EQ(json_fields::find(json::array({1}), "a"), nullptr);
  EXPECT_EQ(json_fields::find(json("a"), "a"), nullptr);
}

// The texts are the ones the page has always been shown; the argument reader wraps them as
// "invalid args `{key}` for command `{cmd}`: {text}".
TEST(JsonFieldsTest, StrictReadsAndTheirTexts) {
  // A whole number that does not fit is OutOfRange, while a fraction is WrongType. The limits are
  // tested from both sides: 9223372036854775807 fits an int64 although it is stored unsigned, and
  // one more does not; 4294967295 fits a uint32, and 4294967296 does not.
  struct Case {
    const char* read;
    json value;
    std::string text;  // empty: the read succeeds
    Reason reason = Reason::WrongType;
  };
  const std::vector<Case> cases = {
      {"text", "x", ""},
      {"text", 7, "type must be string, but is number"},
      {"text", nullptr, "type must be string, but is null"},
      {"bool", true, ""},
      {"bool", "yes", "type must be boolean, but is string"},
      {"int64", -3, ""},
      {"int64", 9223372036854775807u, ""},
      {"int64", 1.5, "type must be integer, but is number"},
      {"int64", json::array(), "type must be integer, but is array"},
      {"int64", 9223372036854775808u, "integer 9223372036854775808 is out of range for a 64-bit signed integer",
       Reason::OutOfRange},
      {"uint32", 0, ""},
      {"uint32", 4294967295u, ""},
      {"uint32", -1, "integer -1 is out of range for a 32-bit unsigned integer", Reason::OutOfRange},
      {"uint32", 4294967296u, "integer 4294967296 is out of range for a 32-bit unsigned integer", Reason::OutOfRange},
      {"uint32", 1.5, "type must be integer, but is number"},
      {"uint32", "6", "type must be integer, but is string"},
      {"number", 2, ""},
      {"number", json::object(), "type must be number, but is object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.read) + " " + c.value.dump());
    // Stays empty when the read succeeds, so the checks after the branches serve every kind of
    // read.
    std::optional<json_fields::FieldError> error;
    const std::string read = c.read;
    if (read == "text") {
      auto r = json_fields::as_text(c.value);
      if (r) EXPECT_EQ(*r, c.value.get<std::string>()); else error = r.error();
    } else if (read == "bool") {
      auto r = json_fields::as_bool(c.value);
      if (r) EXPECT_EQ(*r, c.value.get<bool>()); else error = r.error();
    } else if (read == "int64") {
      auto r = json_fields::as_int64(c.value);
      if (r) EXPECT_EQ(*r, c.value.get<std::int64_t>()); else error = r.error();
    } else if (read == "uint32") {
      auto r = json_fields::as_uint32(c.value);
      if (r) EXPECT_EQ(*r, c.value.get<std::uint32_t>()); else error = r.error();
      // The optional reader is checked for good and bad values alike: it gives the number, or
      // nullopt when the strict read fails.
      const json given = {{"key", c.value}};
      ArgReader args("some_command", given);
      EXPECT_EQ(args.opt_uint32("key"), r ? std::optional<std::uint32_t>(*r) : std::nullopt);
    } else {
      auto r = json_fields::as_number(c.value);
      if (r) EXPECT_EQ(*r, c.value.get<double>()); else error = r.error();
    }
    if (c.text.empty()) {
      EXPECT_FALSE(error) << error->text;
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->text, c.text);
      EXPECT_EQ(error->reason, c.reason);
      const json given = {{"key", c.value}};
      // A new reader for each case keeps one failure from showing up in the next. The reads below
      // drop their results because the failure is kept in the reader and fetched with error().
      ArgReader args("some_command", given);
      if (read == "text") args.text("key");
      if (read == "bool") args.boolean("key");
      if (read == "int64") args.int64("key");
      if (read == "number") args.number("key");
      if (read == "uint32") args.opt_uint32("key");
      EXPECT_EQ(args.error(), "invalid args `key` for command `some_command`: " + c.text);
    }
  }
}

TEST(JsonFieldsTest, LenientReadsGiveNothingForAnythingElse) {
  const json message = {{"s", "x"}, {"n", 5}, {"f", 2.5}, {"null", nullptr}, {"big", 18446744073709551615u}};
  EXPECT_EQ(json_fields::text_field(message, "s"), "x");
  EXPECT_EQ(json_fields::text_field(message, "n"), std::nullopt);
  EXPECT_EQ(json_fields::text_field(message, "null"), std::nullopt);
  EXPECT_EQ(json_fields::text_field(message, "missing"), std::nullopt);
  // The array holds the string "s", but an element is not a key, so nothing is found.
  EXPECT_EQ(json_fields::text_field(json::array({"s"}), "s"), std::nullopt);
  EXPECT_EQ(json_fields::integer_field(message, "n"), 5);
  EXPECT_EQ(json_fields::integer_field(message, "f"), std::nullopt);
  EXPECT_EQ(json_fields::integer_field(message, "s"), std::nullopt);
  // The reply id only echoes what came in, as the library reads it.
  EXPECT_EQ(json_fields::integer_field(message, "big"), -1);
  // A whole number also reads as a number, but not the other way round: 2.5 is no integer above.
  EXPECT_EQ(json_fields::number_field(message, "n"), 5.0);
  EXPECT_EQ(json_fields::number_field(message, "f"), 2.5);
  EXPECT_EQ(json_fields::number_field(message, "null"), std::nullopt);
}
