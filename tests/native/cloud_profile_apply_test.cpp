/*
 * Applies batches of hosted profile, onboarding answer and consent rows to a local store through
 * the apply_cloud_sync_batch command and reads the tables back with SQL. The tests cover single
 * values, the creation of a missing profile, the merge with a newer local one, answers and
 * consents, the completion of onboarding, and a batch that fails. They share AccountStore, which
 * holds the clock still and starts with an empty outbox, so that a count of open events shows
 * whether an applied row was queued for upload again.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/sync_commands.hpp"
#include "services/cloud_profile_apply.hpp"
#include "store_commands_support.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;
namespace apply = cloud_profile_apply;

namespace {

constexpr const char* kNow = "2026-01-05T12:00:00Z";
// The same instant as kNow, spelled the way the store is expected to hold it when a cloud row
// brings no stamp. Columns are compared as text, so the two spellings cannot stand in for each
// other.
constexpr const char* kNowStamp = "2026-01-05T12:00:00+00:00";
// Earlier than the updated_at values the cloud rows carry here, so a hosted profile wins the merge
// unless a test moves the local stamp.
constexpr const char* kLocalStamp = "2026-01-01T00:00:00Z";

// The owner's profile linked to the hosted account of the same id, its stamp well before kNow
// (the clock held there), and nothing queued.
struct AccountStore {
  AccountStore() : s({.families = test::record_families({register_sync_commands}), .start = test::instant(kNow), .tick = false}) {
    s.app.profiles().cache_identity({"local-profile", "device-1", s.owner});
    // The outbox is emptied after the update, so an event that the update queues is not taken for
    // one from an applied batch.
    s.exec(fmt::format("UPDATE user_profile SET updated_at = '{}'; DELETE FROM sync_outbox", kLocalStamp));
  }

  // Gives back the raw outcome, for tests that expect an error. Within this struct the name hides
  // the namespace alias apply; in apply::kTextColumns the lookup before :: considers no functions,
  // so the tests can use both.
  Outcome apply(const std::string& type, const json& rows) {
    return s.call("apply_cloud_sync_batch", {{"authUserId", s.owner}, {"entityType", type}, {"rows", rows}});
  }
  // For batches that should succeed. A failure is recorded with its error and a null value comes
  // back, so indexing the returned temporary with applied_count gives null, which does not equal
  // the expected 1.
  json applied(const std::string& type, const json& rows) {
    auto answer = apply(type, rows);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? json(*answer) : json();
  }
  json profile(json fields = json::object()) {
    json row = {{"auth_user_id", s.owner}};
    row.update(fields);
    return row;
  }
  // A key in more replaces the default whole: a response_value passed there is not merged with the
  // step object, and a null answered_at takes the place of the stamp.
  json answer(const std::string& id, const std::string& key, json more = json::object()) {
    json row = {{"id", id}, {"user_id", s.owner}, {"question_key", key}, {"response_value", {{"step", key}}},
                {"answered_at", "2026-01-05T09:00:00Z"}};
    row.update(more);
    return row;
  }
  // quote() keeps the SQL type visible: text comes back in single quotes, a number bare and a null
  // as the word NULL. The text '978' and the number 978 therefore do not match, and a null column
  // differs from the fallback.
  std::string column(const std::string& name) {
    return s.text("SELECT quote(" + name + ") FROM user_profile WHERE id = '" + s.owner + "'").value_or("<no row>");
  }
  // The type is a LIKE pattern: the default % takes in every entity type, and an underscore
  // matches any one character. Events in other statuses are left out, so 0 does not mean that the
  // outbox is empty.
  std::int64_t open_events(const std::string& type = "%") {
    return s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type LIKE '" + type +
                   "' AND status IN ('pending', 'syncing', 'failed')");
  }

  test::StoreCommands s;
};

}  // namespace

// The place is chosen before the value is read. With an empty theme at the top and dark in
// settings_data, the empty text is chosen, reads as absent, and the column keeps auto; a null at
// the top, by contrast, lets the settings in.
TEST(CloudProfileApplyTest, ValuesAreLookedUpAtTheTopThenInSettings) {
  struct Case {
    const char* what;
    json fields;                          // of the hosted row
    std::vector<std::pair<std::string, std::string>> expected;  // column, quote() of its value after
  } cases[] = {
      {"null at the top falls back to settings", {{"theme", nullptr}, {"settings_data", {{"theme", "dark"}}}},
       {{"theme", "'dark'"}}},
      {"an empty top value is taken, then read as absent", {{"theme", ""}, {"settings_data", {{"theme", "dark"}}}},
       {{"theme", "'auto'"}}},
      {"the top wins over settings", {{"theme", "light"}, {"settings_data", {{"theme", "dark"}}}},
       {{"theme", "'light'"}}},
      {"settings that are not an object are no settings", {{"settings_data", "{\"theme\":\"dark\"}"}},
       {{"theme", "'auto'"}}},
      {"a flag as yes leaves it", {{"play_sounds", "yes"}, {"dnd_enabled", "yes"}},
       {{"play_sounds", "1"}, {"dnd_enabled", "0"}}},
      {"a flag as a fraction leaves it", {{"play_sounds", 0.5}, {"dnd_enabled", 0.5}},
       {{"play_sounds", "1"}, {"dnd_enabled", "0"}}},
      {"TRUE and false set it", {{"play_sounds", "false"}, {"dnd_enabled", "TRUE"}},
       {{"play_sounds", "0"}, {"dnd_enabled", "1"}}},
      {"a text of the wrong kind leaves it", {{"theme", json::array({"dark"})}, {"language", {{"x", 1}}}},
       {{"theme", "'auto'"}, {"language", "'English'"}}},
      {"an integer of the wrong kind leaves it", {{"data_retention_days", 2.5}, {"focus_duration_minutes", "ten"}},
       {{"data_retention_days", "14"}, {"focus_duration_minutes", "25"}}},
      {"numbers and texts as the value rules read them",
       {{"daily_goal_hours", "6.5"}, {"currency", 978}, {"idle_threshold_minutes", "300"}},
       {{"daily_goal_hours", "6.5"}, {"currency", "'978'"}, {"idle_threshold_minutes", "300"}}},
      {"JSON text of every value, strings included",
       {{"work_schedule", {{"monday", nullptr}}}, {"settings_data", {{"privacy_consent_data", "v1"}}}},
       {{"work_schedule", "'{\"monday\":null}'"}, {"privacy_consent_data", "'\"v1\"'"}}},
      {"without updated_at the stamp stays", {{"theme", "dark"}}, {{"updated_at", "'2026-01-01T00:00:00Z'"}}},
      {"the cloud's stamps and version replace the local ones",
       {{"updated_at", "2026-01-05T09:00:00Z"}, {"created_at", "2025-01-01T00:00:00Z"}, {"sync_version", 9}},
       {{"updated_at", "'2026-01-05T09:00:00Z'"}, {"created_at", "'2025-01-01T00:00:00Z'"}, {"sync_version", "9"},
        {"synced", "1"}}},
  };
  // The cases share this store. A column that the update in the loop does not name, such as
  // daily_goal_hours, carries its value into the cases after it.
  AccountStore store;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The columns the cases write, back to the new profile's values.
    store.s.exec(fmt::format("UPDATE user_profile SET theme = 'auto', language = 'English', play_sounds = 1, "
                             "dnd_enabled = 0, data_retention_days = 14, focus_duration_minutes = 25, "
                             "sync_version = 1, updated_at = '{}'; DELETE FROM sync_outbox", kLocalStamp));
    // A row counts as applied even when none of its values can be read, as with the flags sent as
    // yes.
    EXPECT_EQ(store.applied("profile", json::array({store.profile(c.fields)}))["applied_count"], 1);
    for (const auto& [name, value] : c.expected) EXPECT_EQ(store.column(name), value) << name;
    // The writes' own events are taken out again.
    EXPECT_EQ(store.open_events(), 0);
  }
}

TEST(CloudProfileApplyTest, AMissingProfileIsCreatedThenUpdated) {
  struct Case {
    const char* what;
    json fields;
    std::string display_name, email;
  } cases[] = {
      {"no name, an e-mail only in settings", {{"settings_data", {{"email", "set@example.com"}}}}, "'Zendaro User'",
       "'set@example.com'"},
      {"the row's own e-mail names it", {{"email", "top@example.com"}}, "'top@example.com'", "'top@example.com'"},
      {"a name in settings", {{"email", "top@example.com"}, {"settings_data", {{"display_name", "Ada"}}}}, "'Ada'",
       "'top@example.com'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AccountStore store;
    auto& s = store.s;
    s.exec("PRAGMA foreign_keys = OFF; DELETE FROM user_profile; PRAGMA foreign_keys = ON");
    json fields = c.fields;
    fields["theme"] = "dark";
    EXPECT_EQ(store.applied("profile", json::array({store.profile(fields)}))["applied_count"], 1);
    EXPECT_EQ(store.column("display_name"), c.display_name);
    EXPECT_EQ(store.column("email"), c.email);
    EXPECT_EQ(store.column("auth_user_id"), "'" + s.owner + "'");
    EXPECT_EQ(store.column("timezone"), "'UTC'");
    EXPECT_EQ(store.column("work_schedule"), "'{}'");
    EXPECT_EQ(store.column("privacy_consent_data"), "'{}'");
    EXPECT_EQ(store.column("daily_goal_hours"), "8.0");
    EXPECT_EQ(store.column("onboarding_completed"), "0");
    EXPECT_EQ(store.column("onboarding_step"), "NULL");
    // A row without a stamp is created at now.
    EXPECT_EQ(store.column("created_at"), std::string("'") + kNowStamp + "'");
    EXPECT_EQ(store.column("updated_at"), std::string("'") + kNowStamp + "'");
    // Two columns joined as text: synced 1 followed by sync_version 1, not the number eleven.
    EXPECT_EQ(store.column("synced") + store.column("sync_version"), "11");
    EXPECT_EQ(store.column("theme"), "'dark'");  // then updated
    EXPECT_EQ(store.open_events(), 0);
  }
}

// A row without updated_at is weighed as if stamped now, at 12:00:00. A local stamp of 11:59:59
// therefore loses and the row is applied, while 12:00:01 wins and the row is skipped.
TEST(CloudProfileApplyTest, TheMergeKeepsANewerLocalProfile) {
  struct Case {
    const char* what;
    const char* local;
    std::optional<std::string> remote;
    bool applied;
    std::string line;
  } cases[] = {
      {"no stamp against an older local one", "2026-01-05T11:59:59Z", std::nullopt, true, ""},
      {"no stamp against one past now", "2026-01-05T12:00:01Z", std::nullopt, false,
       "[SYNC_PULL] Skipping older remote user_profile:{}; local unsynced row is newer (2026-01-05T12:00:01Z > "
       "2026-01-05T12:00:00+00:00)\n"},
      {"a newer local profile", "2026-01-05T10:00:00Z", "2026-01-05T09:00:00Z", false,
       "[SYNC_PULL] Skipping older remote user_profile:{}; local unsynced row is newer (2026-01-05T10:00:00Z > "
       "2026-01-05T09:00:00Z)\n"},
      {"equal stamps go to the cloud", "2026-01-05T09:00:00Z", "2026-01-05T09:00:00Z", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AccountStore store;
    store.s.exec(fmt::format("UPDATE user_profile SET updated_at = '{}', theme = 'local'", c.local));
    json fields = {{"theme", "cloud"}};
    if (c.remote) fields["updated_at"] = *c.remote;
    log::Capture capture;
    const json answer = store.applied("profile", json::array({store.profile(fields)}));
    EXPECT_EQ(answer["applied_count"], c.applied ? 1 : 0);
    // A lost merge is no error: the row is counted as skipped, and if it has a stamp the cursor id
    // is still expected to be its account.
    EXPECT_EQ(answer["skipped_count"], c.applied ? 0 : 1);
    EXPECT_EQ(store.column("theme"), c.applied ? "'cloud'" : "'local'");
    // fmt::runtime is needed because the format text is known only at run time. With an empty line
    // the owner is an unused argument, which fmt ignores, so an applied row must leave err()
    // empty.
    EXPECT_EQ(capture.err(), fmt::format(fmt::runtime(c.line), store.s.owner));
    // A profile without an id moves the cursor id to its account.
    if (c.remote) EXPECT_EQ(answer["cursor_id"], store.s.owner);
  }
}

TEST(CloudProfileApplyTest, EveryListedColumnIsWrittenFromEitherPlace) {
  struct Column {
    std::string_view name;
    char kind;  // t text, j JSON text, f flag, i integer, n number
  };
  std::vector<Column> columns;
  // Text columns go first, while round is still low, because a stamp column puts round in its two
  // seconds digits: round 7 gives 2026-01-04T00:00:07Z.
  for (auto name : apply::kTextColumns) columns.push_back({name, 't'});
  for (auto name : apply::kJsonTextColumns) columns.push_back({name, 'j'});
  for (auto name : apply::kFlagColumns) columns.push_back({name, 'f'});
  for (auto name : apply::kIntegerColumns) columns.push_back({name, 'i'});
  for (auto name : apply::kNumberColumns) columns.push_back({name, 'n'});
  // Fixes the total over the five lists, so a column added or dropped in the service has to be
  // matched here.
  ASSERT_EQ(columns.size(), 68u);

  AccountStore store;
  auto& s = store.s;
  // Goes up with every write, so text, JSON and integer values do not repeat and the value from
  // the top cannot pass for the one from settings.
  int round = 0;
  for (const auto& column : columns) {
    for (bool in_settings : {false, true}) {
      const std::string name(column.name);
      SCOPED_TRACE(name + (in_settings ? " in settings" : " at the top"));
      ++round;
      json value;
      std::string expected;
      switch (column.kind) {
        case 't':
          // Stamps stay stamps so the merge keeps reading them as instants.
          value = name.ends_with("_at") ? fmt::format("2026-01-04T00:00:{:02}Z", round) : fmt::format("v{}", round);
          expected = "'" + value.get<std::string>() + "'";
          break;
        case 'j':
          value = {{"round", round}};
          expected = fmt::format("'{{\"round\":{}}}'", round);
          break;
        case 'f': {
          // Sends the opposite of what is stored, so an ignored write shows. A flag at 1 goes to 0
          // from the top and back to 1 from settings.
          const bool set = store.column(name) == "1";
          value = !set;
          expected = set ? "0" : "1";
          break;
        }
        case 'i':
          value = 1000 + round;
          expected = std::to_string(1000 + round);
          break;
        // Runs from 1.25 to 20.25, and a quarter is exact in binary, so the stored number and the
        // expected text agree digit for digit. Round 25 gives 6.25.
        default:
          // Inside the store's range for goals (0 to 24 hours).
          value = round % 20 + 1.25;
          expected = fmt::format("{}", round % 20 + 1.25);
      }
      json fields = in_settings ? json{{"settings_data", {{name, value}}}} : json{{name, value}};
      ASSERT_EQ(store.applied("profile", json::array({store.profile(fields)}))["applied_count"], 1);
      EXPECT_EQ(store.column(name), expected);
    }
  }

  // Keys that are no listed column change nothing, however they are spelled.
  const std::string before = s.row("SELECT widget_coach_enabled || ' ' || project_check_in_interval_minutes || ' ' || "
                                   "id || ' ' || theme FROM user_profile");
  // The stray keys are real columns outside the lists, at the top and in settings, a key with SQL
  // in it, which must not reach the statement, and a plain id, which must not rename the profile.
  const json stray = store.profile({{"widget_coach_enabled", 0},
                                    {"project_check_in_interval_minutes", 99},
                                    {"id = 'x', theme", "evil"},
                                    {"id", "x"},
                                    {"settings_data", {{"schedule_reminder_enabled", 0}}}});
  ASSERT_EQ(store.applied("profile", json::array({stray}))["applied_count"], 1);
  EXPECT_EQ(s.row("SELECT widget_coach_enabled || ' ' || project_check_in_interval_minutes || ' ' || id || ' ' || "
                  "theme FROM user_profile"),
            before);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM user_profile WHERE id = 'x' OR theme = 'evil'"), 0);
  EXPECT_EQ(store.column("schedule_reminder_enabled"), "1");
}

// Unlike the profile, these rows are not weighed by stamp: the cloud's 09:00 answer replaces the
// local 11:00 one. The match is on question_key or policy_version, and the row takes the cloud's
// id.
TEST(CloudProfileApplyTest, AnswersAndConsentsReplaceTheLocalOnesByTheirKeys) {
  AccountStore store;
  auto& s = store.s;
  // An answer and a consent made here, newer than the cloud's, each with its queued upload; the
  // answer's old id also has a tombstone.
  s.exec(fmt::format("INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
                     "VALUES ('local-a', '{0}', 'onboarding-v3', '{{\"here\":1}}', '2026-01-05T11:00:00Z'); "
                     "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
                     "VALUES ('local-c', '{0}', '2026-01', '2026-01-05T11:00:00Z', 'here'); "
                     "INSERT INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, deleted_at) "
                     "VALUES ('t1', 'onboarding_response', 'local-a', '{0}', 'device-1', '2026-01-04T00:00:00Z')",
                     s.owner));
  // Confirms that the local inserts did queue uploads; without this the count of 0 after the batch
  // would prove nothing.
  ASSERT_EQ(store.open_events("onboarding_response"), 1);
  ASSERT_EQ(store.open_events("privacy_consent"), 1);

  // z is given before a, yet the stored text has a first, because nlohmann json keeps object keys
  // sorted, in nested objects as well.
  const json answers = json::array({store.answer("cloud-a", "onboarding-v3",
                                                 {{"response_value", {{"z", 1}, {"a", {{"y", 2}, {"b", 3}}}}}}),
                                    store.answer("cloud-b", "onboarding-v3:practice",
                                                 {{"answered_at", nullptr}, {"response_value", "done"}, {"deleted", true}})});
  const json result = store.applied("onboarding_response", answers);
  EXPECT_EQ(result["applied_count"], 2);
  // A deleted flag is not honoured for answers, yet counted.
  EXPECT_EQ(result["deleted_count"], 1);
  // Neither row brings an onboarding_version, and both are stored with v1, whatever the key says.
  // The null answered_at becomes now, and done is stored as JSON text with its quotes.
  EXPECT_EQ(s.rows("SELECT id || ' ' || question_key || ' ' || onboarding_version || ' ' || response_value || ' ' || "
                   "answered_at || ' ' || synced FROM onboarding_responses_local ORDER BY question_key"),
            (std::vector<std::string>{
                "cloud-a onboarding-v3 v1 {\"a\":{\"b\":3,\"y\":2},\"z\":1} 2026-01-05T09:00:00Z 1",
                std::string("cloud-b onboarding-v3:practice v1 \"done\" ") + kNowStamp + " 1"}));
  // Zero covers two things: the upload queued for local-a is no longer open, and the rows from the
  // cloud were not queued in their turn.
  EXPECT_EQ(store.open_events("onboarding_response"), 0);
  EXPECT_EQ(s.row("SELECT synced FROM sync_tombstones WHERE entity_id = 'local-a'"), "1");

  const json consent = {{"id", "cloud-c"}, {"user_id", s.owner}, {"policy_version", "2026-01"},
                        {"accepted_at", "2025-12-01T00:00:00Z"}, {"consent_text_hash", "cloud"}};
  EXPECT_EQ(store.applied("privacy_consent", json::array({consent}))["applied_count"], 1);
  EXPECT_EQ(s.rows("SELECT id || ' ' || accepted_at || ' ' || consent_text_hash || ' ' || synced FROM "
                   "privacy_consents_local"),
            (std::vector<std::string>{"cloud-c 2025-12-01T00:00:00Z cloud 1"}));
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'cloud-c' AND status = 'pending'"), 0);

  // Required fields in their order, and the owner.
  struct Refusal {
    const char* type;
    json row;
    std::string error;
  } refusals[] = {
      {"onboarding_response", {{"id", "x"}, {"user_id", s.owner}}, "cloud sync row missing required field `question_key`"},
      {"onboarding_response", {{"question_key", "k"}, {"user_id", s.owner}}, "cloud sync row missing required field `id`"},
      {"privacy_consent", {{"id", "x"}, {"user_id", s.owner}, {"accepted_at", "a"}},
       "cloud sync row missing required field `policy_version`"},
      {"privacy_consent", {{"id", "x"}, {"user_id", s.owner}, {"policy_version", "v"}, {"accepted_at", "a"}},
       "cloud sync row missing required field `consent_text_hash`"},
      {"privacy_consent", {{"id", "x"}, {"user_id", "someone-else"}},
       fmt::format("cloud sync row owner mismatch for `user_id`: expected {}, got someone-else", s.owner)},
      {"profile", {{"theme", "dark"}}, "cloud sync row missing required field `auth_user_id`"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.error);
    auto answer = store.apply(r.type, json::array({r.row}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), r.error);
  }
}

// Completion needs both a completed profile and an answer in the store, whichever arrives last. A
// profile row that loses the merge, at 10:00 against a local 11:00, still brings the completed
// flag, and the marks are made from it.
TEST(CloudProfileApplyTest, TheOnboardingCompletesWhereAnswersExist) {
  struct Case {
    const char* what;
    bool answers_here;
    std::string type;      // the batch
    bool local_newer;      // the profile row loses the merge
    bool completes;        // progress "tracking", completed 1, onboarding_step "tracking"
    std::string completed_column;
  } cases[] = {
      {"a completed profile without answers here", false, "profile", false, false, "1"},
      {"a completed profile with answers", true, "profile", false, true, "1"},
      {"a completed profile that loses the merge still completes", true, "profile", true, true, "1"},
      {"answers arriving for a completed profile", false, "onboarding_response", false, true, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AccountStore store;
    auto& s = store.s;
    if (c.answers_here) {
      s.exec(fmt::format("INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, "
                         "answered_at, synced) VALUES ('a1', '{}', 'onboarding-v3', '{{}}', 'x', 1)",
                         s.owner));
    }
    if (c.local_newer) s.exec("UPDATE user_profile SET updated_at = '2026-01-05T11:00:00Z'");
    if (c.type == "onboarding_response") s.exec("UPDATE user_profile SET onboarding_completed = 1");
    // Comes after the setup writes, so the open events counted below belong to the batch alone.
    s.exec("DELETE FROM sync_outbox");
    const json rows = c.type == "profile"
                          ? json::array({store.profile({{"onboarding_completed", true}, {"updated_at", "2026-01-05T10:00:00Z"}})})
                          : json::array({store.answer("cloud-a", "onboarding-v3")});
    store.applied(c.type, rows);
    EXPECT_EQ(store.column("onboarding_completed"), c.local_newer ? "1" : c.completed_column);
    EXPECT_EQ(store.column("onboarding_step"), c.completes ? "'tracking'" : "NULL");
    EXPECT_EQ(s.row("SELECT current_screen || ' ' || completed || ' ' || started_at || ' ' || updated_at FROM "
                    "onboarding_progress"),
              c.completes ? fmt::format("tracking 1 {0} {0}", kNowStamp) : "none");
    // The marks are written without a new stamp: nothing is queued for upload.
    EXPECT_EQ(store.open_events(), 0);
  }

  // A progress row that exists keeps its id and start.
  AccountStore store;
  auto& s = store.s;
  s.exec(fmt::format("INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
                     "VALUES ('a1', '{0}', 'k', '{{}}', 'x'); INSERT INTO onboarding_progress (id, user_id, "
                     "current_screen, completed, started_at, updated_at) VALUES ('p1', '{0}', 'welcome', 0, 's0', 'u0')",
                     s.owner));
  // The flag arrives as the text 1, which completes the onboarding just as true does.
  store.applied("profile", json::array({store.profile({{"onboarding_completed", "1"}})}));
  EXPECT_EQ(s.row("SELECT id || ' ' || current_screen || ' ' || completed || ' ' || started_at || ' ' || updated_at "
                  "FROM onboarding_progress"),
            std::string("p1 tracking 1 s0 ") + kNowStamp);
}

TEST(CloudProfileApplyTest, AFailedBatchLeavesTheProfileProgressAndAnswersAsTheyWere) {
  AccountStore store;
  auto& s = store.s;
  s.exec(fmt::format("INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
                     "VALUES ('a1', '{0}', 'k', '{{}}', 'x')", s.owner));
  const std::string before = s.everything();
  // The first row is good by itself: it would set the theme and, as an answer exists, complete the
  // onboarding. The foreign second row fails the batch, and none of that may remain.
  const json profiles = json::array({store.profile({{"onboarding_completed", true}, {"theme", "dark"}}),
                                     json{{"auth_user_id", "someone-else"}, {"theme", "light"}}});
  auto failed = store.apply("profile", profiles);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            fmt::format("cloud sync row owner mismatch for `auth_user_id`: expected {}, got someone-else", s.owner));
  // Here the first row would replace a1 under the key k, and the second fails for want of
  // question_key.
  const json answers = json::array({store.answer("cloud-a", "k"), json{{"id", "b"}, {"user_id", s.owner}}});
  ASSERT_FALSE(store.apply("onboarding_response", answers));
  EXPECT_EQ(s.everything(), before);
}
