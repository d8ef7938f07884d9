/*
 * Runs the client commands by name against a test store and checks both the answers and what SQL
 * finds in the tables afterwards. Creating, updating, archiving, deleting and linking to projects
 * are covered, along with the sync_outbox and sync_tombstones rows that some of them leave. Each
 * test sets up its own store, so nothing carries over between tests, but inside a test later steps
 * build on the rows of earlier ones.
 */
#include <gtest/gtest.h>

#include "store_commands_support.hpp"
#include "repositories/client_repository.hpp"
#include "util/text.hpp"

using namespace zendaro;
using nlohmann::json;

TEST(ClientCommandsTest, CleaningRules) {
  // Names are cut at 80 characters, not bytes. After 79 letters, a two-byte character still fits
  // whole and makes 81 bytes, and a four-byte one makes 83.
  const std::string a79(79, 'a');
  struct Case {
    const char* what;
    json args;
    std::string error;  // empty: created
    std::string stored = "";  // name|contact_name|email|notes|default_rate
  } cases[] = {
      {"blanks around the name", {{"name", "  Acme  "}}, "", "Acme|NULL|NULL|NULL|NULL"},
      {"a name of white space", {{"name", " \t\u00a0 "}}, "A client needs a name."},
      {"81 characters", {{"name", std::string(81, 'n')}}, "", std::string(80, 'n') + "|NULL|NULL|NULL|NULL"},
      {"the 80th character is two bytes", {{"name", a79 + "\u00e9xyz"}}, "", a79 + "\u00e9|NULL|NULL|NULL|NULL"},
      {"the 80th character is four bytes", {{"name", a79 + "\U0001F600xyz"}}, "",
       a79 + "\U0001F600|NULL|NULL|NULL|NULL"},
      {"optional texts trimmed, blank as none",
       {{"name", "A"}, {"contactName", "  Bo  "}, {"email", "   "}, {"notes", " n "}}, "", "A|Bo|NULL|n|NULL"},
      {"contact and e-mail cut at 80, notes at 2000",
       {{"name", "A"}, {"contactName", std::string(90, 'c')}, {"email", std::string(81, 'e')},
        {"notes", std::string(2001, 'x')}},
       "", "A|" + std::string(80, 'c') + "|" + std::string(80, 'e') + "|" + std::string(2000, 'x') + "|NULL"},
      {"a default rate of 0 is none", {{"name", "A"}, {"defaultRate", 0}}, "", "A|NULL|NULL|NULL|NULL"},
      {"a small default rate is kept", {{"name", "A"}, {"defaultRate", 0.5}}, "", "A|NULL|NULL|NULL|0.5"},
      {"a negative default rate", {{"name", "A"}, {"defaultRate", -5}}, "A default rate cannot be negative."},
      {"a default rate past 1e9", {{"name", "A"}, {"defaultRate", 1e308}}, "A default rate can be at most 1,000,000,000."},
      {"the name is checked before the rate", {{"name", " "}, {"defaultRate", -5}}, "A client needs a name."},
  };
  // The cases share one store, so it is cleared before each; the counts and the unfiltered SELECTs
  // below rely on there being at most one client.
  test::StoreCommands s{{.families = test::record_families()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.clear();
    const Outcome outcome = s.call("create_client_local", c.args);
    if (!c.error.empty()) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), c.error);
      // A refused call must leave nothing behind, neither the client nor an upload for it.
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM clients"), 0);
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'client'"), 0);
      continue;
    }
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(s.row("SELECT name, contact_name, email, notes, default_rate FROM clients"), c.stored);
    const json made = *outcome;
    EXPECT_EQ(made["id"], s.row("SELECT id FROM clients"));
    // A cut in the middle of a multi-byte character would leave broken UTF-8, which this catches.
    EXPECT_TRUE(text::is_valid_utf8(made["name"].get<std::string>()));
  }
}

TEST(ClientCommandsTest, RowsAnswerInColumnOrderAndListByName) {
  test::StoreCommands s{{.families = test::record_families()}};
  // The answer is read as ordered_json because plain json sorts its keys and would hide the column
  // order checked below.
  const nlohmann::ordered_json made = s.ordered_of("create_client_local", {{"name", "Charlie"}, {"defaultRate", 85}});
  EXPECT_EQ(made.size(), 13u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : made.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "name", "contact_name", "email", "notes", "default_rate",
                                            "status", "archived_at", "created_at", "updated_at", "synced",
                                            "sync_version"}));
  EXPECT_EQ(made["default_rate"], 85.0);
  EXPECT_EQ(made["status"], "active");
  EXPECT_TRUE(made["archived_at"].is_null());
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'client' AND operation = 'upsert'"), 1);

  // The two names are equal, so the tie must be settled with twin-1 first. "Charlie" comes last
  // although a capital C sorts before a small b by byte value, so the order by name ignores case.
  s.client("twin-1", "beta", "2025-01-01T00:00:00Z");
  s.client("twin-2", "beta", "2025-01-02T00:00:00Z");
  std::vector<std::string> order;
  for (const auto& row : s.value_of("get_clients_local", json::object())) order.push_back(row["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{"twin-1", "twin-2", made["id"]}));

  // A stored value of the wrong class fails the read (an integer rate is a number).
  s.exec("UPDATE clients SET default_rate = 3 WHERE id = 'twin-1'");
  EXPECT_EQ(s.value_of("get_clients_local", json::object())[0]["default_rate"], 3.0);
  s.store.with([&](db::SqliteConnection& c) {
    // A literal SELECT hands the row mapper an integer at index 5 directly, with no table column
    // in between that could convert it to text first.
    auto statement = c.prepare("SELECT 'i', 'o', 'n', NULL, NULL, 42, NULL, 'active', NULL, 'c', 'u', NULL, 'x'");
    // A failed step and an empty result both stop here. The assertion returns only from this
    // lambda, so the checks after the with call still run.
    ASSERT_TRUE(statement && statement->step().value_or(false));
    auto row = client_repository::map_client_row(*statement);
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error().message(), "Invalid column type INTEGER at index: 5, name: notes");
  });
  // Text that does not look like a number stays text in SQLite even in a numeric column. One such
  // row fails the whole list, although the other two clients are readable.
  s.exec("UPDATE clients SET default_rate = 'lots' WHERE id = 'twin-1'");
  EXPECT_EQ(s.error_of("get_clients_local", json::object()),
            "Invalid column type TEXT at index: 6, name: default_rate");
}

TEST(ClientCommandsTest, UpdatesReplaceEveryFieldAndStatusMovesTheArchiveTime) {
  test::StoreCommands s{{.families = test::record_families()}};
  const std::string id =
      s.value_of("create_client_local", {{"name", "Acme"}, {"email", "a@b.c"}, {"notes", "keep?"}})["id"];

  // The update replaces the whole record: email is not sent here, so the stored address is cleared
  // rather than kept.
  const json updated = s.value_of("update_client_local", {{"id", id}, {"name", " Acme Ltd "}, {"notes", "new"}});
  EXPECT_EQ(updated["name"], "Acme Ltd");
  EXPECT_TRUE(updated["email"].is_null());
  EXPECT_EQ(updated["notes"], "new");
  // The client is looked up before the name is checked, so an unknown id with a blank name reports
  // the missing client.
  EXPECT_EQ(s.error_of("update_client_local", {{"id", "nope"}, {"name", "  "}}), "client not found");
  EXPECT_EQ(s.error_of("update_client_local", {{"id", id}, {"name", "  "}}), "A client needs a name.");

  // Notes follow the same rules as on creation: white space alone is stored as none, and longer
  // text is cut at 2000 characters.
  EXPECT_TRUE(s.value_of("set_client_notes_local", {{"id", id}, {"notes", " \n "}})["notes"].is_null());
  EXPECT_EQ(s.value_of("set_client_notes_local", {{"id", id}, {"notes", std::string(2005, 'z')}})["notes"],
            std::string(2000, 'z'));
  EXPECT_EQ(s.error_of("set_client_notes_local", {{"id", "nope"}}), "client not found");

  // Restoring a client that was never archived is accepted and changes no archive time.
  EXPECT_TRUE(s.value_of("restore_client_local", {{"id", id}})["archived_at"].is_null());
  const json archived = s.value_of("archive_client_local", {{"id", id}});
  EXPECT_EQ(archived["status"], "archived");
  // Setting an old time by hand lets the second archive be told from the first without waiting for
  // the clock. Archiving again must renew archived_at, with the same time as updated_at.
  s.exec("UPDATE clients SET archived_at = '2020-01-01T00:00:00Z' WHERE id = '" + id + "'");
  const json again = s.value_of("archive_client_local", {{"id", id}});
  EXPECT_NE(again["archived_at"], "2020-01-01T00:00:00Z");
  EXPECT_EQ(again["archived_at"], again["updated_at"]);
  const json restored = s.value_of("restore_client_local", {{"id", id}});
  EXPECT_EQ(restored["status"], "active");
  EXPECT_TRUE(restored["archived_at"].is_null());
  EXPECT_EQ(s.error_of("archive_client_local", {{"id", "nope"}}), "client not found");
}

TEST(ClientCommandsTest, DeleteDetachesProjectsAndDropsOnlyUnsentUploads) {
  test::StoreCommands s{{.families = test::record_families()}};
  const std::string id = s.value_of("create_client_local", {{"name", "Acme"}})["id"];
  for (const char* project : {"p1", "p2", "p3"}) {
    s.project(project);
    s.entry(std::string("e-") + project, project, "600");
  }
  s.project("elsewhere");
  s.exec("UPDATE projects SET client_id = '" + id + "' WHERE id != 'elsewhere'");
  s.exec("UPDATE projects SET client_id = 'other-client' WHERE id = 'elsewhere'");
  // Uploads queued while setting up the projects are marked as sent, so the pending ones found
  // after the delete must come from detaching.
  s.exec("UPDATE sync_outbox SET status = 'synced' WHERE entity_type = 'project'");
  // The client's own upload has to be unsent at this point, or the check that the delete drops it
  // would prove nothing.
  ASSERT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'client' AND status = 'pending'"), 1);

  EXPECT_EQ(s.value_of("delete_client_local", {{"id", id}}).dump(), R"({"detached_projects":3})");
  EXPECT_EQ(s.rows("SELECT id, client_id FROM projects ORDER BY id"),
            (std::vector<std::string>{"elsewhere|other-client", "p1|NULL", "p2|NULL", "p3|NULL"}));
  // Detaching changes only the link; the time entries of the three projects stay.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM time_entries WHERE project_id IN ('p1', 'p2', 'p3')"), 3);
  EXPECT_EQ(s.rows("SELECT entity_id FROM sync_outbox WHERE entity_type = 'project' AND status = 'pending' ORDER BY "
                   "entity_id"),
            (std::vector<std::string>{"p1", "p2", "p3"}));
  // The pending upsert is gone and a pending delete is the one row left for the client.
  EXPECT_EQ(s.rows("SELECT operation, status FROM sync_outbox WHERE entity_type = 'client'"),
            std::vector<std::string>{"delete|pending"});
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_tombstones WHERE entity_type = 'client' AND entity_id = '" + id + "'"),
            1);
  EXPECT_EQ(s.error_of("delete_client_local", {{"id", id}}), "client not found");
}

TEST(ClientCommandsTest, ProjectClientLink) {
  test::StoreCommands s{{.families = test::record_families()}};
  s.project("p");
  s.client("c");
  // Being archived does not stop a client from being linked to a project.
  s.exec("UPDATE clients SET status = 'archived' WHERE id = 'c'");

  // Blanks around the client id are trimmed, so " c " finds c, whereas " p" as a project id is not
  // found further down.
  EXPECT_TRUE(s.value_of("set_project_client_local", {{"projectId", "p"}, {"clientId", " c "}}).is_null());
  EXPECT_EQ(s.row("SELECT client_id FROM projects"), "c");
  EXPECT_NE(s.row("SELECT updated_at FROM projects"), "u0");
  // A blank client id removes the link instead of being looked up as a client.
  s.value_of("set_project_client_local", {{"projectId", "p"}, {"clientId", "   "}});
  EXPECT_EQ(s.row("SELECT client_id FROM projects"), "NULL");
  EXPECT_EQ(s.error_of("set_project_client_local", {{"projectId", "nope"}, {"clientId", "c"}}), "project not found");
  EXPECT_EQ(s.error_of("set_project_client_local", {{"projectId", " p"}}), "project not found");
  EXPECT_EQ(s.error_of("set_project_client_local", {{"projectId", "p"}, {"clientId", "ghost"}}), "client not found");
}
