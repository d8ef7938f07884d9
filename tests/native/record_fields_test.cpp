/*
 * Exercises the record field templates with three small records, each described by a table of
 * fields and the uses each field serves. The tests write records to JSON, read them back from
 * keyed or positional JSON, read and apply patches, list columns with their bound values, and
 * rebuild records from database rows and stored text. Most tests run a table of cases against a
 * fresh default record, so a case shows only what it changes. The field tables drive everything:
 * their order fixes key, position and column order, and their use flags decide which fields take
 * part.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>

#include "models/record_fields.hpp"

namespace zendaro {

namespace {

// One required field and one optional field, so a missing `on` is an error while a missing `label`
// is not. The same record is tested both as a nested value in Sample and as embedded fields in
// Outer.
struct Slot {
  bool on = false;
  std::optional<std::string> label;
  bool operator==(const Slot&) const = default;
};

// The defaults are part of the expected results: `rate` is a whole number so that the JSON has to
// show `2.0`, and `active` and `count` differ from the zero values so that a field left at its
// default can be told from one that was cleared.
struct Sample {
  std::string id;
  std::optional<std::string> note;
  bool active = true;
  std::int32_t count = 3;
  double rate = 2.0;
  Slot slot;
  bool operator==(const Sample&) const = default;
};

// A record with another's fields embedded in its own.
struct Outer {
  std::string id;
  Slot slot;
  std::int32_t count = 0;
  bool operator==(const Outer&) const = default;
};

}  // namespace

// The specializations stand in the enclosing namespace, outside the unnamed one, because a
// template can only be specialized in a namespace that encloses it. Each must also come before the
// first use that would instantiate it.
template <>
struct RecordInfo<Outer> {
  static constexpr std::string_view kName = "Outer";
  // The types after the record are the distinct member types the table may point to, so a field of
  // a new type needs that type added here. The array length has to be kept equal to the number of
  // entries.
  static constexpr std::array<Field<Outer, std::string, Slot, std::int32_t>, 3> kFields = {{
      {"id", &Outer::id, kInserted},
      {"slot", &Outer::slot, kUpdated | kEmbedded},
      {"count", &Outer::count, kInserted | kUpdated},
  }};
};

template <>
struct RecordInfo<Slot> {
  static constexpr std::string_view kName = "Slot";
  // No uses are given here. When Slot is embedded, its fields take the uses of the embedding
  // field, and reading or writing a whole Slot as JSON covers both fields.
  static constexpr std::array<Field<Slot, bool, std::optional<std::string>>, 2> kFields = {{
      {"on", &Slot::on},
      {"label", &Slot::label},
  }};
};

template <>
struct RecordInfo<Sample> {
  static constexpr std::string_view kName = "Sample";
  using SampleField = Field<Sample, std::string, std::optional<std::string>, bool, std::int32_t, double, Slot>;
  // The uses are mixed so that every selection differs: inserts take id, note, rate and slot;
  // updates swap id for active; requests take note, active, count and slot. `count` is requested
  // but not applied, which the patch test relies on.
  static constexpr std::array<SampleField, 6> kFields = {{
      {"id", &Sample::id, kInserted},
      {"note", &Sample::note, kInserted | kUpdated | kRequested | kApplied},
      {"active", &Sample::active, kUpdated | kRequested | kApplied},
      {"count", &Sample::count, kRequested},
      {"rate", &Sample::rate, kInserted | kUpdated},
      {"slot", &Sample::slot, kInserted | kUpdated | kRequested | kApplied},
  }};
};

namespace {

using nlohmann::json;
namespace rf = record_fields;

// The default Slot as JSON text. It serves both as the expected bound value for a slot column and
// as the cell of a stored row, so writing and reading are held to the same text.
constexpr std::string_view kDefaultSlotText = R"({"on":false,"label":null})";

// Turns a read into a comparable text: the empty string means the read succeeded, which is why an
// empty `error` in the case table stands for success. Other exception types are not caught and
// would fail the test.
std::string slot_error(const json& value) {
  try {
    (void)rf::read_record<Slot>(value);
    return "";
  } catch (const RecordReadError& e) {
    return e.what();
  }
}

Sample sample() {
  Sample s;
  s.id = "s1";
  return s;
}

// Each case compares the complete text, so a change in key order, a dropped `.0` or an absent
// optional left out instead of written as null would all show up.
TEST(RecordFieldsTest, JsonKeepsFieldOrderAndTheFractionOfDoubles) {
  struct Case {
    const char* name;
    std::function<void(Sample&)> change;
    std::string text;
  } cases[] = {
      {"defaults", [](Sample&) {},
       R"({"id":"s1","note":null,"active":true,"count":3,"rate":2.0,"slot":{"on":false,"label":null}})"},
      {"set values", [](Sample& s) {
         s.note = "n";
         s.active = false;
         s.count = -4;
         s.rate = 0.25;
         s.slot = {true, "x"};
       },
       R"({"id":"s1","note":"n","active":false,"count":-4,"rate":0.25,"slot":{"on":true,"label":"x"}})"},
      {"empty text stays a text", [](Sample& s) { s.note = ""; },
       R"({"id":"s1","note":"","active":true,"count":3,"rate":2.0,"slot":{"on":false,"label":null}})"},
  };
  for (const auto& c : cases) {
    Sample s = sample();
    c.change(s);
    EXPECT_EQ(rf::dump_strict(rf::to_object(s)).value(), c.text) << c.name;
  }
  // The byte 0xff can't occur in UTF-8, so the dump has to come back as a Serialization error
  // value instead of text with a replaced character.
  Sample bad = sample();
  bad.note = std::string("\xff");
  EXPECT_EQ(rf::dump_strict(rf::to_object(bad)).error().kind(), ErrorKind::Serialization);
}

TEST(RecordFieldsTest, RecordReadingCases) {
  // `read` matters only where `error` is empty; failing cases leave it as a default Slot that is
  // not compared.
  struct Case {
    const char* name;
    json value;
    std::string error;
    Slot read;
  } cases[] = {
      {"object", json{{"on", true}, {"label", "a"}}, "", {true, "a"}},
      {"optional absent or null", json{{"on", true}, {"label", nullptr}}, "", {true, std::nullopt}},
      {"unknown keys ignored", json{{"on", false}, {"other", 1}}, "", {}},
      {"positional", json::array({true, "b"}), "", {true, "b"}},
      {"positional null optional", json::array({true, nullptr}), "", {true, std::nullopt}},
      {"required missing", json{{"label", "a"}}, "missing field `on`", {}},
      {"required null", json{{"on", nullptr}}, "invalid type: null, expected a boolean", {}},
      {"wrong type first", json{{"on", 1}}, "invalid type: integer `1`, expected a boolean", {}},
      {"text expected", json{{"on", true}, {"label", 2.5}}, "invalid type: floating point `2.5`, expected a string",
       {}},
      {"too short", json::array({true}), "invalid length 1, expected struct Slot with 2 elements", {}},
      {"too long", json::array({true, nullptr, 3}), "invalid length 3, expected fewer elements in array", {}},
      {"not a record", json("x"), R"(invalid type: string "x", expected struct Slot)", {}},
      {"an empty object is map-shaped", json::array({json::object(), nullptr}),
       "invalid type: map, expected a boolean", {}},
  };
  // The value is read once for its error text and, if none is expected, a second time for the
  // record itself.
  for (const auto& c : cases) {
    EXPECT_EQ(slot_error(c.value), c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(rf::read_record<Slot>(c.value), c.read) << c.name;
    }
  }
}

// Numbers are parsed from text where their JSON kind matters: `30.0` stays a floating point value
// and is refused as an int, though it is whole. The range is that of 32 bits: 2147483648 is one
// above the maximum, while -2147483648 is the minimum and is accepted. The opposite direction is
// allowed, so the integer 3 reads as a real.
TEST(RecordFieldsTest, ValueReadersRefuseWhatIsNotTheirType) {
  struct Case {
    const char* name;
    std::function<void()> read;
    std::string error;
  } cases[] = {
      {"int as float", [] { (void)rf::read_int(json::parse("30.0")); },
       "invalid type: floating point `30.0`, expected i32"},
      {"int above range", [] { (void)rf::read_int(json::parse("2147483648")); },
       "invalid value: integer `2147483648`, expected i32"},
      {"int at range", [] { (void)rf::read_int(json::parse("-2147483648")); }, ""},
      {"real from int", [] { (void)rf::read_real(json(3)); }, ""},
      {"real from text", [] { (void)rf::read_real(json("3")); }, R"(invalid type: string "3", expected f64)"},
      {"bool from array", [] { (void)rf::read_bool(json::array()); }, "invalid type: sequence, expected a boolean"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      c.read();
    } catch (const RecordReadError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(RecordFieldsTest, PatchReadsItsUseAndAppliesOnlyTheAppliedFields) {
  using Patch = RecordPatch<Sample>;
  // Only fields with the given use are looked at. `id` is dropped, and `rate` raises no error
  // although a text is no valid double. A null `active` counts as absent, even though the field
  // itself is not optional.
  const Patch keyed = Patch::read(json{{"id", "ignored"}, {"note", "n"}, {"active", nullptr}, {"count", 9},
                                       {"rate", "not read"}},
                                  "SamplePatch", kRequested);
  EXPECT_FALSE(keyed.has(&Sample::id));
  EXPECT_FALSE(keyed.has(&Sample::active));
  EXPECT_EQ(keyed.get(&Sample::note), "n");
  EXPECT_EQ(keyed.get(&Sample::count), 9);
  EXPECT_EQ(keyed.get(&Sample::slot), std::nullopt);

  // Applying takes a second use, separate from the one used for reading. The patch holds note and
  // count, but only note has kApplied, so the target's count stays 3 instead of becoming 9.
  Sample target = sample();
  keyed.apply_to(target, kApplied);
  Sample expected = sample();
  expected.note = "n";
  EXPECT_EQ(target, expected) << "count is read but never applied";

  // Positions follow the fields that have the use: note, active, count, slot.
  const Patch positional = Patch::read(json::array({nullptr, false, nullptr, {{"on", true}}}), "SamplePatch",
                                       kRequested);
  // A null in a position keeps its place but sets nothing, so the false after it still lands on
  // `active`.
  EXPECT_FALSE(positional.has(&Sample::note));
  EXPECT_EQ(positional.get(&Sample::active), false);
  EXPECT_EQ(positional.get(&Sample::slot), (Slot{true, std::nullopt}));

  // Setting a field on a copy must leave the source patch as it was, so the two can't share their
  // values.
  Patch changed = positional;
  changed.set(&Sample::note, "set");
  EXPECT_EQ(changed.get(&Sample::note), "set");
  EXPECT_FALSE(positional.has(&Sample::note));

  // The expected length of 4 counts the requested fields, not all six of Sample. A patch may leave
  // fields out, but a nested record it does carry must be complete: a slot with only a label fails
  // on `on`. The error names the record by the text passed to read.
  struct Case {
    const char* name;
    json value;
    std::string error;
  } cases[] = {
      {"short", json::array({nullptr}), "invalid length 1, expected struct SamplePatch with 4 elements"},
      {"nested record", json{{"slot", {{"label", "x"}}}}, "missing field `on`"},
      {"typed", json{{"count", true}}, "invalid type: boolean `true`, expected i32"},
      {"not a record", json(nullptr), "invalid type: null, expected struct SamplePatch"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      (void)Patch::read(c.value, "SamplePatch", kRequested);
    } catch (const RecordReadError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Names and values must line up index by index for the same use, since they are meant for the same
// statement. An absent optional binds as null, the bool false as the integer 0, and the nested
// slot as its JSON text.
TEST(RecordFieldsTest, ColumnsAndBoundValuesFollowTheUse) {
  Sample s = sample();
  s.active = false;
  struct Case {
    unsigned use;
    std::vector<std::string_view> columns;
    std::vector<SqlValue> values;
  } cases[] = {
      {kInserted,
       {"id", "note", "rate", "slot"},
       {std::string("s1"), nullptr, 2.0, std::string(kDefaultSlotText)}},
      {kUpdated,
       {"note", "active", "rate", "slot"},
       {nullptr, std::int64_t{0}, 2.0, std::string(kDefaultSlotText)}},
      {kRequested,
       {"note", "active", "count", "slot"},
       {nullptr, std::int64_t{0}, std::int64_t{3}, std::string(kDefaultSlotText)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rf::column_names<Sample>(c.use), c.columns) << c.use;
    EXPECT_EQ(rf::sql_values(s, c.use).value(), c.values) << c.use;
  }
  // 0xc3 opens a two-byte UTF-8 sequence, but `(` is no continuation byte. One bad text inside the
  // nested slot refuses the whole list of values.
  s.slot.label = std::string("\xc3(");
  const auto refused = rf::sql_values(s, kInserted);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Serialization);
}

// A stored Sample row: the slot as its text, booleans as integers.
struct StoredSample {
  // Parallel to `cells`: entry i names cell i, so both need the same length and order. `extra`
  // matches no field of Sample and shows that additional columns are tolerated.
  std::vector<std::string_view> names = {"id", "note", "active", "count", "rate", "slot", "extra"};
  std::vector<SqlCell> cells = {std::string_view("s1"), std::monostate{}, std::int64_t{1}, std::int64_t{3},
                                2.0, kDefaultSlotText, BlobCell{2}};
  // Replaces the cell under the given name and leaves the row alone if no name matches. Text cells
  // are views, so the text passed in must outlive the row; the cases use literals.
  void set(std::string_view name, SqlCell cell) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) cells[i] = cell;
  }
  RowCells row() const { return {names, cells}; }
};

TEST(RecordFieldsTest, RowReadingCases) {
  // `spoil` changes a valid row before it is read. `expected` changes the default record to match
  // and is null in failing cases, where calling it would throw.
  struct Case {
    const char* name;
    std::function<void(StoredSample&)> spoil;
    std::string error;
    std::function<void(Sample&)> expected;
  } cases[] = {
      {"as stored, extra column ignored", [](StoredSample&) {}, "", [](Sample&) {}},
      {"any non-zero integer is true", [](StoredSample& r) { r.set("active", std::int64_t{-2}); }, "",
       [](Sample&) {}},
      {"zero is false", [](StoredSample& r) { r.set("active", std::int64_t{0}); }, "",
       [](Sample& s) { s.active = false; }},
      {"an integer reads as a real", [](StoredSample& r) { r.set("rate", std::int64_t{6}); }, "",
       [](Sample& s) { s.rate = 6.0; }},
      {"optional text", [](StoredSample& r) { r.set("note", std::string_view("n")); }, "",
       [](Sample& s) { s.note = "n"; }},
      {"unreadable document is the default", [](StoredSample& r) { r.set("slot", std::string_view("{oops")); }, "",
       [](Sample&) {}},
      {"document with a repeated key", [](StoredSample& r) {
         // The parser would normally accept a repeated key and keep a value for it, giving `on`
         // true. The expected result is the default slot with `on` false, so a document with a
         // repeated key is treated as unreadable.
         r.set("slot", std::string_view(R"({"on":true,"on":true})"));
       }, "", [](Sample&) {}},
      {"readable document", [](StoredSample& r) { r.set("slot", std::string_view(R"({"on":true,"label":"l"})")); },
       "", [](Sample& s) { s.slot = {true, "l"}; }},
      {"NULL in a text", [](StoredSample& r) { r.set("id", std::monostate{}); },
       "Invalid column type NULL at index: 0, name: id", nullptr},
      {"REAL in an int", [](StoredSample& r) { r.set("count", 3.0); },
       "Invalid column type REAL at index: 3, name: count", nullptr},
      {"TEXT in a bool", [](StoredSample& r) { r.set("active", std::string_view("1")); },
       "Invalid column type TEXT at index: 2, name: active", nullptr},
      {"TEXT in a real", [](StoredSample& r) { r.set("rate", std::string_view("2")); },
       "Invalid column type TEXT at index: 4, name: rate", nullptr},
      {"BLOB in an optional text", [](StoredSample& r) { r.set("note", BlobCell{1}); },
       "Invalid column type BLOB at index: 1, name: note", nullptr},
      {"int out of range", [](StoredSample& r) { r.set("count", std::int64_t{1} << 31); },
       "Integer 2147483648 out of range for column count", nullptr},
      {"not UTF-8", [](StoredSample& r) { r.set("note", std::string_view("\xff")); },
       "Invalid UTF-8 text at index: 1, name: note", nullptr},
      {"documents are read first", [](StoredSample& r) {
         // Both cells are spoiled, and the error names slot at index 5 rather than id at index 0,
         // which fixes the order of reading. It also shows that a NULL document is an error,
         // unlike text that can't be parsed.
         r.set("id", std::monostate{});
         r.set("slot", std::monostate{});
       }, "Invalid column type NULL at index: 5, name: slot", nullptr},
      {"missing column", [](StoredSample& r) { r.names[3] = "counted"; }, "Invalid column name: count", nullptr},
  };
  for (const auto& c : cases) {
    StoredSample stored;
    c.spoil(stored);
    const auto read = rf::read_row<Sample>(stored.row());
    if (c.error.empty()) {
      Sample expected = sample();
      c.expected(expected);
      // Stops the test on a failed read, because the next line dereferences the result.
      ASSERT_TRUE(read) << c.name << ": " << read.error().message();
      EXPECT_EQ(*read, expected) << c.name;
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error().kind(), ErrorKind::Database) << c.name;
      EXPECT_EQ(read.error().message(), c.error) << c.name;
    }
  }
}

TEST(RecordFieldsTest, StoredDocumentsFallBackToTheDefaultRecord) {
  // Differs from the default Slot in both fields, so falling back can't be mistaken for a
  // successful read.
  const Slot custom{true, "c"};
  struct Case {
    const char* name;
    std::string text;
    Slot expected;
  } cases[] = {
      {"blank", " \n\t", {}},
      {"empty object misses the required field", "{}", {}},
      {"trailing characters", R"({"on":true}x)", {}},
      {"another kind", "[1]", {}},
      {"nested repeated key", R"({"on":true,"label":"c","x":{"a":1,"a":2}})", {}},
      {"valid with whitespace", R"(  {"on":true,"label":"c"} )", custom},
      {"same key in two objects is fine", R"({"on":true,"label":"c","x":{"on":1}})", custom},
  };
  // No case reports an error: a text that is blank, incomplete, malformed or of another shape
  // yields the default record as a whole, never a partly filled one. Keys are checked for repeats
  // per object, at any depth tested here, even under the unknown key `x`.
  for (const auto& c : cases) EXPECT_EQ(rf::read_stored<Slot>(c.text), c.expected) << c.name;
}

TEST(RecordFieldsTest, EmbeddedFieldsStandInTheirRecordsPlace) {
  const Outer outer{"o1", {true, "x"}, 4};
  EXPECT_EQ(rf::dump_strict(rf::to_object(outer)).value(), R"({"id":"o1","on":true,"label":"x","count":4})");
  // The prefix is put before each column, including the embedded ones, which appear under their
  // own names with no trace of `slot`.
  EXPECT_EQ(rf::select_list<Outer>("o."), "o.id, o.on, o.label, o.count");
  // The embedded fields take the embedding field's uses.
  EXPECT_EQ(rf::column_names<Outer>(kInserted), (std::vector<std::string_view>{"id", "count"}));
  EXPECT_EQ(rf::column_names<Outer>(kUpdated), (std::vector<std::string_view>{"on", "label", "count"}));
  EXPECT_EQ(rf::sql_values(outer, kUpdated).value(),
            (std::vector<SqlValue>{std::int64_t{1}, std::string("x"), std::int64_t{4}}));

  EXPECT_EQ(rf::read_record<Outer>(json{{"id", "o1"}, {"on", true}, {"label", "x"}, {"count", 4}}), outer);
  // Embedded fields take positions of their own, so Outer reads four elements (id, on, label,
  // count) although its table has three entries.
  EXPECT_EQ(rf::read_record<Outer>(json::array({"o1", true, "x", 4})), outer);
  // Both returns build a std::string explicitly, because the lambda's return type is deduced and
  // the two must agree.
  auto error = [](const json& value) {
    try {
      (void)rf::read_record<Outer>(value);
      return std::string();
    } catch (const RecordReadError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(error(json{{"id", "o1"}, {"count", 4}}), "missing field `on`");
  // `count` is wrong too, but fields are read in table order with the embedded ones in place, so
  // `on` is reported first.
  EXPECT_EQ(error(json{{"id", "o1"}, {"on", 1}, {"count", "4"}}), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(error(json::array({"o1", true, "x"})), "invalid length 3, expected struct Outer with 4 elements");

  const std::vector<std::string_view> names = {"id", "on", "label", "count"};
  RowCells row{names, {std::string_view("o1"), std::int64_t{1}, std::string_view("x"), std::int64_t{4}}};
  EXPECT_EQ(rf::read_row<Outer>(row).value(), outer);
  // The index in the error is that of the flat column, 1 for `on`, and the name is the embedded
  // field's own.
  row.values[1] = std::string_view("yes");
  EXPECT_EQ(rf::read_row<Outer>(row).error().message(), "Invalid column type TEXT at index: 1, name: on");
}

}  // namespace

}  // namespace zendaro
