/*
 * Runs the commands for stored autostart rules against a profile database: saving, listing,
 * deleting and setting a project. One table holds the cases, and one loop clears the store, seeds
 * it, makes the call and applies shared checks before the case's own. A refused call must leave
 * the whole store as it was. A second test pins the key order of an answer, which a plain json
 * object would lose by sorting.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

#include "commands/app_rules_commands.hpp"
#include "store_commands_support.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// The rule store on the same migrated profile as the other local-store commands.
class RuleStore : public test::StoreCommands {
 public:
  RuleStore() : StoreCommands({.families = test::record_families({register_app_rules_commands})}) {}

  // A rule as the cloud pull or an earlier version left it, with a project of its own.
  void rule(const std::string& id, const std::string& updated = "2025-01-01T00:00:00+00:00",
            const std::string& project = "'proj-kept'", const std::string& owner_id = "") {
    // The row starts as synced with version 4, so a later write shows up as synced 0 and version
    // 5. The project is pasted in as an SQL literal and so brings its own quotes or is NULL; an
    // empty owner id stands for the fixture's own profile.
    exec(fmt::format("INSERT INTO autostart_rules (id, user_id, app_name, exe_path, trigger_enabled, created_at, "
                     "updated_at, synced, sync_version, project_id) VALUES ('{}', '{}', 'Old', '/usr/bin/old', 1, "
                     "'2024-12-01T00:00:00+00:00', '{}', 1, 4, {})",
                     id, owner_id.empty() ? owner : owner_id, updated, project));
  }
  // Counts rows of this entity type alone, so other queued work does not disturb the comparison.
  std::int64_t outbox() { return count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'autostart_rule'"); }
  std::string stored(const std::string& id) {
    // The fields come back joined by a bar, with an SQL NULL shown as the word NULL.
    return row("SELECT app_name, exe_path, trigger_enabled, created_at, updated_at, synced, sync_version, project_id "
               "FROM autostart_rules WHERE id = '" + id + "'");
  }
};

}  // namespace

TEST(AppRulesLocalTest, StoreRules) {
  using Check = std::function<void(RuleStore&, const json& answer)>;
  // A null seed leaves the store empty and a null check adds nothing to the shared ones. When the
  // call was refused, the check receives a null answer.
  struct Case {
    const char* what;
    std::function<void(RuleStore&)> seed;
    const char* command;
    json args;
    std::string error;  // empty: answered
    Check check;
  } cases[] = {
      {"a new rule with a path of spaces stores none", nullptr, "upsert_app_rule_local",
       {{"userId", nullptr}, {"appName", "  Code  "}, {"exePath", "   "}, {"triggerEnabled", true}}, "",
       [](RuleStore& s, const json& r) {
         EXPECT_TRUE(ids::is_uuid(r["id"].get<std::string>()));
         EXPECT_EQ(r["app_name"], "Code");
         EXPECT_TRUE(r["exe_path"].is_null());
         EXPECT_TRUE(r["project_id"].is_null());
         EXPECT_EQ(r["created_at"], r["updated_at"]);
         EXPECT_TRUE(time::parse_rfc3339(r["created_at"].get<std::string>()));
         // The stamp must carry its offset as +00:00 and not as Z, in the same form as the seeded
         // rows.
         EXPECT_NE(r["created_at"].get<std::string>().find("+00:00"), std::string::npos);
         // The three fields say that the path is stored as NULL and not as spaces, that the row is
         // unsynced, and that its version starts at 1.
         EXPECT_EQ(s.row("SELECT exe_path IS NULL, synced, sync_version FROM autostart_rules"), "1|0|1");
         EXPECT_EQ(s.outbox(), 1);
       }},
      {"an existing rule keeps its creation and project, moves its stamp and comes first",
       [](RuleStore& s) {
         // This rule starts with the older stamp, so it can come first in the list only after the
         // upsert has renewed it.
         s.rule("r-old", "2025-01-01T00:00:00+00:00");
         s.rule("r-newer", "2025-06-01T00:00:00+00:00");
       },
       "upsert_app_rule_local",
       {{"id", "r-old"}, {"appName", "Firefox"}, {"exePath", " /usr/lib/firefox/firefox "}, {"triggerEnabled", false}},
       "",
       [](RuleStore& s, const json& r) {
         EXPECT_EQ(r["exe_path"], "/usr/lib/firefox/firefox");
         EXPECT_EQ(r["trigger_enabled"], false);
         EXPECT_EQ(r["created_at"], "2024-12-01T00:00:00+00:00");
         EXPECT_EQ(r["project_id"], "proj-kept");
         const std::string updated = r["updated_at"];
         // Compared with the seed, synced fell from 1 to 0 and the version rose from 4 to 5, while
         // the creation stamp and the project stayed.
         EXPECT_EQ(s.stored("r-old"), fmt::format("Firefox|/usr/lib/firefox/firefox|0|2024-12-01T00:00:00+00:00|{}|0|"
                                                  "5|proj-kept",
                                                  updated));
         const json listed = s.value_of("get_app_rules_local", json::object());
         ASSERT_EQ(listed.size(), 2u);
         // The list must give the rule with the same fields and values as the upsert answered.
         EXPECT_EQ(listed[0], r);
         EXPECT_EQ(listed[1]["id"], "r-newer");
       }},
      {"an unknown id is inserted as given, untrimmed", nullptr, "upsert_app_rule_local",
       {{"id", " my-rule"}, {"appName", "Slack"}, {"triggerEnabled", true}}, "",
       [](RuleStore& s, const json& r) {
         // The id keeps its leading space, unlike the app name and path, which are trimmed; a
         // caller must use the exact same id later.
         EXPECT_EQ(r["id"], " my-rule");
         EXPECT_EQ(s.row("SELECT sync_version, project_id IS NULL FROM autostart_rules WHERE id = ' my-rule'"), "1|1");
       }},
      {"another owner's id fails on the key and changes nothing",
       [](RuleStore& s) { s.rule("theirs", "2025-01-01T00:00:00+00:00", "NULL", s.store.add_profile("Bo").id); },
       "upsert_app_rule_local", {{"id", "theirs"}, {"appName", "Mine"}, {"triggerEnabled", true}},
       "UNIQUE constraint failed: autostart_rules.id",
       [](RuleStore& s, const json&) { EXPECT_EQ(s.row("SELECT app_name FROM autostart_rules"), "Old"); }},
      {"an empty project stores none, keeps the stamp and queues nothing",
       [](RuleStore& s) { s.rule("r1"); }, "set_app_rule_project_local", {{"id", "r1"}, {"projectId", "  "}}, "",
       [](RuleStore& s, const json& r) {
         // True means that a rule with this id was found, even though its project was cleared.
         EXPECT_EQ(r, true);
         // The project is the one field that differs from the seed: stamp, synced and version 4
         // are untouched, so this write does not mark the rule for upload.
         EXPECT_EQ(s.stored("r1"), "Old|/usr/bin/old|1|2024-12-01T00:00:00+00:00|2025-01-01T00:00:00+00:00|1|4|NULL");
       }},
      {"a project id is trimmed and not checked", [](RuleStore& s) { s.rule("r1", "u", "NULL"); },
       "set_app_rule_project_local", {{"id", "r1"}, {"projectId", " no-such-project "}}, "",
       [](RuleStore& s, const json& r) {
         EXPECT_EQ(r, true);
         // The seeded stamp "u" is no real time, so finding it again shows that the stamp was not
         // renewed.
         EXPECT_EQ(s.row("SELECT project_id, updated_at FROM autostart_rules"), "no-such-project|u");
       }},
      {"an unknown rule gets no project", [](RuleStore& s) { s.rule("r1"); }, "set_app_rule_project_local",
       {{"id", "nope"}, {"projectId", "p"}}, "",
       [](RuleStore& s, const json& r) {
         EXPECT_EQ(r, false);
         // The answer is false, and the rule that does exist keeps its project.
         EXPECT_EQ(s.row("SELECT project_id FROM autostart_rules"), "proj-kept");
       }},
      {"a switch that is not an integer reads as on, a path of another class as none",
       [](RuleStore& s) {
         s.rule("r1");
         // Text columns turn numbers into text; a blob keeps its class.
         s.exec("UPDATE autostart_rules SET trigger_enabled = 'yes', exe_path = x'2f', project_id = x'00'");
       },
       "get_app_rules_local", {{"userId", "local-user"}}, "",
       [](RuleStore&, const json& r) {
         ASSERT_EQ(r.size(), 1u);
         // The text 'yes' cannot be turned into a number, so it stays text in the column and the
         // reader falls back to on.
         EXPECT_EQ(r[0]["trigger_enabled"], true);
         EXPECT_TRUE(r[0]["exe_path"].is_null());
         EXPECT_TRUE(r[0]["project_id"].is_null());
       }},
      {"a switch stored as 0 reads as off, disabled rules are listed",
       [](RuleStore& s) { s.rule("r1"); s.exec("UPDATE autostart_rules SET trigger_enabled = 0"); },
       "get_app_rules_local", json::object(), "",
       [](RuleStore&, const json& r) { EXPECT_EQ(r.at(0)["trigger_enabled"], false); }},
      {"a required column of another class fails the whole list",
       [](RuleStore& s) {
         s.rule("r1");
         s.rule("r2");
         // One bad row among two is enough to fail the call; r1 is not returned on its own. The
         // index in the error counts from zero: id, user_id, app_name.
         s.exec("UPDATE autostart_rules SET app_name = x'42' WHERE id = 'r2'");
       },
       "get_app_rules_local", json::object(), "Invalid column type BLOB at index: 2, name: app_name", nullptr},
      {"another owner's rules are not listed",
       [](RuleStore& s) { s.rule("theirs", "u", "NULL", s.store.add_profile("Bo").id); }, "get_app_rules_local",
       json::object(), "", [](RuleStore&, const json& r) { EXPECT_EQ(r, json::array()); }},
      {"deleting an unknown id answers null", [](RuleStore& s) { s.rule("r1"); }, "delete_app_rule_local",
       {{"id", "nope"}}, "",
       [](RuleStore& s, const json& r) {
         // The answer is null whether or not a rule was deleted, so a caller cannot tell the two
         // apart by it.
         EXPECT_TRUE(r.is_null());
         EXPECT_EQ(s.count("SELECT COUNT(*) FROM autostart_rules"), 1);
       }},
      {"deleting leaves a tombstone and a delete event", [](RuleStore& s) { s.rule("r1"); }, "delete_app_rule_local",
       {{"id", "r1"}}, "",
       [](RuleStore& s, const json& r) {
         EXPECT_TRUE(r.is_null());
         EXPECT_EQ(s.count("SELECT COUNT(*) FROM autostart_rules"), 0);
         // The tombstone and the queued delete are separate records, and one deletion must leave
         // exactly one of both.
         EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones WHERE entity_id = 'r1'"), 1);
         EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'r1' AND operation = 'delete'"), 1);
       }},
      {"another owner's rule is not deleted",
       [](RuleStore& s) { s.rule("theirs", "u", "NULL", s.store.add_profile("Bo").id); }, "delete_app_rule_local",
       {{"id", "theirs"}}, "",
       [](RuleStore& s, const json&) { EXPECT_EQ(s.count("SELECT COUNT(*) FROM autostart_rules"), 1); }},
      {"a foreign user id is refused before the store", nullptr, "upsert_app_rule_local",
       {{"userId", "someone-else"}, {"appName", "Code"}, {"triggerEnabled", true}},
       "Validation error: Requested user_id does not match the active product identity", nullptr},
      {"the switch is required", nullptr, "upsert_app_rule_local", {{"appName", "Code"}},
       "invalid args `triggerEnabled` for command `upsert_app_rule_local`: command upsert_app_rule_local missing "
       "required key triggerEnabled",
       nullptr},
  };
  // One store serves the whole table, which is why the loop clears it before seeding.
  RuleStore s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.clear();
    if (c.seed) c.seed(s);
    // Both snapshots are taken after the seed, so rows that the seeding itself made do not count
    // as changes.
    const std::int64_t events_before = s.outbox();
    const std::string before = s.everything();
    const Outcome outcome = s.call(c.command, c.args);
    if (!c.error.empty()) {
      // Stops the whole table when a call that should fail succeeds, since there would be no error
      // to read below.
      ASSERT_FALSE(outcome) << outcome->dump();
      EXPECT_EQ(outcome.error(), c.error);
      // Compares the complete store, so a refused write may not leave a queued event or a
      // half-made row either.
      EXPECT_EQ(s.everything(), before);
    } else {
      ASSERT_TRUE(outcome) << outcome.error();
      // Set-project and a refused write never queue an upload.
      if (std::string_view(c.command) == "set_app_rule_project_local") {
        EXPECT_EQ(s.outbox(), events_before);
      }
    }
    // A refused outcome holds no value to read, so the check gets a null json in its place.
    if (c.check) c.check(s, outcome ? json(*outcome) : json());
  }
}

TEST(AppRulesLocalTest, AnswersKeepTheirKeyOrder) {
  RuleStore s;
  // The ordered type keeps the keys as the command wrote them, where plain json would put app_name
  // first.
  const nlohmann::ordered_json rule =
      s.ordered_of("upsert_app_rule_local", {{"appName", "Code"}, {"exePath", nullptr}, {"triggerEnabled", true}});
  std::string keys;
  for (const auto& [key, value] : rule.items()) keys += key + " ";
  EXPECT_EQ(keys, "id user_id app_name exe_path trigger_enabled created_at updated_at project_id ");
  // No user id was sent, so the command must have filled in the active profile's.
  EXPECT_EQ(rule["user_id"], s.owner);
}
