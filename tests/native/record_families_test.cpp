/*
 * Checks that each record type keeps the same fields in the same order as JSON, as a table row and
 * as command arguments. Template helpers walk a type's field list, so one sample record per type
 * is enough to drive the conversions and compare the results as JSON. Stored types go through the
 * JSON, row and lenient reading checks, while request types go through argument reading. Further
 * tests fix the place of the shared input counters, the clamping of sent counters and the error
 * texts for bad arguments.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "models/activity_entry.hpp"
#include "models/app_entry.hpp"
#include "models/app_rule.hpp"
#include "models/client.hpp"
#include "models/project.hpp"
#include "models/user.hpp"
#include "models/workbook_note.hpp"
#include "commands/record_args.hpp"
#include "repositories/bound_statement.hpp"
#include "services/app_rules_service.hpp"
#include "services/checkpoint_rules.hpp"
#include "services/client_service.hpp"
#include "services/project_service.hpp"
#include "services/workbook_notes_service.hpp"

namespace zendaro {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace rf = record_fields;

template <FieldRecord R>
std::vector<std::string> field_names() {
  std::vector<std::string> out;
  for (const auto& field : rf::flat_fields<R>()) out.emplace_back(field.name);
  return out;
}

// Values come out in field order, the same order as field_names, so the two lists can be paired by
// index when binding and reading.
template <FieldRecord R>
std::vector<SqlValue> every_value(const R& record) {
  std::vector<SqlValue> out;
  rf::for_each_field(record, [&](std::string_view, unsigned, const auto& value) {
    out.push_back(rf::sql_value(value).value());
  });
  return out;
}

// JSON keys in field order, and the JSON reads back as the same record.
template <FieldRecord R>
void json_round_trip(const R& sample, std::string_view family) {
  const ordered_json out = rf::to_object(sample);
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  EXPECT_EQ(keys, field_names<R>()) << family;
  // The text is parsed into plain json, which sorts its keys, so this also shows that reading goes
  // by name and not by position.
  EXPECT_EQ(rf::to_object(rf::read_record<R>(json::parse(out.dump()))), out) << family;
  ordered_json answered = sample;
  EXPECT_EQ(answered, out) << family << ": the registry's answer is the field list's JSON";
}

// Stored in a table of the field names and read back by position, as the repositories do.
template <FieldRecord R>
void row_round_trip(const R& sample, std::string_view family) {
  // Each call opens its own in-memory database, so the table name t can be used again for the next
  // family. The columns have no declared type, so SQLite stores each value in the class it was
  // bound with.
  auto connection = db::SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(connection) << family;
  const auto names = field_names<R>();
  ASSERT_TRUE(connection->exec(fmt::format("CREATE TABLE t ({})", fmt::join(names, ", ")))) << family;
  // These views point into names, which must stay alive and unchanged while the insert is built.
  std::vector<std::string_view> columns(names.begin(), names.end());
  auto insert = connection->prepare(rf::insert_sql("t", columns));
  ASSERT_TRUE(insert) << family;
  ASSERT_TRUE(bind_values(*insert, every_value(sample))) << family;
  ASSERT_TRUE(insert->run()) << family;

  auto select = connection->prepare(fmt::format("SELECT {} FROM t", rf::select_list<R>()));
  ASSERT_TRUE(select) << family;
  auto read = find_one<R>(*select);
  ASSERT_TRUE(read) << family << ": " << read.error().message();
  ASSERT_TRUE(read->has_value()) << family;
  EXPECT_EQ(rf::to_object(**read), rf::to_object(sample)) << family;
}

// A cell of another storage class in every lenient field reads that field's record default; a
// strict field refuses it.
template <FieldRecord R>
void lenient_fields(const R& sample, std::string_view family) {
  const auto values = every_value(sample);
  // The row holds views into these strings. A deque does not move its elements when it grows at
  // the end; a vector would, and earlier views would dangle.
  std::deque<std::string> texts;
  RowCells row;
  for (std::size_t i = 0; i < values.size(); ++i) {
    row.names.push_back(rf::flat_fields<R>()[i].name);
    row.values.push_back(std::visit(
        [&](const auto& value) -> SqlCell {
          using V = std::decay_t<decltype(value)>;
          // NULL has its own cell type and text becomes a view; numbers pass through as they are.
          if constexpr (std::is_same_v<V, std::nullptr_t>) return std::monostate{};
          else if constexpr (std::is_same_v<V, std::string>) return std::string_view(texts.emplace_back(value));
          else return value;
        },
        values[i]));
  }
  const ordered_json defaults = rf::to_object(R{});
  ordered_json expected = rf::to_object(sample);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto& field = rf::flat_fields<R>()[i];
    if (!(field.uses & kLenient)) continue;
    // A blob fits none of the sample's fields, so each lenient one has to fall back to the value
    // it has in a default-built record.
    row.values[i] = BlobCell{1};
    expected[std::string(field.name)] = defaults[std::string(field.name)];
  }
  auto read = rf::read_row<R>(row);
  ASSERT_TRUE(read) << family << ": " << read.error().message();
  EXPECT_EQ(rf::to_object(*read), expected) << family;

  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto& field = rf::flat_fields<R>()[i];
    if (field.uses & kLenient) continue;
    // The copy already has blobs in its lenient fields, and that row was just read without error,
    // so the refusal can come only from the one strict field spoiled here.
    RowCells spoiled = row;
    spoiled.values[i] = BlobCell{1};
    auto refused = rf::read_row<R>(spoiled);
    ASSERT_FALSE(refused) << family << "." << field.name;
    EXPECT_EQ(refused.error().message(),
              fmt::format("Invalid column type BLOB at index: {}, name: {}", i, field.name));
  }
}

// A request read from the camelCase arguments is the record the arguments were made from.
template <FieldRecord R>
void request_round_trip(const R& sample, std::string_view family) {
  json args = json::object();
  const ordered_json out = rf::to_object(sample);
  // Goes through text because the record's JSON is the ordered kind and the reader takes the plain
  // one. Keys change on the way: idle_time becomes idleTime.
  for (const auto& [key, value] : out.items())
    args[record_args::camel_key(key)] = json::parse(value.dump());
  ArgReader reader("command", args);
  const R read = read_args<R>(reader);
  ASSERT_FALSE(reader.failed()) << family << ": " << reader.error();
  EXPECT_EQ(rf::to_object(read), rf::to_object(sample)) << family;
}

template <FieldRecord R>
void stored_family(const R& sample, std::string_view family) {
  json_round_trip(sample, family);
  row_round_trip(sample, family);
  lenient_fields(sample, family);
}

// Values are given by position, so a field added in the middle of the record shifts all that
// follow. The sample fills every field, as an empty one could hide a field that is dropped on the
// way.
ProjectRow project() {
  return {"p1", "u1", "Site", "#112233", "about", "star", "hourly", 42.5, "active", "2025-01-02T00:00:00Z",
          "2025-01-01T00:00:00Z", "2025-01-03T00:00:00Z", 1, 4, "c1"};
}

ClientRow client() {
  return {"c1", "u1", "Acme", "Ann", "a@b.c", "notes", 80.0, "archived", "2025-02-01T00:00:00Z",
          "2025-01-01T00:00:00Z", "2025-02-01T00:00:00Z", 1, 3};
}

}  // namespace

TEST(RecordFamiliesTest, EveryFamilyRoundTripsThroughJsonRowAndRequest) {
  stored_family(project(), "project");
  stored_family(ProjectEntryRow{"t1", "p1", 3600, 3000, 500, 100, 50.0, 60.0, "c", "u"}, "project totals");
  stored_family(TrayProjectRow{"p1", "Site"}, "tray project");
  stored_family(client(), "client");
  stored_family(WorkbookNoteRow{"n1", "u1", "2025-01-01T10:00:00Z", "2025-01-01", "body", "manual", "e1", "p1", "c",
                                "u"},
                "workbook note");
  stored_family(AppRuleRow{"r1", "u1", "Editor", "/usr/bin/editor", false, "c", "u", "p1"}, "app rule");
  // The inner braces fill the part that holds the segment's own fields, and the ids follow it; the
  // app entry insert below has the same nesting.
  stored_family(
      AppEntryRangeRow{{"Editor", "main.cpp", "icon", "s", "e", 60, 40, 15, 5, 0.5, 0.9}, "a1", "u1", "p1", "e1"},
      "app entry");
  stored_family(AppEntrySummary{"p1", "Editor", "main.cpp", "icon", 60, 40, 15, 5, 2, "Work", 0.5, 0.9},
                "app entry summary");
  stored_family(AppProjectSeconds{"p1", 120}, "app project seconds");
  stored_family(ActivityEntryRow{"x1", "e1", 1, 2, 3, 6, 7, 8, 9.5, 0.4, 0.8, 1700000000000}, "activity counters");
  stored_family(UserProfile::new_profile("Ann", "a@b.c", "Europe/Berlin", time::now()), "user profile");
  // The delete outcomes are answers to a command and not stored rows, so just their JSON is
  // checked.
  json_round_trip(DeleteProjectOutcome{2, 5700}, "project delete");
  json_round_trip(DeleteClientOutcome{3}, "client delete");

  const AppEntryInsert segment{{"Editor", "main.cpp", "icon", "s", "e", 60, 40, 15, 5, 0.5, 0.9}, "e1", "p1"};
  json_round_trip(segment, "app entry insert");
  request_round_trip(segment, "app entry insert");
  const CheckpointRequest checkpoint{"e1", 60, 40, 15, 5, 3, true, "end", "last", 1, 2, 3, 6, 7, 8, 9.5, 0.4};
  json_round_trip(checkpoint, "checkpoint");
  request_round_trip(checkpoint, "checkpoint");
  json_round_trip(ActivityCounterDelta{{1, 2, 3, 6, 7, 8, 9.5}, 0.4}, "counter delta");

  // For these requests just the way in from arguments is checked; reading must give back every
  // field of the sample.
  const CreateProjectRequest create{"Site", "#112233", "about", "star", "hourly", 42.5, "c1"};
  const ProjectPatch patch{"Site", "#112233", "about", "star", "active", "fixed", 800.0};
  const ClientRequest client_request{"Acme", "Ann", "a@b.c", "notes", 80.0};
  const NoteCreateRequest note{{"body", "2025-01-01T10:00:00Z", "e1", "p1"}, "manual"};
  const NoteEditRequest note_edit{{"body", "2025-01-01T10:00:00Z", "e1", "p1"}, "n1"};
  const AppRuleRequest rule{"r1", "Editor", "/usr/bin/editor", false};
  request_round_trip(create, "project create");
  request_round_trip(patch, "project update");
  request_round_trip(client_request, "client create and update");
  request_round_trip(note, "note create");
  request_round_trip(note_edit, "note update");
  request_round_trip(rule, "app rule upsert");
}

TEST(RecordFamiliesTest, TheInputCountersStandOnceInEveryForm) {
  const std::vector<std::string> counters = {"left_clicks", "right_clicks", "middle_clicks", "total_clicks",
                                             "keystrokes",  "scroll_count", "mouse_distance"};
  // Puts the seven counters between a type's own leading and trailing fields, so the expected
  // lists below differ in what surrounds the block but not in its order.
  auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), counters.begin(), counters.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  EXPECT_EQ(field_names<ActivityEntryRow>(),
            with({"id", "time_entry_id"}, {"avg_intensity", "peak_intensity", "created_at"}));
  EXPECT_EQ(field_names<ActivityCounterDelta>(), with({}, {"intensity"}));
  // The seven counters plus intensity make eight columns.
  EXPECT_EQ(rf::column_names<ActivityCounterDelta>(kUpdated).size(), counters.size() + 1);
  EXPECT_EQ(field_names<CheckpointRequest>(),
            with({"id", "duration", "productive_time", "idle_time", "break_time", "context_switches_count",
                  "is_active", "end_time", "last_activity_at"},
                 {"intensity"}));

  // A counter a checkpoint leaves out or sends below zero adds nothing.
  SentCounters sent;
  sent.left_clicks = 4;
  sent.right_clicks = -2;
  sent.keystrokes = 0;
  sent.mouse_distance = 2.5;
  // 4 and 2.5 pass through, -2 becomes 0, and the counters that were never set count as 0 too.
  EXPECT_EQ(rf::to_object(added_counters(sent)), rf::to_object(CounterValues{4, 0, 0, 0, 0, 0, 2.5}));
  sent.mouse_distance = -1;
  EXPECT_EQ(added_counters(sent).mouse_distance, 0.0);
  // NaN compares false with every number, so a plain test for values below zero would let it
  // through and spoil the sum.
  sent.mouse_distance = std::nan("");
  EXPECT_EQ(added_counters(sent).mouse_distance, 0.0);
}

TEST(RecordFamiliesTest, RequestKeysAreTheCamelCaseOfTheFieldNames) {
  EXPECT_EQ(record_args::camel_key("middle_clicks"), "middleClicks");
  EXPECT_EQ(record_args::camel_key("context_switches_count"), "contextSwitchesCount");
  EXPECT_EQ(record_args::camel_key("id"), "id");

  // A request's first bad argument is named with the argument reader's text; later ones are not read.
  const json bad = {{"id", "e1"}, {"idleTime", "5"}, {"endTime", 3}};
  ArgReader reader("checkpoint_tracking_local", bad);
  read_args<CheckpointRequest>(reader);
  ASSERT_TRUE(reader.failed());
  // rfind with start 0 matches at the beginning or not at all, so this is a prefix check that
  // leaves the rest of the text open.
  EXPECT_EQ(reader.error().rfind("invalid args `idleTime` for command `checkpoint_tracking_local`: ", 0), 0u)
      << reader.error();
  const json partial = {{"timeEntryId", "e1"}};
  ArgReader missing("insert_app_entry_local", partial);
  read_args<AppEntryInsert>(missing);
  // Here appName is required, so leaving it out is an error, and the text wraps the missing key
  // message in the invalid argument message.
  EXPECT_EQ(missing.error(), invalid_args_text("appName", "insert_app_entry_local",
                                               missing_key_text("insert_app_entry_local", "appName")));
}

}  // namespace zendaro
