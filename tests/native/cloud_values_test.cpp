/*
 * Reads single keys of a hosted row through the cloud_values helpers and pins the result for many
 * kinds of JSON value. A table pairs a rule with a value and its expected text; the loop builds a
 * row with at most one key, calls the helper for the rule and turns the result into text, so that
 * helpers with different return types share one comparison. A second test covers the required
 * text, whose absence is an error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/cloud_values.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// Every rule over one value, as "absent" or the value's text, so a case reads as one line.
std::string shown(const std::optional<std::string>& v) { return v ? *v : "absent"; }
std::string shown(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "absent"; }
// dump() keeps a decimal point and short digits, so 7 shows as 7.0 and not as the 7.000000 that
// std::to_string would give.
std::string shown(const std::optional<double>& v) { return v ? json(*v).dump() : "absent"; }

}  // namespace

// Flag0 and Flag1 are one helper with opposite defaults: yes gives 0 under the first and 1 under
// the second, so it is the default that comes back. 2^64 parses as a floating value and 2^63 as an
// unsigned integer; neither fits, and both give the default.
TEST(CloudValuesTest, EachRuleReadsAValueAsTheMergeWrites) {
  // Plain enumerators, so a failure prints the rule by its position: 0 for Text, 7 for JsonObject.
  enum Rule { Text, Flag0, Flag1, OptInt, Int, Number, JsonList, JsonObject };
  struct Case {
    Rule rule;
    json value;  // the row's value under "k"; discarded means the key is absent
    std::string read;
  } cases[] = {
      {Text, "  Acme \t", "Acme"},
      {Text, "   ", "absent"},
      {Text, "", "absent"},
      {Text, true, "true"},
      {Text, false, "false"},
      {Text, 5, "5"},
      {Text, 5.5, "5.5"},
      {Text, json::array({"a"}), "absent"},
      {Text, json::object(), "absent"},
      {Text, nullptr, "absent"},
      {Text, json(json::value_t::discarded), "absent"},

      {Flag0, "TRUE", "1"},
      {Flag0, "False", "0"},
      {Flag0, " true", "0"},  // not trimmed: the default
      {Flag0, 1, "1"},
      {Flag0, -3, "1"},
      {Flag0, 0, "0"},
      {Flag0, "1", "1"},
      {Flag0, "yes", "0"},
      {Flag1, "yes", "1"},
      {Flag0, 0.5, "0"},
      {Flag1, 0.5, "1"},
      {Flag0, 1.0, "0"},  // a float, even 1.0, is no integer: the default
      {Flag0, json::parse("18446744073709551616"), "0"},   // 2^64
      {Flag1, json::parse("9223372036854775808"), "1"},    // 2^63, past the signed range
      {Flag1, nullptr, "1"},
      {Flag0, json::array(), "0"},

      {OptInt, " 5", "absent"},
      {OptInt, "+5", "5"},
      {OptInt, "-5", "-5"},
      {OptInt, "5.0", "absent"},
      {OptInt, "5 ", "absent"},
      {OptInt, "", "absent"},
      {OptInt, "+", "absent"},
      {OptInt, 5.5, "absent"},
      {OptInt, 5.0, "absent"},
      {OptInt, true, "1"},
      {OptInt, false, "0"},
      {OptInt, "9223372036854775807", "9223372036854775807"},
      {OptInt, "-9223372036854775808", "-9223372036854775808"},
      {OptInt, "9223372036854775808", "absent"},
      {OptInt, json::parse("9223372036854775808"), "absent"},
      {OptInt, nullptr, "absent"},
      {Int, " 5", "0"},
      {Int, 42, "42"},
      {Int, json(json::value_t::discarded), "0"},

      {Number, "1e3", "1000.0"},
      {Number, " 1", "absent"},
      {Number, "1 ", "absent"},
      {Number, "+2.5", "2.5"},
      {Number, "-.5", "-0.5"},
      {Number, "1.", "1.0"},
      {Number, ".", "absent"},
      {Number, "1e", "absent"},
      {Number, "inf", "absent"},
      {Number, "NaN", "absent"},
      {Number, "0x10", "absent"},
      {Number, "1e400", "absent"},
      {Number, 7, "7.0"},
      {Number, 2.25, "2.25"},
      {Number, true, "absent"},

      {JsonList, json::array({"a", 1, json::object({{"b", nullptr}})}), R"(["a",1,{"b":null}])"},
      {JsonList, "x", R"("x")"},
      {JsonList, "[\"a\"]", R"("[\"a\"]")"},
      {JsonList, 3, "3"},
      {JsonList, false, "false"},
      {JsonList, nullptr, "[]"},
      {JsonList, json(json::value_t::discarded), "[]"},
      {JsonObject, json(json::value_t::discarded), "{}"},
      {JsonObject, json::object({{"a", json::array({1, 2})}}), R"({"a":[1,2]})"},
  };
  for (const auto& c : cases) {
    json row = json::object();
    // A null is stored under the key while a discarded value leaves the key out, so the two kinds
    // of absence are tested apart.
    if (!c.value.is_discarded()) row["k"] = c.value;
    SCOPED_TRACE(row.dump());
    std::string read;
    switch (c.rule) {
      case Text: read = shown(cloud_values::string_field(row, "k")); break;
      case Flag0: read = std::to_string(cloud_values::bool_int_field(row, "k", 0)); break;
      case Flag1: read = std::to_string(cloud_values::bool_int_field(row, "k", 1)); break;
      case OptInt: read = shown(cloud_values::optional_i64_field(row, "k")); break;
      case Int: read = std::to_string(cloud_values::i64_field(row, "k")); break;
      case Number: read = shown(cloud_values::optional_f64_field(row, "k")); break;
      // The last argument comes back as it stands for a null or missing value. Other values are
      // dumped as JSON, so a text that looks like a list comes back as a quoted string, not as a
      // list.
      case JsonList: read = cloud_values::json_text_field(row, "k", "[]"); break;
      case JsonObject: read = cloud_values::json_text_field(row, "k", "{}"); break;
    }
    EXPECT_EQ(read, c.read) << "rule " << c.rule;
  }
}

// A text of blanks is as absent as a missing key, so name and start_time give the same error,
// while p1 comes back trimmed.
TEST(CloudValuesTest, ARequiredTextNamesItsKeyWhenAbsent) {
  const json row = {{"name", "  "}, {"id", " p1 "}};
  EXPECT_EQ(*cloud_values::required_string(row, "id"), "p1");
  for (const char* key : {"name", "start_time"}) {
    auto read = cloud_values::required_string(row, key);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().display(), std::string("cloud sync row missing required field `") + key + "`");
  }
  // A row that is no object has no keys.
  EXPECT_FALSE(cloud_values::string_field(json::array({"id"}), "id"));
}
