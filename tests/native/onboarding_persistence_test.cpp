/*
 * Runs the onboarding and privacy-consent commands by name and checks both the JSON they return
 * and the rows they leave in SQLite. Every test gets its own fixture, with the commands registered
 * before its body starts. Tests write through commands or plant rows by SQL, then read back
 * through load, progress and profile. Progress and answers have their own tables while the profile
 * row repeats the completion state, and consent is held both in a table and as JSON on the
 * profile, so many checks look at two places.
 */
#include <gtest/gtest.h>

#include "commands/onboarding_commands.hpp"
#include "store_commands_support.hpp"
#include "services/onboarding_service.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

class Onboarding : public ::testing::Test {
 protected:
  // The member s is constructed before this body runs. EXPECT_TRUE is used because the ASSERT
  // macros return from the function, which a constructor does not allow.
  Onboarding() { EXPECT_TRUE(register_onboarding_commands(s.app.registry())); }

  json load() { return s.value_of("load_onboarding_progress", json::object()); }
  // Joins the progress row into one string, with id, current_screen, completed, started_at and
  // updated_at at positions 0 to 4. The tests compare it with "none" when the table is empty.
  std::string progress() {
    return s.row("SELECT id || '|' || current_screen || '|' || completed || '|' || started_at || '|' || updated_at "
                 "FROM onboarding_progress");
  }
  // COALESCE is needed because joining NULL with || makes the whole result NULL in SQLite. Before
  // completion this reads 0|null|{}, afterwards 1|tracking|{}.
  std::string profile() {
    return s.row(fmt::format("SELECT onboarding_completed || '|' || COALESCE(onboarding_step, 'null') || '|' || "
                             "privacy_consent_data FROM user_profile WHERE id = '{}'",
                             s.owner));
  }

  test::StoreCommands s{{.families = test::record_families()}};
};

TEST_F(Onboarding, ProgressKeepsIdAndStartAndClearsCompleted) {
  s.value_of("save_onboarding_progress", {{"currentScreen", "  welcome  "}});
  const auto first = progress();
  EXPECT_EQ(load()["current_screen"], "welcome");

  s.value_of("save_onboarding_response", {{"questionKey", "onboarding-v3"}, {"value", {{"a", 1}}}});
  s.value_of("mark_onboarding_complete", json::object());
  EXPECT_EQ(load()["completed"], true);
  EXPECT_EQ(load()["current_screen"], "tracking");
  EXPECT_EQ(profile(), "1|tracking|{}");

  s.value_of("save_onboarding_progress", {{"currentScreen", "privacy"}});
  const auto again = progress();
  // Splits on '|' and keeps empty fields. The loop runs while at <= size so that a trailing empty
  // field is still pushed; for "a|b" at goes 0, 2, then 4, which is past the size of 3 and ends
  // it.
  auto split = [](const std::string& row) {
    std::vector<std::string> parts;
    for (std::size_t at = 0, next; at <= row.size(); at = next + 1) {
      next = row.find('|', at);
      if (next == std::string::npos) next = row.size();
      parts.push_back(row.substr(at, next - at));
    }
    return parts;
  };
  const auto a = split(first), b = split(again);
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(a[0], b[0]) << "id kept";
  EXPECT_EQ(a[3], b[3]) << "started_at kept";
  EXPECT_EQ(b[1], "privacy");
  EXPECT_EQ(b[2], "0") << "saving a screen clears completed";
  EXPECT_NE(b[4].find("+00:00"), std::string::npos) << "offset form, never Z: " << b[4];
  EXPECT_EQ(profile(), "1|tracking|{}") << "a saved screen leaves the profile alone";
}

TEST_F(Onboarding, ResponsesAreCanonicalAndReplacedInPlace) {
  s.value_of("save_onboarding_response",
             {{"questionKey", " practice "}, {"value", json::parse(R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":null}})")}});
  // Object keys are stored sorted at each depth, so y comes before z inside d, while the null
  // value survives. A new answer starts at version v1 with synced 0.
  EXPECT_EQ(s.row("SELECT question_key || '=' || response_value || '|' || onboarding_version || '|' || synced FROM "
                  "onboarding_responses_local"),
            R"(practice={"a":{"c":null,"d":[{"y":2,"z":1}]},"b":1}|v1|0)");
  const auto first_id = s.row("SELECT id FROM onboarding_responses_local WHERE question_key = 'practice'");

  s.value_of("save_onboarding_response", {{"questionKey", "goal"}, {"value", nullptr}});
  // Marks both rows as synced, so the 0 read below can only come from the second save.
  s.exec("UPDATE onboarding_responses_local SET synced = 1");
  s.value_of("save_onboarding_response", {{"questionKey", "practice"}, {"value", "second"}});
  EXPECT_EQ(s.row("SELECT id || '|' || response_value || '|' || synced FROM onboarding_responses_local "
                  "WHERE question_key = 'practice'"),
            first_id + R"(|"second"|0)");
  // A JSON null is stored as the text null, not as SQL NULL.
  EXPECT_EQ(s.row("SELECT response_value FROM onboarding_responses_local WHERE question_key = 'goal'"), "null");

  const auto answers = load()["responses"];
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["question_key"], "goal") << "the re-saved answer comes last";
  EXPECT_EQ(answers[1]["response_value"], "second");
  // Keys in the order the page reads them.
  const auto ordered = s.ordered_of("load_onboarding_progress", json::object());
  // A plain json object sorts its keys, which would put completed ahead of current_screen, so the
  // order is read from the ordered result.
  std::vector<std::string> keys;
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"current_screen", "completed", "responses"}));
}

TEST_F(Onboarding, StoredOddities) {
  struct Case {
    const char* what;
    const char* sql;
    json current_screen;
    bool completed;
    json first_value;
  } cases[] = {
      {"answers without a progress row", "INSERT INTO onboarding_responses_local (id, user_id, question_key, "
                                         "response_value, answered_at) VALUES ('r', '{owner}', 'k', '[1,2]', 't')",
       nullptr, false, json::array({1, 2})},
      {"completed 2 is not complete",
       "INSERT INTO onboarding_progress (id, user_id, current_screen, completed, started_at, updated_at) VALUES "
       "('p', '{owner}', 'tracking', 2, 's', 'u')",
       "tracking", false, nullptr},
      {"text that is not JSON loads as text", "INSERT INTO onboarding_responses_local (id, user_id, question_key, "
                                              "response_value, answered_at) VALUES ('r', '{owner}', 'k', 'hello', 't')",
       nullptr, false, "hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.exec("DELETE FROM onboarding_progress; DELETE FROM onboarding_responses_local");
    std::string sql = c.sql;
    // The placeholder {owner} is 7 characters long, which is the length replaced. Each statement
    // must contain it, since otherwise find returns npos and replace throws.
    sql.replace(sql.find("{owner}"), 7, s.owner);
    s.exec(sql);
    const auto state = load();
    EXPECT_EQ(state["current_screen"], c.current_screen);
    EXPECT_EQ(state["completed"], c.completed);
    if (!c.first_value.is_null()) {
      EXPECT_EQ(state["responses"][0]["response_value"], c.first_value);
    }
  }
}

TEST_F(Onboarding, MarkCompleteNeedsAnAnswer) {
  EXPECT_EQ(s.error_of("mark_onboarding_complete", json::object()),
            "Cannot mark onboarding complete without saved onboarding responses");
  EXPECT_EQ(progress(), "none");
  EXPECT_EQ(profile(), "0|null|{}");

  s.value_of("save_onboarding_response", {{"questionKey", "k"}, {"value", 1}});
  s.value_of("mark_onboarding_complete", json::object());
  // No screen was saved here, so completing creates the progress row itself. The comparison
  // started_at = updated_at yields 1 in SQLite, showing that both columns got the same time.
  EXPECT_EQ(s.row("SELECT current_screen || '|' || completed || '|' || (started_at = updated_at) FROM "
                  "onboarding_progress"),
            "tracking|1|1");
}

TEST_F(Onboarding, ResetForgetsEverythingAndConsent) {
  // Plants two independent consents: the v4 version only in the table, the v3 version only in the
  // profile JSON. Doubled braces stand for literal ones in a fmt string.
  s.exec(fmt::format("INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, "
                     "consent_text_hash) VALUES ('c1', '{0}', '2026-10-01-v4', 'a', 'sha256:x'); "
                     "UPDATE user_profile SET privacy_consent_data = "
                     "'{{\"accepted_at\":\"a\",\"consent_text_hash\":\"h\",\"policy_version\":\"2025-v3\"}}' "
                     "WHERE id = '{0}'",
                     s.owner));
  s.value_of("save_onboarding_response", {{"questionKey", "k"}, {"value", 1}});
  s.value_of("mark_onboarding_complete", json::object());
  EXPECT_EQ(s.value_of("has_privacy_consent", {{"version", " 2026-10-01-v4 "}}), true);
  EXPECT_EQ(s.value_of("has_privacy_consent", {{"version", "2025-v3"}}), true) << "the profile's record alone";

  s.value_of("reset_onboarding_progress", json::object());
  EXPECT_EQ(load(), json::parse(R"({"current_screen":null,"completed":false,"responses":[]})"));
  EXPECT_EQ(profile(), "0|null|{}");
  // Asking for both versions proves that reset cleared the table and the profile record; either
  // one left behind would still answer true.
  for (const char* version : {"2026-10-01-v4", "2025-v3"})
    EXPECT_EQ(s.value_of("has_privacy_consent", {{"version", version}}), false) << version;
}

TEST_F(Onboarding, ConsentRecordsThatNeverMatch) {
  // Each text is pasted into a quoted SQL literal, so none may contain a single quote. An empty
  // object, unparsable text, an array and a null policy_version must answer false rather than fail
  // the command.
  for (const char* data : {"{}", "not json", "[1]", "{\"policy_version\":null}"}) {
    s.exec(fmt::format("UPDATE user_profile SET privacy_consent_data = '{}' WHERE id = '{}'", data, s.owner));
    EXPECT_EQ(s.value_of("has_privacy_consent", {{"version", "v4"}}), false) << data;
  }
}

TEST_F(Onboarding, SavedConsentIsRecordedTwiceAndQueued) {
  // Starts from a synced profile without a sync_version. NULL counts as 0 and each save adds one,
  // which gives 2 after the two saves below, with synced back at 0.
  s.exec(fmt::format("UPDATE user_profile SET sync_version = NULL, synced = 1 WHERE id = '{}'", s.owner));
  s.value_of("save_privacy_consent", {{"version", " 2026-10-01-v4 "}, {"textHash", " sha256:abc "}});
  const auto id = s.row("SELECT id FROM privacy_consents_local");
  s.exec("UPDATE privacy_consents_local SET synced = 1");
  s.value_of("save_privacy_consent", {{"version", "2026-10-01-v4"}, {"textHash", "sha256:def"}});
  // Saving the same version again keeps the row's id, takes the new hash and clears synced,
  // although the first call passed the version with spaces around it.
  EXPECT_EQ(s.row("SELECT id || '|' || consent_text_hash || '|' || synced FROM privacy_consents_local"),
            id + "|sha256:def|0");
  const auto data = json::parse(
      s.row(fmt::format("SELECT privacy_consent_data FROM user_profile WHERE id = '{}'", s.owner)));
  EXPECT_EQ(data["policy_version"], "2026-10-01-v4");
  EXPECT_EQ(data["consent_text_hash"], "sha256:def");
  EXPECT_EQ(data["accepted_at"], s.row("SELECT accepted_at FROM privacy_consents_local"));
  EXPECT_EQ(s.row(fmt::format("SELECT synced || '|' || sync_version FROM user_profile WHERE id = '{}'", s.owner)),
            "0|2");
  EXPECT_EQ(s.value_of("has_privacy_consent", {{"version", "2026-10-01-v4"}}), true);
  EXPECT_EQ(s.error_of("save_privacy_consent", {{"version", " "}, {"textHash", ""}}), "version is required");
  EXPECT_EQ(s.error_of("save_privacy_consent", {{"version", "v5"}, {"textHash", " "}}), "text_hash is required");
}

TEST_F(Onboarding, BlankArgumentsAreRefused) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"save_onboarding_progress", {{"currentScreen", "  "}}, "current_screen is required"},
      {"save_onboarding_response", {{"questionKey", ""}, {"value", 1}}, "question_key is required"},
      {"has_privacy_consent", {{"version", " \t"}}, "version is required"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.error_of(c.command, c.args), c.error) << c.command;
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM onboarding_responses_local"), 0);
  EXPECT_EQ(progress(), "none");
}

}  // namespace
