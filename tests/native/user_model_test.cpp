/*
 * Pins down how a user profile moves between its forms: JSON sent out, create and update requests
 * read in, the work schedule kept as text, and a database row. Field order, defaults and error
 * texts are compared exactly, so a change to the field table or a message shows up here. Requests
 * are strict and fail with a precise message, while a stored work schedule that can't be read
 * falls back to the default week. StoredRow turns a profile into row cells so that reading a row
 * can be tested without a database.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>

#include "models/user.hpp"
#include "registry/args.hpp"
#include "util/ids.hpp"

using namespace zendaro;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Compact and in weekday order, because it is compared character by character with the written
// schedule as well as parsed for use as input.
constexpr const char* kDefaultWeekText = R"({"monday":{"enabled":true,"start":"09:00","end":"17:00"},)"
                                         R"("tuesday":{"enabled":true,"start":"09:00","end":"17:00"},)"
                                         R"("wednesday":{"enabled":true,"start":"09:00","end":"17:00"},)"
                                         R"("thursday":{"enabled":true,"start":"09:00","end":"17:00"},)"
                                         R"("friday":{"enabled":true,"start":"09:00","end":"17:00"},)"
                                         R"("saturday":{"enabled":false,"start":null,"end":null},)"
                                         R"("sunday":{"enabled":false,"start":null,"end":null}})";

// The error text of reading value as an update request, or "" when it reads.
std::string update_error(const json& value) {
  try {
    (void)read_update_user_request(value);
    return "";
  } catch (const RecordReadError& e) {
    return e.what();
  }
}

// Catches only RecordReadError, as update_error does, so another exception type fails the test
// instead of passing for a message.
std::string create_error(const json& value) {
  try {
    (void)read_create_user_request(value);
    return "";
  } catch (const RecordReadError& e) {
    return e.what();
  }
}

// The other six days stay valid, so an error in a case built with this can only come from monday.
json week_with(const json& monday) {
  json week = json::parse(kDefaultWeekText);
  week["monday"] = monday;
  return week;
}

}  // namespace

TEST(UserModelTest, FreshProfileJsonHasEveryKeyInRecordOrderWithTheDefaults) {
  const auto now = time::parse_rfc3339("2024-03-05T10:20:30.250Z").value();
  const UserProfile profile = UserProfile::new_profile("Ada", "ada@example.com", "Europe/Berlin", now);
  // An ordered_json keeps the order in which keys were written; a plain json would sort them and
  // hide a wrong order.
  const ordered_json out = profile_json(profile);

  // Asserted before the loop below, which steps through kUserProfileFields by index and relies on
  // the two having matching lengths.
  ASSERT_EQ(out.size(), 75u);
  size_t i = 0;
  for (const auto& [key, value] : out.items()) EXPECT_EQ(key, kUserProfileFields[i++].name);
  EXPECT_EQ(out.begin().key(), "id");
  EXPECT_EQ((--out.end()).key(), "sync_version");

  int trues = 0, falses = 0;
  for (const auto& [key, value] : out.items()) {
    // The conditional picks one of the two counters itself, so the increment lands on that
    // variable. A default that flips moves one from one total to the other, and a new boolean
    // field changes their sum of 38.
    if (value.is_boolean()) (value.get<bool>() ? trues : falses)++;
  }
  EXPECT_EQ(trues, 16);
  EXPECT_EQ(falses, 22);

  EXPECT_TRUE(ids::is_uuid(out["id"].get<std::string>()));
  EXPECT_EQ(out["idle_threshold_minutes"], 120);
  EXPECT_EQ(out["candle_global_combined_offset"], -315);
  for (const char* key :
       {"auth_user_id", "avatar_url", "onboarding_step", "project_check_in_choice_at", "default_template_id"})
    EXPECT_TRUE(out[key].is_null()) << key;
  // The input ended in Z and had 250 milliseconds; the output keeps the fraction and writes the
  // offset as +00:00.
  EXPECT_EQ(out["created_at"], "2024-03-05T10:20:30.250+00:00");
  EXPECT_EQ(out["created_at"], out["updated_at"]);
  EXPECT_EQ(out["display_name"], "Ada");
  EXPECT_EQ(out["sync_version"], 1);

  const std::string text = profile_text(profile).value();
  // Neither a space after a colon nor one after a comma may appear: the text form is compact.
  EXPECT_EQ(text.find("\": "), std::string::npos);
  EXPECT_EQ(text.find(", \""), std::string::npos);
  // Whole numbers in real fields keep their ".0", so 8 hours is written 8.0 and not 8.
  EXPECT_NE(text.find(R"("daily_goal_hours":8.0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("weekly_goal_hours":40.0,"monthly_goal_hours":160.0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("default_hourly_rate":0.0,)"), std::string::npos);
  // The week is nested as an object here, not as a quoted string, unlike in a stored row.
  EXPECT_NE(text.find(std::string("\"work_schedule\":") + kDefaultWeekText + ","), std::string::npos);

  const UserProfile other = UserProfile::new_profile("Bo", std::nullopt, "UTC", now);
  EXPECT_NE(other.id, profile.id);
  // A list is the single record texts joined by commas inside brackets, with nothing added between
  // them.
  EXPECT_EQ(profiles_text({profile, other}).value(), "[" + text + "," + profile_text(other).value() + "]");
  EXPECT_EQ(profiles_text({}).value(), "[]");
}

TEST(UserModelTest, CreatedAtCarriesAFractionOnlyWhenThereIsOne) {
  const auto whole = time::parse_rfc3339("2024-03-05T10:20:30Z").value();
  // With zero milliseconds the fraction is left out altogether, not written as ".000".
  EXPECT_EQ(UserProfile::new_profile("A", std::nullopt, "UTC", whole).created_at, "2024-03-05T10:20:30+00:00");
}

TEST(UserModelTest, DefaultWeekTextIsTheStoredForm) {
  EXPECT_EQ(work_schedule_text(WorkSchedule::default_week()).value(), kDefaultWeekText);
  EXPECT_EQ(DaySchedule::weekday(), (DaySchedule{true, "09:00", "17:00"}));
}

TEST(UserModelTest, TextThatIsNotUtf8IsASerializationError) {
  WorkSchedule week;
  // The bytes ff and fe occur nowhere in valid UTF-8. The writer must hand back an error value for
  // them and not let an exception escape.
  week.monday.start = std::string("\xff\xfe");
  const auto text = work_schedule_text(week);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind(), ErrorKind::Serialization);
}

TEST(UserModelTest, UpdateRequestReadingCases) {
  // A request may also come as an array, with one element per field in order. The 67 nulls give
  // nothing but are a valid length; the copies one shorter and one longer test both sides of that
  // limit.
  json positional67 = json::array();
  for (int i = 0; i < 67; ++i) positional67.push_back(nullptr);
  json positional66 = positional67;
  positional66.erase(positional66.begin());
  json positional68 = positional67;
  positional68.push_back(nullptr);

  // An empty error means the value reads. Integer fields refuse a number written with a fraction,
  // even 30.0, and anything outside 32 bits: 2147483648 is one above the highest value and
  // -2147483649 one below the lowest. Null is fine for a field of the request, but not for enabled
  // inside a day or for the request itself.
  struct Case {
    const char* name;
    json value;
    std::string error;
  } cases[] = {
      {"empty object", json::object(), ""},
      {"all keys null", json{{"display_name", nullptr}, {"email", nullptr}, {"work_schedule", nullptr}}, ""},
      {"camelCase and unknown keys ignored", json{{"displayName", 5}, {"id", 7}, {"synced", "x"}}, ""},
      {"int 30", json{{"idle_threshold_minutes", 30}}, ""},
      {"int with fraction", json{{"idle_threshold_minutes", 30.5}},
       "invalid type: floating point `30.5`, expected i32"},
      {"int written 30.0", json::parse(R"({"idle_threshold_minutes":30.0})"),
       "invalid type: floating point `30.0`, expected i32"},
      {"int above range", json::parse(R"({"idle_threshold_minutes":2147483648})"),
       "invalid value: integer `2147483648`, expected i32"},
      {"int below range", json::parse(R"({"break_interval_minutes":-2147483649})"),
       "invalid value: integer `-2147483649`, expected i32"},
      {"bool as text", json{{"theme", "dark"}, {"play_sounds", "yes"}},
       R"(invalid type: string "yes", expected a boolean)"},
      {"text as number", json{{"theme", 1}}, "invalid type: integer `1`, expected a string"},
      {"real as text", json{{"daily_goal_hours", "8"}}, R"(invalid type: string "8", expected f64)"},
      {"day as a boolean", json{{"work_schedule", week_with(true)}},
       "invalid type: boolean `true`, expected struct DaySchedule"},
      {"schedule missing tuesday",
       json{{"work_schedule", {{"monday", {{"enabled", true}, {"start", "09:00"}, {"end", "17:00"}}}}}},
       "missing field `tuesday`"},
      {"day without enabled", json{{"work_schedule", week_with(json{{"start", "08:00"}})}}, "missing field `enabled`"},
      {"day with enabled null", json{{"work_schedule", week_with(json{{"enabled", nullptr}})}},
       "invalid type: null, expected a boolean"},
      {"schedule as text", json{{"work_schedule", "mon-fri"}},
       R"(invalid type: string "mon-fri", expected struct WorkSchedule)"},
      {"positional 67 nulls", positional67, ""},
      {"positional 66", positional66, "invalid length 66, expected struct UpdateUserRequest with 67 elements"},
      {"positional 68", positional68, "invalid length 68, expected fewer elements in array"},
      {"not a record", json("x"), R"(invalid type: string "x", expected struct UpdateUserRequest)"},
      {"null request", json(nullptr), "invalid type: null, expected struct UpdateUserRequest"},
  };
  for (const auto& c : cases) EXPECT_EQ(update_error(c.value), c.error) << c.name;
}

TEST(UserModelTest, UpdateRequestValuesAsRead) {
  const auto empty = read_update_user_request(json::object());
  const auto nulls = read_update_user_request(json{{"display_name", nullptr}, {"idle_threshold_minutes", nullptr}});
  // A key set to null and a key left out both count as not given, so a request can't clear a field
  // by sending null.
  EXPECT_FALSE(empty.has(&UserProfile::display_name) || nulls.has(&UserProfile::display_name) ||
               nulls.has(&UserProfile::idle_threshold_minutes));

  const auto camel = read_update_user_request(json{{"displayName", "Camel"}, {"display_name", "Snake"}});
  // Only the snake_case key is read; the camelCase one is skipped as unknown and neither overrides
  // nor conflicts.
  EXPECT_EQ(camel.get(&UserProfile::display_name), "Snake");

  const auto goal = read_update_user_request(json{{"daily_goal_hours", 8}, {"idle_threshold_minutes", 30}});
  // An integer is accepted for a real field and becomes 8.0, though a real is refused for an
  // integer field.
  EXPECT_EQ(goal.get(&UserProfile::daily_goal_hours), 8.0);
  EXPECT_EQ(goal.get(&UserProfile::idle_threshold_minutes), 30);

  json week = json::parse(kDefaultWeekText);
  // Inside a day, start may be null and an unknown key is ignored.
  week["saturday"] = {{"enabled", true}, {"start", nullptr}, {"end", "12:00"}, {"note", "ignored"}};
  // A day may be an array too, read as enabled, start and end in that order.
  week["sunday"] = json::array({false, nullptr, nullptr});
  const auto schedule = read_update_user_request(json{{"work_schedule", week}});
  const auto given_week = schedule.get(&UserProfile::work_schedule);
  ASSERT_TRUE(given_week);
  EXPECT_EQ(given_week->saturday, (DaySchedule{true, std::nullopt, "12:00"}));
  EXPECT_EQ(given_week->monday, DaySchedule::weekday());

  // Positions follow the order of the request's fields, so inserting or moving a field changes
  // what an array means. Index 66 is the last of the 67.
  json positional = json::array();
  for (int i = 0; i < 67; ++i) positional.push_back(nullptr);
  positional[1] = "Positional";  // display_name
  positional[66] = 7;            // candle_global_flame_offset
  const auto by_position = read_update_user_request(positional);
  EXPECT_EQ(by_position.get(&UserProfile::display_name), "Positional");
  EXPECT_EQ(by_position.get(&UserProfile::candle_global_flame_offset), 7);
}

// Here display_name and timezone are required, and null doesn't stand in for them; email and
// daily_goal_hours may be left out. An array must carry all four in the order name, email,
// timezone, hours, with null for an email not given.
TEST(UserModelTest, CreateRequestReadingCases) {
  struct Case {
    const char* name;
    json value;
    std::string error;
  } cases[] = {
      {"minimal", json{{"display_name", "Ada"}, {"timezone", "UTC"}}, ""},
      {"missing display_name", json{{"timezone", "UTC"}}, "missing field `display_name`"},
      {"missing timezone", json{{"display_name", "Ada"}}, "missing field `timezone`"},
      {"null timezone", json{{"display_name", "Ada"}, {"timezone", nullptr}}, "invalid type: null, expected a string"},
      {"positional", json::array({"Ada", nullptr, "UTC", 8}), ""},
      {"positional short", json::array({"Ada", nullptr, "UTC"}),
       "invalid length 3, expected struct CreateUserRequest with 4 elements"},
      {"number", json(3), "invalid type: integer `3`, expected struct CreateUserRequest"},
  };
  for (const auto& c : cases) EXPECT_EQ(create_error(c.value), c.error) << c.name;

  const auto request = read_create_user_request(
      json{{"display_name", " Ada "}, {"email", "a@b.c"}, {"timezone", "UTC"}, {"daily_goal_hours", 24}});
  // Reading keeps the spaces around the name, so trimming is not part of this step.
  EXPECT_EQ(request.display_name, " Ada ");
  EXPECT_EQ(request.email, "a@b.c");
  EXPECT_EQ(request.daily_goal_hours, 24.0);
}

TEST(UserModelTest, ArgumentReaderWrapsTheRecordMessage) {
  // The request has a schedule with monday alone, so the first missing day, tuesday, is the one
  // reported.
  const json args = {{"id", "u"},
                     {"request", {{"work_schedule", {{"monday", json::parse(kDefaultWeekText)["monday"]}}}}}};
  ArgReader reader("update_user", args);
  (void)reader.text("id");
  (void)reader.record<UpdateUserRequest>("request");
  // The reader keeps the failure instead of throwing it, so calls can follow one another and be
  // checked once at the end. Its message puts the argument and command names before the record's
  // own text.
  ASSERT_TRUE(reader.failed());
  EXPECT_EQ(reader.error(), "invalid args `request` for command `update_user`: missing field `tuesday`");
}

TEST(UserModelTest, StoredWorkScheduleFallsBackToTheDefaultWeek) {
  WorkSchedule custom;
  // An enabled sunday sets this week apart from the default, so a fallback can't be mistaken for a
  // successful read.
  custom.sunday = DaySchedule{true, "10:00", "14:00"};
  const std::string custom_text = work_schedule_text(custom).value();

  // A fallback is silent: the function returns a week and no error. A repeated key spoils the
  // whole text, even though the first monday was complete. In that case the substr drops the
  // closing brace so that a second monday can be added before a new one.
  struct Case {
    const char* name;
    std::string text;
    WorkSchedule expected;
  } cases[] = {
      {"empty object", "{}", WorkSchedule::default_week()},
      {"empty", "", WorkSchedule::default_week()},
      {"whitespace", " \n\t ", WorkSchedule::default_week()},
      {"not json", "mon-fri 9-5", WorkSchedule::default_week()},
      {"trailing characters", custom_text + "x", WorkSchedule::default_week()},
      {"another kind", "[1,2]", WorkSchedule::default_week()},
      {"repeated key", custom_text.substr(0, custom_text.size() - 1) + R"(,"monday":{"enabled":false}})",
       WorkSchedule::default_week()},
      {"day without enabled",
       R"({"monday":{},"tuesday":{},"wednesday":{},"thursday":{},"friday":{},)"
       R"("saturday":{},"sunday":{}})",
       WorkSchedule::default_week()},
      {"valid", custom_text, custom},
      {"valid with surrounding whitespace", "  " + custom_text + "\n", custom},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stored_work_schedule(c.text), c.expected) << c.name;
}

TEST(UserModelTest, ApplyCopiesEveryGivenEditableFieldAndNothingElse) {
  // A request that gives every one of the 67 fields a value that differs from the defaults.
  const UserProfile before = UserProfile::new_profile("Ada", "ada@example.com", "UTC", time::now());
  const ordered_json defaults = profile_json(before);
  json request = json::object();
  WorkSchedule week;
  week.saturday = DaySchedule{true, "08:00", "12:00"};
  for (const auto& field : kUserProfileFields) {
    // Takes only fields an update request can carry, as the field table marks them.
    if (!(field.uses & kRequested)) continue;
    // The type of the default decides the new value: booleans flip, integers grow by 7, reals by
    // 0.5, and the week gets an enabled saturday. Text and null defaults take the last branch and
    // become "new-" plus the field name.
    const auto& old = defaults[std::string(field.name)];
    json value;
    if (old.is_boolean()) value = !old.get<bool>();
    else if (old.is_number_integer()) value = old.get<int>() + 7;
    else if (old.is_number_float()) value = old.get<double>() + 0.5;
    else if (old.is_object()) value = json::parse(work_schedule_text(week).value());
    else value = std::string("new-") + std::string(field.name);
    request[std::string(field.name)] = value;
  }

  UserProfile after = before;
  apply_given_fields(read_update_user_request(request), after);
  const ordered_json out = profile_json(after);
  for (const auto& field : kUserProfileFields) {
    // auth_user_id can be sent in a request but is never applied, which the check after this loop
    // confirms.
    if (!(field.uses & kRequested) || field.name == "auth_user_id") continue;
    // Writing and parsing again turns the ordered value into a plain json, so the week compares by
    // content and not by key order.
    EXPECT_EQ(json::parse(out[std::string(field.name)].dump()), request[std::string(field.name)]) << field.name;
  }
  EXPECT_EQ(after.auth_user_id, std::nullopt);
  // These eight and the 67 request fields make up the 75 keys of the record, so each field is
  // checked either as changed or as kept.
  for (const char* untouched : {"id", "onboarding_completed", "onboarding_step", "project_check_in_choice_at",
                                "created_at", "updated_at", "synced", "sync_version"})
    EXPECT_EQ(out[untouched], defaults[untouched]) << untouched;

  UserProfile unchanged = before;
  // A request whose only field is null must leave the profile as it was.
  apply_given_fields(read_update_user_request(json{{"default_template_id", nullptr}}), unchanged);
  EXPECT_EQ(unchanged, before);
}

namespace {

// A stored row as the table would hold the profile: booleans as integers, the week as text.
struct StoredRow {
  // Cells follow the record's key order, so a cell's position equals the column index quoted in
  // read errors. keys and cells must stay the same length and in step.
  explicit StoredRow(const UserProfile& profile) {
    const ordered_json out = profile_json(profile);
    for (const auto& [key, value] : out.items()) {
      keys.push_back(key);
      if (value.is_boolean()) cells.push_back(std::int64_t{value.get<bool>() ? 1 : 0});
      else if (value.is_number_integer()) cells.push_back(value.get<std::int64_t>());
      else if (value.is_number_float()) cells.push_back(value.get<double>());
      else if (value.is_null()) cells.push_back(std::monostate{});
      else cells.push_back(text(value.is_string() ? value.get<std::string>() : value.dump()));
    }
  }
  // Cells hold views, so the characters need an owner that stays put. A deque doesn't move its
  // elements when it grows at the end; a vector would, and short strings would leave their views
  // dangling.
  std::string_view text(std::string value) { return texts.emplace_back(std::move(value)); }
  // Stores the cell as given, without copying text: a view passed in must outlast the row. An
  // unknown key changes nothing.
  void set(std::string_view key, SqlCell cell) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) cells[i] = cell;
  }
  // Removes the name and the cell together; dropping only one would shift later values under wrong
  // names. Keys are unique here, so at most one column goes.
  void erase(std::string_view key) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) {
        keys.erase(keys.begin() + static_cast<long>(i));
        cells.erase(cells.begin() + static_cast<long>(i));
      }
  }
  // The copied cells still point into texts, so this object must outlive the returned row.
  RowCells row() const {
    RowCells r;
    for (const auto& k : keys) r.names.push_back(k);
    r.values = cells;
    return r;
  }

  std::vector<std::string> keys;
  std::vector<SqlCell> cells;
  std::deque<std::string> texts;
};

}  // namespace

TEST(UserModelTest, RowReadsBackTheStoredProfile) {
  UserProfile profile = UserProfile::new_profile("Ada", "ada@example.com", "Europe/Berlin", time::now());
  profile.work_schedule.sunday = DaySchedule{true, "10:00", "12:00"};
  profile.onboarding_step = "welcome";
  StoredRow stored(profile);
  // A column the profile doesn't know is ignored, so a table with extra columns still reads.
  stored.keys.push_back("privacy_consent_data");
  stored.cells.push_back(stored.text("{}"));
  EXPECT_EQ(map_user_row(stored.row()).value(), profile);

  StoredRow loose(profile);
  // Booleans are integers in the row, and anything but zero is true, so 2 and -1 both read as
  // true.
  loose.set("onboarding_completed", std::int64_t{2});
  loose.set("play_sounds", std::int64_t{-1});
  // A real column may hold an integer cell; 6 reads as 6.0.
  loose.set("daily_goal_hours", std::int64_t{6});
  const UserProfile read = map_user_row(loose.row()).value();
  EXPECT_TRUE(read.onboarding_completed);
  EXPECT_TRUE(read.play_sounds);
  EXPECT_EQ(read.daily_goal_hours, 6.0);
}

TEST(UserModelTest, RowWithABadWorkScheduleReadsTheDefaultWeek) {
  UserProfile profile = UserProfile::new_profile("Ada", std::nullopt, "UTC", time::now());
  // A disabled monday makes the profile's own week differ from the default, so the expected result
  // can only come from the fallback.
  profile.work_schedule.monday.enabled = false;
  // The last text is valid JSON but lacks six days, and it falls back as a whole: monday isn't
  // kept on its own.
  for (const char* text : {"{}", "", "   ", "garbage", R"({"monday":{"enabled":true}})"}) {
    StoredRow stored(profile);
    stored.set("work_schedule", std::string_view(text));
    EXPECT_EQ(map_user_row(stored.row()).value().work_schedule, WorkSchedule::default_week()) << text;
  }
}

// Each spoil function damages one cell of a good row. The index in a message counts columns from
// zero, so sync_version, the last of 75, is 74. A null schedule is an error, unlike a bad schedule
// text. 1 << 40 is 1099511627776, too big for a 32-bit field, and "\xc3(" starts a two-byte
// character without its second byte.
TEST(UserModelTest, RowReadFailures) {
  const UserProfile profile = UserProfile::new_profile("Ada", std::nullopt, "UTC", time::now());
  struct Case {
    const char* name;
    std::function<void(StoredRow&)> spoil;
    std::string_view message;
  } cases[] = {
      {"NULL real", [](StoredRow& r) { r.set("daily_goal_hours", std::monostate{}); },
       "Invalid column type NULL at index: 9, name: daily_goal_hours"},
      {"NULL bool", [](StoredRow& r) { r.set("onboarding_completed", std::monostate{}); },
       "Invalid column type NULL at index: 5, name: onboarding_completed"},
      {"NULL schedule", [](StoredRow& r) { r.set("work_schedule", std::monostate{}); },
       "Invalid column type NULL at index: 7, name: work_schedule"},
      {"NULL text", [](StoredRow& r) { r.set("theme", std::monostate{}); },
       "Invalid column type NULL at index: 23, name: theme"},
      {"text in an int", [](StoredRow& r) { r.set("break_interval_minutes", std::string_view("50")); },
       "Invalid column type TEXT at index: 14, name: break_interval_minutes"},
      {"real in an int", [](StoredRow& r) { r.set("sync_version", 1.0); },
       "Invalid column type REAL at index: 74, name: sync_version"},
      {"blob in a text", [](StoredRow& r) { r.set("display_name", BlobCell{4}); },
       "Invalid column type BLOB at index: 2, name: display_name"},
      {"int out of range", [](StoredRow& r) { r.set("focus_duration_minutes", std::int64_t{1} << 40); },
       "Integer 1099511627776 out of range for column focus_duration_minutes"},
      {"text not UTF-8", [](StoredRow& r) { r.set("language", std::string_view("\xc3(")); },
       "Invalid UTF-8 text at index: 19, name: language"},
      {"missing column", [](StoredRow& r) { r.erase("candle_global_wick_offset"); },
       "Invalid column name: candle_global_wick_offset"},
  };
  for (const auto& c : cases) {
    // A new row for each case keeps one case's damage out of the next.
    StoredRow stored(profile);
    c.spoil(stored);
    const auto read = map_user_row(stored.row());
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().kind(), ErrorKind::Database) << c.name;
    EXPECT_EQ(read.error().message(), c.message) << c.name;
  }
}
