/*
 * Runs the project commands by name with JSON arguments and checks the answer or error text
 * together with the rows left behind. Tests seed tables through StoreCommands, call a command,
 * then read rows back as text, with columns joined by '|' and nulls shown as NULL. Beyond the
 * projects table they follow the effects of a change into project_entries, time_entries,
 * sync_outbox and sync_tombstones. Later tests cover the strictness of the row mappers, rollback
 * of a failed delete, tray order and a race between two threads on one connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "store_commands_support.hpp"
#include "repositories/project_repository.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// What a failing write must leave alone.
std::string counts(test::StoreCommands& s) {
  // The outbox part lists id, status and time of the events, so one event swapped for another
  // shows up even when the number stays the same. With no events group_concat gives NULL, which
  // still compares equal before and after.
  return s.row("SELECT (SELECT COUNT(*) FROM projects), (SELECT COUNT(*) FROM project_entries), "
               "(SELECT group_concat(id || ':' || status || ':' || created_at) FROM sync_outbox)");
}

// p-hourly (40 an hour, 3,600 s + 1,800 s tracked, priced), p-legacy (hourly with no rate),
// p-none, and one client c-1.
void seed(test::StoreCommands& s) {
  s.project("p-hourly", "hourly", "40");
  s.project("p-legacy", "hourly", "NULL");
  s.project("p-none");
  s.entry("e1", "p-hourly", "3600");
  s.entry("e2", "p-hourly", "1800");
  s.client("c-1");
  // Sets the totals as an earlier pricing would have left them: 5,400 s is 1.5 hours, and 1.5 × 40
  // gives a revenue of 60. Cases that clear or change the price therefore start from real values.
  s.exec("UPDATE project_entries SET duration = 5400, revenue = 60, effective_hourly = 40 WHERE project_id = "
         "'p-hourly'");
}

std::string project_row(test::StoreCommands& s, const std::string& id) {
  return s.row("SELECT name, color, description, billing_method, rate, status, client_id FROM projects WHERE id = '" +
               id + "'");
}

std::string totals_row(test::StoreCommands& s, const std::string& id) {
  return s.row("SELECT duration, revenue, effective_hourly FROM project_entries WHERE project_id = '" + id + "'");
}

}  // namespace

// Each case runs on newly seeded rows, and a refused call must also leave the state read by
// counts() as it was. Create and update differ on purpose in the table: create keeps spaces in a
// name and takes hourly at rate 0, while update trims the name and wants a rate above zero.
TEST(ProjectCommandsTest, CreateAndUpdateEdgeCases) {
  using Check = std::function<void(test::StoreCommands&, const json&)>;
  struct Case {
    const char* what;
    const char* command;
    json args;
    std::string error;  // empty: the call succeeds and `check` looks at the answer and the rows
    Check check = nullptr;
  };
  // SQLite adds the failed constraint after this text, so such cases compare only the start of the
  // message.
  const std::string constraint = "CHECK constraint failed";
  // The rate limit is tested from both sides: 1e9 passes and 1000000000.5 is refused. 1e308 still
  // fits a double, but two hours at that rate would overflow to infinity. A fixed fee on a project
  // without time gives revenue 800 and a NULL effective_hourly, as there are no hours to divide
  // by.
  const Case cases[] = {
      {"create keeps name and colour as sent and drops the rate of 'none'", "create_project_local",
       {{"name", "  Site  "}, {"color", " #fff "}, {"rate", 12}}, "",
       [](auto& s, const json& made) {
         EXPECT_EQ(made["name"], "  Site  ");
         EXPECT_EQ(made["billing_method"], "none");
         EXPECT_TRUE(made["rate"].is_null());
         EXPECT_EQ(project_row(s, made["id"]), "  Site  | #fff |NULL|none|NULL|active|NULL");
         // Creating a project also creates its totals row, with zero seconds and no price yet.
         EXPECT_EQ(totals_row(s, made["id"]), "0|NULL|NULL");
       }},
      {"create accepts hourly at rate 0", "create_project_local",
       {{"name", "Pro"}, {"billingMethod", "hourly"}, {"rate", 0}}, "",
       [](auto& s, const json& made) {
         EXPECT_EQ(made["rate"], 0.0);
         EXPECT_EQ(project_row(s, made["id"]), "Pro|#C77D4C|NULL|hourly|0.0|active|NULL");
       }},
      {"create links a known client by its trimmed id", "create_project_local",
       {{"name", "X"}, {"clientId", " c-1 "}}, "",
       [](auto&, const json& made) { EXPECT_EQ(made["client_id"], "c-1"); }},
      {"create ignores a blank client id", "create_project_local", {{"name", "X"}, {"clientId", "  "}}, "",
       [](auto&, const json& made) { EXPECT_TRUE(made["client_id"].is_null()); }},
      {"create fixed without a rate", "create_project_local", {{"name", "Fixed"}, {"billingMethod", "fixed"}},
       "rate is required for hourly or fixed projects"},
      {"create with an unknown client", "create_project_local", {{"name", "X"}, {"clientId", "nope"}},
       "client not found"},
      {"create with an unknown method is left to the table", "create_project_local",
       {{"name", "X"}, {"billingMethod", "weekly"}, {"rate", 5}}, constraint},
      {"create with a negative rate", "create_project_local", {{"name", "X"}, {"billingMethod", "hourly"}, {"rate", -1}},
       "invalid args `rate` for command `create_project_local`: A rate or fee must be a number from 0 to "
       "1,000,000,000."},
      {"create with a rate that prices time as infinity", "create_project_local",
       {{"name", "X"}, {"billingMethod", "hourly"}, {"rate", 1e308}},
       "invalid args `rate` for command `create_project_local`: A rate or fee must be a number from 0 to "
       "1,000,000,000."},
      {"create names a bad rate before a later bad argument", "create_project_local",
       {{"name", "X"}, {"billingMethod", "hourly"}, {"rate", -1}, {"clientId", 5}},
       "invalid args `rate` for command `create_project_local`: A rate or fee must be a number from 0 to "
       "1,000,000,000."},
      {"create at the highest rate", "create_project_local", {{"name", "X"}, {"billingMethod", "fixed"}, {"rate", 1e9}},
       "", [](auto&, const json& made) { EXPECT_EQ(made["rate"], 1e9); }},
      {"update just past the highest fee", "update_project_local",
       {{"id", "p-none"}, {"billingMethod", "fixed"}, {"rate", 1000000000.5}},
       "invalid args `rate` for command `update_project_local`: A rate or fee must be a number from 0 to "
       "1,000,000,000."},
      {"update with a rate of 1e308", "update_project_local", {{"id", "p-hourly"}, {"rate", 1e308}},
       "invalid args `rate` for command `update_project_local`: A rate or fee must be a number from 0 to "
       "1,000,000,000."},
      {"update of the name alone leaves a legacy rate unchecked", "update_project_local",
       {{"id", "p-legacy"}, {"name", "  Renamed "}}, "",
       [](auto& s, const json& answer) {
         EXPECT_TRUE(answer.is_null());
         // The name is trimmed on update. The missing rate stays NULL although the method is
         // hourly, because the billing rules apply only when billing terms are sent.
         EXPECT_EQ(project_row(s, "p-legacy"), "Renamed|#C77D4C|old|hourly|NULL|active|NULL");
       }},
      {"update with a blank description clears it", "update_project_local", {{"id", "p-hourly"}, {"description", " "}},
       "", [](auto& s, const json&) { EXPECT_EQ(project_row(s, "p-hourly"), "Project p-hourly|#C77D4C|NULL|hourly|40.0|active|NULL"); }},
      {"update to 'none' drops the rate and the revenue", "update_project_local",
       {{"id", "p-hourly"}, {"billingMethod", "none"}, {"rate", 30}}, "",
       [](auto& s, const json&) {
         EXPECT_EQ(project_row(s, "p-hourly"), "Project p-hourly|#C77D4C|old|none|NULL|active|NULL");
         // The tracked seconds survive; only the two columns derived from the price are cleared.
         EXPECT_EQ(totals_row(s, "p-hourly"), "5400|NULL|NULL");
       }},
      {"update to fixed with no time tracked", "update_project_local",
       {{"id", "p-none"}, {"billingMethod", "fixed"}, {"rate", 800}}, "",
       [](auto& s, const json&) { EXPECT_EQ(totals_row(s, "p-none"), "0|800.0|NULL"); }},
      {"update with a blank name", "update_project_local", {{"id", "p-hourly"}, {"name", " \t "}},
       "A project needs a name."},
      {"update to hourly with no rate to keep", "update_project_local", {{"id", "p-legacy"}, {"billingMethod", "hourly"}},
       "An hourly project needs a rate above zero."},
      {"update with rate 0 on hourly", "update_project_local", {{"id", "p-hourly"}, {"rate", 0}},
       "An hourly project needs a rate above zero."},
      {"update to fixed with fee 0", "update_project_local",
       {{"id", "p-none"}, {"billingMethod", "fixed"}, {"rate", 0}}, "A fixed-fee project needs a fee above zero."},
      {"update with a method in other letters", "update_project_local", {{"id", "p-none"}, {"billingMethod", "Hourly"}},
       "unknown billing method: Hourly"},
      {"update with a status the table refuses", "update_project_local", {{"id", "p-none"}, {"status", "bogus"}},
       constraint},
      {"update of an unknown id", "update_project_local", {{"id", "nope"}, {"name", "X"}}, "project not found"},
      {"update of another identity", "update_project_local", {{"id", "p-none"}, {"userId", "someone-else"}},
       "Validation error: Requested user_id does not match the active product identity"},
      {"archive of an unknown id", "archive_project_local", {{"id", "nope"}}, "project not found"},
      {"a required key missing", "update_project_local", {{"name", "X"}},
       "invalid args `id` for command `update_project_local`: command update_project_local missing required key id"},
  };
  // One store serves the whole table of cases, which is why each round has to clear and seed it
  // again.
  test::StoreCommands s{{.families = test::record_families()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The seed writes the same fixed ids each round, so the rows of the previous case must be gone
    // before it runs.
    s.clear();
    seed(s);
    // Taken after seeding and before the call, so any difference later comes from the command
    // alone.
    const std::string before = counts(s);
    const Outcome outcome = s.call(c.command, c.args);
    if (c.error.empty()) {
      // ASSERT leaves the test function, so one failure here also stops the cases that follow it
      // in the table.
      ASSERT_TRUE(outcome) << outcome.error();
      if (c.check) c.check(s, json(*outcome));
    } else {
      ASSERT_FALSE(outcome) << outcome->dump();
      if (c.error == constraint) EXPECT_TRUE(outcome.error().starts_with(constraint)) << outcome.error();
      else EXPECT_EQ(outcome.error(), c.error);
      EXPECT_EQ(counts(s), before);
    }
  }
}

TEST(ProjectCommandsTest, CreateAnswersTheRowInColumnOrderWithItsTotals) {
  test::StoreCommands s{{.families = test::record_families()}};
  // A plain json object sorts its keys by name; the ordered type keeps the order of the answer,
  // which the key comparison below depends on.
  const nlohmann::ordered_json made = s.ordered_of(
      "create_project_local",
      {{"name", "Site"}, {"billingMethod", "fixed"}, {"rate", 500}, {"description", " d "}, {"icon", "star"}});
  std::vector<std::string> keys;
  for (const auto& [key, value] : made.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "name", "color", "description", "icon", "billing_method",
                                            "rate", "status", "archived_at", "created_at", "updated_at", "synced",
                                            "sync_version", "client_id"}));
  // No userId was sent, so the project has to go to the active identity.
  EXPECT_EQ(made["user_id"], s.owner);
  EXPECT_EQ(made["description"], " d ");
  EXPECT_EQ(made["status"], "active");
  EXPECT_EQ(made["synced"], 0);
  EXPECT_EQ(made["sync_version"], 1);
  // Both stamps must come from one reading of the clock; two readings could differ.
  EXPECT_EQ(made["created_at"], made["updated_at"]);
  EXPECT_TRUE(time::parse_rfc3339(made["created_at"].get<std::string>()).has_value());
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'project' AND operation = 'upsert'"), 1);

  // The totals can be read at once, before any time has been tracked on the project.
  const json totals = s.value_of("get_project_entries_local", json::object());
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0]["project_id"], made["id"]);
  EXPECT_EQ(totals[0]["duration"], 0);
  EXPECT_TRUE(totals[0]["revenue"].is_null());

  // The 2020 creation date puts this project after the new one. Being archived does not hide it
  // from this list, unlike in the tray, and the totals list below follows the same order.
  s.project("older", "none", "NULL", "archived", "2020-01-01T00:00:00Z");
  const json listed = s.value_of("get_projects_local", json::object());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], made["id"]);
  EXPECT_EQ(listed[1]["id"], "older");
  EXPECT_EQ(s.value_of("get_project_entries_local", json::object())[1]["project_id"], "older");
}

// Totals are priced again inside the update call: 1.5 hours go from 60 at rate 40 to 90 at rate
// 60. Sending equal terms or other fields must not touch the totals row.
TEST(ProjectCommandsTest, RateChangeReprisesAtOnceAndTheSameTermsRebuildNothing) {
  test::StoreCommands s{{.families = test::record_families()}};
  seed(s);
  EXPECT_EQ(totals_row(s, "p-hourly"), "5400|60.0|40.0");

  s.value_of("update_project_local", {{"id", "p-hourly"}, {"rate", 60}});
  EXPECT_EQ(totals_row(s, "p-hourly"), "5400|90.0|60.0");
  // Repricing works on the project's total; what each entry has contributed in seconds must read
  // the same as its own duration.
  EXPECT_EQ(s.rows("SELECT rollup_duration FROM time_entries ORDER BY id"), (std::vector<std::string>{"3600", "1800"}));

  // A marker in place of the time: a rebuild of the totals row would replace it, so finding it
  // afterwards shows that neither update wrote there.
  s.exec("UPDATE project_entries SET updated_at = 'kept' WHERE project_id = 'p-hourly'");
  // 60.0 equals the stored rate, so these count as the same terms even though both billing fields
  // are sent.
  s.value_of("update_project_local", {{"id", "p-hourly"}, {"billingMethod", "hourly"}, {"rate", 60.0}});
  s.value_of("update_project_local", {{"id", "p-hourly"}, {"name", "Renamed"}});
  EXPECT_EQ(s.row("SELECT updated_at FROM project_entries WHERE project_id = 'p-hourly'"), "kept");
}

TEST(ProjectCommandsTest, AnEditOfASyncedProjectMarksItUnsynced) {
  test::StoreCommands s{{.families = test::record_families()}};
  seed(s);
  // Starts with all projects marked as synced. p-hourly is not edited and must stay at 1, which
  // shows that the mark is cleared per row and not for the whole table.
  s.exec("UPDATE projects SET synced = 1");
  s.value_of("update_project_local", {{"id", "p-none"}, {"name", "Renamed"}});
  s.value_of("archive_project_local", {{"id", "p-legacy"}});
  EXPECT_EQ(s.rows("SELECT id || ':' || synced FROM projects ORDER BY id"),
            (std::vector<std::string>{"p-hourly:1", "p-legacy:0", "p-none:0"}));
}

// Follows one project through archive, complete and restore. The archive time is set once,
// survives a second archive and completion, and is cleared by restore. While an entry is open,
// leaving the active status is refused by whichever command asks for it.
TEST(ProjectCommandsTest, StatusChangesKeepTheFirstArchiveAndWaitForOpenEntries) {
  test::StoreCommands s{{.families = test::record_families()}};
  s.project("p");
  const auto archived_at = [&] { return s.row("SELECT status, archived_at FROM projects WHERE id = 'p'"); };

  EXPECT_TRUE(s.value_of("archive_project_local", {{"id", "p"}}).is_null());
  const std::string first = archived_at();
  // Only the start of the year is compared, since the time comes from the clock; the whole value
  // is kept to compare with later.
  EXPECT_TRUE(first.starts_with("archived|20")) << first;
  s.value_of("archive_project_local", {{"id", "p"}});
  EXPECT_EQ(archived_at(), first);
  s.value_of("complete_project_local", {{"id", "p"}});
  // From the '|' on, the text is the archive time of the first call, so completing must change the
  // status and nothing after it.
  EXPECT_EQ(archived_at(), "completed" + first.substr(first.find('|')));
  s.value_of("restore_project_local", {{"id", "p"}});
  EXPECT_EQ(archived_at(), "active|NULL");

  // Open by its missing end alone: is_active 0, status FINALIZED.
  s.exec("INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, status, created_at, "
         "updated_at) VALUES ('open', '" + s.owner + "', 'p', '2025-01-01T10:00:00Z', NULL, 0, 'FINALIZED', 'c', 'u')");
  const std::string tracked = "This project is being tracked. Stop or switch first.";
  EXPECT_EQ(s.error_of("archive_project_local", {{"id", "p"}}), tracked);
  EXPECT_EQ(s.error_of("complete_project_local", {{"id", "p"}}), tracked);
  // Setting the status through the general update must meet the same check as the dedicated
  // commands; otherwise it would be a way around it.
  EXPECT_EQ(s.error_of("update_project_local", {{"id", "p"}, {"status", "archived"}}), tracked);
  EXPECT_EQ(archived_at(), "active|NULL");

  // A status it already has, or a restore, needs no check.
  s.exec("UPDATE projects SET status = 'archived', archived_at = 'a0' WHERE id = 'p'");
  s.value_of("archive_project_local", {{"id", "p"}});
  // The entry is still open, yet this archive went through. The marker 'a0' is still in place, so
  // the call did not stamp the project a second time.
  EXPECT_EQ(archived_at(), "archived|a0");
  s.value_of("restore_project_local", {{"id", "p"}});
  EXPECT_EQ(archived_at(), "active|NULL");
}

// Feeds the mapper values of the wrong storage class. Name must be text and fails the read
// otherwise; description, rate, synced, sync_version and client_id fall back to null or a default.
TEST(ProjectCommandsTest, MappersAreStrictOnlyWhereTheRowMustHaveText) {
  test::StoreCommands s{{.families = test::record_families()}};
  // One value per project column, in the order the mapper reads them by index. Selecting literals
  // goes past the table, whose column types and checks could convert or refuse such values.
  const std::string columns =
      "'id', 'owner', {name}, 'c', {description}, NULL, 'none', {rate}, 'active', NULL, 'c', 'u', {synced}, NULL, 7";
  // The fields hold SQL literals, quotes included: "'85'" is a text and "5" an integer.
  struct Case {
    std::string name, description, rate, synced;
    std::string error;  // empty: read
    std::string json = "";
  } cases[] = {
      {"'n'", "5", "'85'", "'x'", "",
       R"({"id":"id","user_id":"owner","name":"n","color":"c","description":null,"icon":null,"billing_method":"none","rate":null,"status":"active","archived_at":null,"created_at":"c","updated_at":"u","synced":0,"sync_version":1,"client_id":null})"},
      {"'n'", "'d'", "'a lot'", "1", "", ""},
      {"5", "'d'", "1", "0", "Invalid column type INTEGER at index: 2, name: name"},
      {"NULL", "'d'", "1", "0", "Invalid column type NULL at index: 2, name: name"},
  };
  for (const auto& c : cases) {
    // The pattern is a run-time string, so fmt::runtime is needed to pass it where fmt expects a
    // format it can check at compile time.
    const std::string sql = "SELECT " + fmt::format(fmt::runtime(columns), fmt::arg("name", c.name),
                                                    fmt::arg("description", c.description), fmt::arg("rate", c.rate),
                                                    fmt::arg("synced", c.synced));
    s.store.with([&](db::SqliteConnection& connection) {
      auto statement = connection.prepare(sql);
      ASSERT_TRUE(statement);
      // value_or(false) treats a failed step like a missing row, so the mapper is called only with
      // a row to read.
      ASSERT_TRUE(statement->step().value_or(false));
      auto row = project_repository::map_project_row(*statement);
      if (!c.error.empty()) {
        ASSERT_FALSE(row);
        // The index counts from zero, so the third column, name, is reported as 2.
        EXPECT_EQ(row.error().message(), c.error);
        // Leaves only the lambda; the loop goes on with the next case.
        return;
      }
      ASSERT_TRUE(row) << row.error().display();
      // A text that reads as a number is still text: '85' is no rate, 'a lot' neither.
      EXPECT_FALSE(row->rate.has_value()) << sql;
      EXPECT_EQ(row->client_id, std::nullopt) << "7 is no text";
      if (!c.json.empty()) {
        nlohmann::ordered_json out = *row;
        // The exact text shows the fallbacks of the first case: description 5 becomes null, synced
        // 'x' becomes 0 and a NULL sync_version becomes 1. The ordered type keeps the keys in
        // column order for this comparison.
        EXPECT_EQ(out.dump(), c.json);
      }
    });
  }

  // Through a command: a rate stored as text reads null; a blob name fails the whole read.
  s.project("p", "hourly", "'forty'");
  EXPECT_TRUE(s.value_of("get_projects_local", json::object())[0]["rate"].is_null());
  // SQLite stores a blob unchanged even in a text column, so the mapper really meets a BLOB here.
  s.exec("UPDATE projects SET name = x'00' WHERE id = 'p'");
  EXPECT_EQ(s.error_of("get_projects_local", json::object()), "Invalid column type BLOB at index: 2, name: name");
  // A text that is no number stays text in a numeric column, so the strict read of the duration
  // fails for the whole list.
  s.exec("UPDATE project_entries SET duration = 'long' WHERE project_id = 'p'");
  EXPECT_EQ(s.error_of("get_project_entries_local", json::object()),
            "Invalid column type TEXT at index: 2, name: duration");
}

namespace {

// p with 3,600 s + 2,100 s and an entry without a duration, a segment and a rule on it, and
// outbox events of every status; the other events are stamped long before any delete.
void seed_for_delete(test::StoreCommands& s) {
  s.project("p", "hourly", "50");
  s.project("other");
  s.entry("e1", "p", "3600");
  s.entry("e2", "p", "2100");
  // Without a duration this entry still counts as moved but adds no seconds.
  s.entry("e3", "p", "NULL");
  s.entry("e-other", "other", "900", "2025-01-02T10:00:00Z");
  s.exec("INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, start_time, created_at, "
         "updated_at) VALUES ('a1', '" + s.owner + "', 'e1', 'p', 'Editor', '2025-01-01T10:00:00Z', 'c', 'seg-stamp')");
  s.exec("INSERT INTO autostart_rules (id, user_id, app_name, project_id, created_at, updated_at) "
         "VALUES ('r1', '" + s.owner + "', 'Editor', 'p', 'c', 'rule-stamp')");
  // Empties the outbox after the inserts above, so that the four events below are the only ones a
  // test starts with.
  s.exec("DELETE FROM sync_outbox");
  for (const char* status : {"pending", "failed", "syncing", "synced"}) {
    // The doubled braces print as {}, an empty payload. The status goes into the id and the
    // idempotency key to keep the four events distinct.
    s.exec(fmt::format("INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, "
                       "payload_json, idempotency_key, status, attempt_count, created_at) VALUES ('ev-{0}', '{1}', 'device-1', "
                       "'project', 'p', 'upsert', '{{}}', 'k-{0}', '{0}', 0, '2020-01-01T00:00:00.000Z')",
                       status, s.owner));
  }
}

}  // namespace

// Deleting a project detaches what belongs to it instead of deleting it. The test follows the
// entries, segment, rule, tombstone and outbox events, and checks that another project's entry
// stays out of it.
TEST(ProjectCommandsTest, DeleteKeepsTheTimeWithoutAProject) {
  test::StoreCommands s{{.families = test::record_families()}};
  seed_for_delete(s);
  const json outcome = s.value_of("delete_project_local", {{"id", "p"}});
  // Three entries move, the one without a duration included; the seconds are 3,600 + 2,100 =
  // 5,700.
  EXPECT_EQ(outcome.dump(), R"({"moved_entries":3,"moved_seconds":5700})");

  EXPECT_EQ(s.count("SELECT COUNT(*) FROM projects WHERE id = 'p'"), 0);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM project_entries WHERE project_id = 'p'"), 0);
  // The entries keep their time and get a new clock; segments and rules keep theirs.
  for (const auto& line : s.rows("SELECT project_id, updated_at FROM time_entries WHERE id IN ('e1', 'e2', 'e3')")) {
    // The project is gone and the seeded stamp has given way to a clock time, which begins with
    // 20.
    EXPECT_TRUE(line.starts_with("NULL|20")) << line;
  }
  // SUM skips the NULL duration, and the entry of the other project is left out by the filter.
  EXPECT_EQ(s.count("SELECT SUM(duration) FROM time_entries WHERE project_id IS NULL"), 5700);
  EXPECT_EQ(s.row("SELECT project_id, updated_at FROM time_entries WHERE id = 'e-other'"), "other|entry-stamp");
  EXPECT_EQ(s.row("SELECT project_id, updated_at FROM app_entries"), "NULL|seg-stamp");
  EXPECT_EQ(s.row("SELECT project_id, updated_at FROM autostart_rules"), "NULL|rule-stamp");
  EXPECT_EQ(s.row("SELECT entity_type, entity_id FROM sync_tombstones WHERE entity_id = 'p'"), "project|p");

  // Unsent upserts gone, the in-flight and sent ones kept, and the delete is the newest event.
  EXPECT_EQ(s.rows("SELECT COALESCE(id, '?') || ':' || operation || ':' || status FROM sync_outbox WHERE entity_type "
                   "= 'project' AND entity_id = 'p' ORDER BY created_at, id")
                .size(),
            3u);
  const auto ordered = s.rows("SELECT operation, status FROM sync_outbox WHERE entity_type = 'project' AND "
                              "entity_id = 'p' ORDER BY created_at, id");
  // The two old upserts share one created_at, so the id decides and 'ev-synced' sorts before
  // 'ev-syncing'. The delete is stamped with the present time and comes last; the pending and
  // failed upserts are gone.
  EXPECT_EQ(ordered, (std::vector<std::string>{"upsert|synced", "upsert|syncing", "delete|pending"}));
  // The detached entries queue their own uploads.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'time_entry' AND operation = 'upsert' "
                    "AND entity_id IN ('e1', 'e2', 'e3')"),
            3);

  EXPECT_EQ(s.error_of("delete_project_local", {{"id", "p"}}), "project not found");
}

// With no entries to detach the delete must still reach the outbox, and the answer holds zeros
// instead of nulls.
TEST(ProjectCommandsTest, DeleteOfAProjectWithoutTimeStillQueuesItsDelete) {
  test::StoreCommands s{{.families = test::record_families()}};
  s.project("empty");
  EXPECT_EQ(s.value_of("delete_project_local", {{"id", "empty"}}).dump(), R"({"moved_entries":0,"moved_seconds":0})");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'empty' AND operation = 'delete' AND status = "
                    "'pending'"),
            1);
}

// Covers two failures: a refusal by the tracking check, and an error at the last step, when other
// tables have already been changed. Both compare a full snapshot from before and after.
TEST(ProjectCommandsTest, AFailedDeleteChangesNothing) {
  test::StoreCommands s{{.families = test::record_families()}};
  seed_for_delete(s);
  // The last argument leaves the entry open, which is what the delete refuses.
  s.entry("running", "p", "60", "2025-01-03T10:00:00Z", true);
  const std::string before = s.everything();
  EXPECT_EQ(s.error_of("delete_project_local", {{"id", "p"}}), "This project is being tracked. Stop or switch first.");
  EXPECT_EQ(s.everything(), before);

  // A failure after the detaching steps rolls them back too.
  s.exec("UPDATE time_entries SET end_time = '2025-01-03T10:01:00Z', is_active = 0, status = 'FINALIZED' WHERE id = "
         "'running'");
  // Fails at the project row itself, after the entries were detached. A temp trigger lives outside
  // the main schema, so the table has to be named as main.projects.
  s.exec("CREATE TEMP TRIGGER refuse_project_delete BEFORE DELETE ON main.projects BEGIN SELECT RAISE(ABORT, 'kept by "
         "the test'); END");
  // Stopping the entry changed rows, so the first snapshot no longer fits and a new one is needed.
  const std::string stopped = s.everything();
  EXPECT_EQ(s.error_of("delete_project_local", {{"id", "p"}}), "kept by the test");
  EXPECT_EQ(s.everything(), stopped);

  s.exec("DROP TRIGGER temp.refuse_project_delete");
  // The same call now passes, so the trigger alone had stopped it. It moves the three seeded
  // entries and the stopped one.
  EXPECT_EQ(s.value_of("delete_project_local", {{"id", "p"}})["moved_entries"], 4);
}

// Checks which projects the tray shows, how many and in what order. The limit defaults to 6, 0 is
// raised to 1 and 50 is cut to 10, while a negative or fractional limit is an error.
TEST(ProjectCommandsTest, TrayListsActiveProjectsLatestTrackedFirst) {
  test::StoreCommands s{{.families = test::record_families()}};
  for (int i = 0; i < 12; ++i) {
    const std::string id = fmt::format("t{:02}", i);
    s.project(id, "none", "NULL", "active", fmt::format("2025-01-01T00:00:{:02}Z", i));
    // Each project gets its entry one day later than the one before, so t11 is the latest tracked.
    s.entry("e-" + id, id, "60", fmt::format("2025-02-{:02}T09:00:00Z", 1 + i));
  }
  const auto ids = [&](const json& args) {
    std::vector<std::string> out;
    for (const auto& row : s.value_of("get_tray_projects_local", args)) {
      // A tray row carries two fields only, not the whole project.
      EXPECT_EQ(row.size(), 2u);
      out.push_back(row["id"]);
    }
    return out;
  };
  EXPECT_EQ(ids(json::object()), (std::vector<std::string>{"t11", "t10", "t09", "t08", "t07", "t06"}));
  EXPECT_EQ(ids({{"limit", 0}}), std::vector<std::string>{"t11"});
  // Twelve projects are active here, so ten rows come from the upper limit and not from a lack of
  // projects.
  EXPECT_EQ(ids({{"limit", 50}}).size(), 10u);
  EXPECT_EQ(s.error_of("get_tray_projects_local", {{"limit", -1}}),
            "invalid args `limit` for command `get_tray_projects_local`: integer -1 is out of range for a 32-bit "
            "unsigned integer");
  EXPECT_EQ(s.error_of("get_tray_projects_local", {{"limit", 1.5}}),
            "invalid args `limit` for command `get_tray_projects_local`: type must be integer, but is number");

  // Archived and completed never show; never-tracked come last, newest first; a tie in the
  // latest start goes to the newer project.
  s.exec("UPDATE projects SET status = 'archived' WHERE id = 't11'");
  s.exec("UPDATE projects SET status = 'completed' WHERE id = 't10'");
  s.project("fresh-old", "none", "NULL", "active", "2025-03-01T00:00:00Z");
  s.project("fresh-new", "none", "NULL", "active", "2025-03-02T00:00:00Z");
  s.project("tie-old", "none", "NULL", "active", "2024-01-01T00:00:00Z");
  s.project("tie-new", "none", "NULL", "active", "2024-06-01T00:00:00Z");
  s.entry("e-tie-old", "tie-old", "60", "2025-02-20T09:00:00Z");
  s.entry("e-tie-new", "tie-new", "60", "2025-02-20T09:00:00Z");
  const auto all = ids({{"limit", 10}});
  // t11 and t10 no longer qualify. Both tied projects started on 20 February, ahead of t09 on the
  // 10th, and the one created in June comes before the one from January.
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3), (std::vector<std::string>{"tie-new", "tie-old", "t09"}));
  // Leaves two tracked and two never-tracked projects, few enough to fit the limit, so the order
  // of both groups can be seen whole.
  s.exec("UPDATE projects SET status = 'archived' WHERE id NOT IN ('fresh-old', 'fresh-new', 't00', 't01')");
  EXPECT_EQ(ids({{"limit", 10}}), (std::vector<std::string>{"t01", "t00", "fresh-new", "fresh-old"}));
}

// Projects made within one reading of the clock (held here, as the test host's is) still list
// newest first, in the project list and in the tray.
TEST(ProjectCommandsTest, ProjectsMadeAtOneInstantListInTheOrderTheyWereMade) {
  // With tick off the clock stands still, so the three projects share a creation time and
  // something other than that stamp must decide their order.
  test::StoreCommands s{{.families = test::record_families(), .tick = false}};
  for (const char* name : {"Writing", "Research", "Admin"}) {
    // A null userId is taken like a missing one and means the active identity.
    s.value_of("create_project_local", {{"userId", nullptr}, {"name", name}});
  }
  const auto names = [&](std::string_view command) {
    std::vector<std::string> out;
    for (const auto& row : s.value_of(command, {{"userId", nullptr}})) out.push_back(row["name"]);
    return out;
  };
  const std::vector<std::string> newest_first{"Admin", "Research", "Writing"};
  EXPECT_EQ(names("get_projects_local"), newest_first);
  EXPECT_EQ(names("get_tray_projects_local"), newest_first);
}

// Archiving, restoring and deleting race a thread that opens and closes an entry on the same
// project; the connection lock makes the tracked check and the change one step, so a temp trigger
// that watches every archive and delete never sees an open entry.
TEST(ProjectCommandsTest, ArchiveAndDeleteNeverPassAnOpenEntry) {
  test::StoreCommands s{{.families = test::record_families()}};
  s.project("raced");
  s.exec("CREATE TEMP TABLE violations (what TEXT)");
  // The trigger runs inside the archiving statement itself, so it sees the entries exactly as they
  // are at the moment of the change.
  s.exec("CREATE TEMP TRIGGER watch_archive AFTER UPDATE OF status ON main.projects WHEN NEW.status = 'archived' AND "
         "EXISTS (SELECT 1 FROM main.time_entries WHERE project_id = NEW.id AND end_time IS NULL) "
         "BEGIN INSERT INTO violations VALUES ('archive'); END");
  // Looks for entries by their id prefix, since the delete has already cleared their project_id by
  // the time the project row goes.
  s.exec("CREATE TEMP TRIGGER watch_delete AFTER DELETE ON main.projects WHEN EXISTS (SELECT 1 FROM main.time_entries "
         "WHERE id LIKE 'race-%' AND end_time IS NULL) BEGIN INSERT INTO violations VALUES ('delete'); END");

  constexpr int kRounds = 200;
  std::atomic<bool> done{false};
  std::thread tracker([&] {
    for (int round = 0; !done.load(); ++round) {
      // Opening and closing take the lock separately. In the gap between them the main thread can
      // run a command while the entry is open, which is the case under test.
      s.store.with([&](db::SqliteConnection& c) {
        // Fails while the project is deleted (its foreign key): then there is nothing to open.
        (void)c.exec(fmt::format("INSERT INTO time_entries (id, user_id, project_id, start_time, is_active, status, "
                                 "created_at, updated_at) VALUES ('race-{}', '{}', 'raced', '2025-01-01T10:00:00Z', "
                                 "1, 'RUNNING', 'c', 'u')",
                                 round, s.owner));
      });
      std::this_thread::yield();
      s.store.with([&](db::SqliteConnection& c) {
        (void)c.exec("UPDATE time_entries SET end_time = '2025-01-01T11:00:00Z', is_active = 0, status = 'FINALIZED' "
                     "WHERE end_time IS NULL");
      });
    }
  });
  int changed = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Rounds go archive, restore, delete in turn, so each kind of change meets the other thread
    // many times.
    const char* command = round % 3 == 0 ? "archive_project_local" : round % 3 == 1 ? "restore_project_local"
                                                                                    : "delete_project_local";
    const Outcome outcome = s.call(command, {{"id", "raced"}});
    // Being tracked is the only refusal allowed; a missing project or a database error would fail
    // the test.
    if (outcome) ++changed;
    else EXPECT_EQ(outcome.error(), "This project is being tracked. Stop or switch first.") << command;
    // Puts the project back after a delete that went through. Without it the next rounds would
    // fail with "project not found", while after a refused delete the row is still there.
    if (outcome && round % 3 == 2) {
      s.store.with([&](db::SqliteConnection& c) {
        test::exec_ok(c, "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('raced', '" +
                             s.owner + "', 'Raced', 'c', 'u')");
      });
    }
  }
  // Must be set before join, or the other thread would never leave its loop.
  done = true;
  tracker.join();
  // If no command had gone through, the empty violations table would prove nothing.
  EXPECT_GT(changed, 0);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM violations"), 0);
}
