/*
 * Exercises two data services against a temporary profile database: exporting a table to CSV or
 * JSON, and deleting time entries that fall outside a retention window. Each case seeds rows with
 * raw SQL through the fixture, calls the service on the store's connection, and then checks the
 * written file or the rows left behind. The fixture adds two profiles, so rows of the second one
 * can show whether a service stays with the user it was given. Where a cleanup must fail, a dump
 * of the database from before the call is compared with one from after it.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "profile_store_support.hpp"
#include "services/retention_cleanup.hpp"
#include "services/table_export.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

class DataManagementTest : public ::testing::Test {
 protected:
  DataManagementTest() : owner(store.add_profile("Ada")), other(store.add_profile("Bo")) {}

  void exec(const std::string& sql) {
    store.with([&](auto& c) { test::exec_ok(c, sql); });
  }
  std::vector<std::string> rows(const std::string& sql) {
    return store.with([&](auto& c) { return test::rows_of(c, sql); });
  }
  // The arguments go into the SQL text unescaped, so a name holding a single quote would break the
  // statement.
  void project(const std::string& id, const std::string& name, const std::string& user, double rate = 0) {
    exec(
        fmt::format("INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) "
                    "VALUES ('{}', '{}', '{}', 'hourly', {}, 'c', 'u')",
                    id, user, name, rate));
  }
  // is_active and end_time as SQL literals.
  void entry(const std::string& id, const std::string& user, const std::string& start, const std::string& end,
             const std::string& is_active, const std::string& project_id = "NULL", int duration = 0,
             const std::string& note = "NULL") {
    // Only id, user and start are quoted here. The end, is_active, project_id and note are pasted
    // as they come, so callers pass NULL bare and wrap text in single quotes of their own. The one
    // duration also fills productive_time.
    exec(
        fmt::format("INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, duration, "
                    "productive_time, note, created_at, updated_at) VALUES ('{}', '{}', {}, '{}', {}, {}, {}, {}, "
                    "{}, 'c', 'u')",
                    id, user, project_id, start, end, is_active, duration, duration, note));
  }
  // The result of find_export_table is dereferenced unchecked, so the table must be one it knows.
  // The value is the number of exported rows, the error a text.
  std::expected<std::int64_t, std::string> export_to(const std::string& table, ExportFormat format,
                                                     const fs::path& path, const std::string& who) {
    return store.with([&](auto& c) { return export_table_rows(c, *find_export_table(table), who, format, path); });
  }

  // Has to stay above the two profiles: fields are built in declaration order, and the constructor
  // calls add_profile on this one to fill them.
  test::ProfileDb store;
  UserProfile owner;
  UserProfile other;
};

}  // namespace

TEST_F(DataManagementTest, ExportsTheOwnersRowsInOrder) {
  // The later entry is inserted first, so the order checked below cannot come from insertion. Its
  // note holds a comma and double quotes to force CSV quoting.
  entry("late", owner.id, "2025-01-02T10:00:00Z", "'2025-01-02T11:00:00Z'", "0", "NULL", 3600, "'a,\"b\"'");
  entry("early", owner.id, "2025-01-01T10:00:00Z", "'2025-01-01T10:30:00Z'", "0", "NULL", 1800);
  entry("someone-else", other.id, "2025-01-01T09:00:00Z", "'2025-01-01T09:30:00Z'", "0");
  const fs::path csv = store.home().root() / "entries.csv";
  // Comparing the expected with a plain number also fails when it holds an error, so no separate
  // has_value check is needed.
  ASSERT_EQ(export_to("time_entries", ExportFormat::Csv, csv, owner.id), 2);

  const std::string text = test::read_file(csv);
  // The header is built from the live table's columns, so a new column in the schema does not
  // break this case.
  const auto columns = store.with([](auto& c) { return test::column_names(c, "time_entries"); });
  std::string header;
  for (const auto& column : columns) header += (header.empty() ? "" : ",") + column;
  ASSERT_EQ(text.substr(0, text.find('\n')), header);
  // The leading newline ties the match to the start of a row, which a bare search for the id would
  // not do.
  EXPECT_NE(text.find("\nearly," + owner.id), std::string::npos);
  EXPECT_LT(text.find("\nearly,"), text.find("\nlate,"));
  // The note a,"b" becomes "a,""b""" in the file: the field is wrapped in quotes and each inner
  // quote is doubled.
  EXPECT_NE(text.find(",\"a,\"\"b\"\"\","), std::string::npos);
  EXPECT_EQ(text.find("someone-else"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  // One header line and two rows, each ended by a newline, make three.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(DataManagementTest, ExportsProjectTotalsByNameWithRealsInBothForms) {
  // Row t1 belongs to beta and t2 to Alpha, so sorting by project name puts t2 first, while
  // sorting by row id would put t1 first.
  project("p1", "beta", owner.id);
  project("p2", "Alpha", owner.id);
  project("p3", "gamma", other.id);
  // These rows carry no user of their own; t3 counts as the other profile's only through its
  // project p3, and must not be exported.
  exec(
      "INSERT INTO project_entries (id, project_id, duration, revenue, created_at, updated_at) VALUES "
      "('t1', 'p1', 7200, 2.0, 'c', 'u'), ('t2', 'p2', 60, NULL, 'c', 'u'), ('t3', 'p3', 1, 1.5, 'c', 'u')");

  const fs::path csv = store.home().root() / "totals.csv";
  ASSERT_EQ(export_to("project_entries", ExportFormat::Csv, csv, owner.id), 2);
  // A NULL becomes an empty field, so t2 without revenue and effective_hourly shows three commas
  // in a row. The real 2.0 is written as 2 here, but keeps its fraction in the JSON below.
  EXPECT_EQ(test::read_file(csv),
            "id,project_id,duration,productive_time,idle_time,break_time,revenue,effective_hourly,created_at,"
            "updated_at\n"
            "t2,p2,60,0,0,0,,,c,u\n"
            "t1,p1,7200,0,0,0,2,,c,u\n");

  const fs::path json = store.home().root() / "totals.json";
  ASSERT_EQ(export_to("project_entries", ExportFormat::Json, json, owner.id), 2);
  const std::string text = test::read_file(json);
  EXPECT_NE(text.find("    \"revenue\": 2.0,\n"), std::string::npos) << text;
  // The object starts with break_time although id is the first column, so keys do not follow the
  // column order. Unlike the CSV, the text ends without a newline.
  EXPECT_EQ(text.substr(0, 28), "[\n  {\n    \"break_time\": 0,\n ");
  EXPECT_EQ(text.back(), ']');
  EXPECT_EQ(nlohmann::json::parse(text)[0]["id"], "t2");
}

TEST_F(DataManagementTest, EmptyExports) {
  const fs::path csv = store.home().root() / "none.csv";
  const fs::path json = store.home().root() / "none.json";
  // No rows is a success with the count 0: the CSV still gets its header line and the JSON is a
  // bare empty array.
  ASSERT_EQ(export_to("app_entries", ExportFormat::Csv, csv, owner.id), 0);
  ASSERT_EQ(export_to("app_entries", ExportFormat::Json, json, owner.id), 0);
  const std::string header = test::read_file(csv);
  EXPECT_EQ(header.find("id,user_id,time_entry_id,app_name,"), 0u);
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 1);
  EXPECT_EQ(header.back(), '\n');
  EXPECT_EQ(test::read_file(json), "[]");
}

TEST_F(DataManagementTest, RetentionDeletesOldClosedEntriesWithTheirRowsAndRebuildsTotals) {
  const auto now = time::parse_rfc3339("2025-03-31T12:00:00Z").value();
  project("p1", "Client work", owner.id, 100);
  project("p2", "Untouched", owner.id, 10);
  project("p-other", "Theirs", other.id, 10);
  // Closed and ended before the cutoff of 17 March 12:00, so it goes, and its activity and app
  // rows with it.
  entry("old", owner.id, "2025-03-01T08:00:00Z", "'2025-03-01T09:00:00Z'", "0", "'p1'", 3600);
  // Closed but without an end, so only its start can place it before the cutoff; it is deleted
  // too.
  entry("old-no-end", owner.id, "2025-03-02T08:00:00Z", "NULL", "0", "'p1'", 1800);
  // An is_active of NULL does not count as closed, so this entry stays in spite of its age.
  entry("old-unknown", owner.id, "2025-03-04T08:00:00Z", "'2025-03-04T09:00:00Z'", "NULL", "'p1'", 60);
  // Started before the cutoff but ended on 25 March, after it: the end decides, and the entry
  // stays.
  entry("ended-late", owner.id, "2025-03-15T08:00:00Z", "'2025-03-25T09:00:00Z'", "0", "'p1'", 7200);
  entry("theirs-old", other.id, "2025-03-01T08:00:00Z", "'2025-03-01T09:00:00Z'", "0", "'p-other'", 60);
  exec(
      "INSERT INTO activity_entries (id, time_entry_id, created_at) VALUES ('a-old', 'old', 0), "
      "('a-late', 'ended-late', 0)");
  exec(
      fmt::format("INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, created_at, "
                  "updated_at) VALUES ('app-old', '{0}', 'old', 'Editor', 's', 'c', 'u'), "
                  "('app-late', '{0}', 'ended-late', 'Editor', 's', 'c', 'u')",
                  owner.id));

  const auto cleaned = store.with([&](auto& c) { return cleanup_retention(c, owner.id, 14, now); });
  ASSERT_TRUE(cleaned) << cleaned.error().display();
  EXPECT_EQ(cleaned->retention_days, 14);
  EXPECT_EQ(cleaned->cutoff_iso, "2025-03-17T12:00:00+00:00");
  EXPECT_EQ(cleaned->deleted_time_entries, 2);
  // Both of the owner's projects are counted, also p2, which has no entries; the other profile's
  // project is not.
  EXPECT_EQ(cleaned->recalculated_projects, 2);

  EXPECT_EQ(rows("SELECT id FROM time_entries ORDER BY id"),
            (std::vector<std::string>{"ended-late", "old-unknown", "theirs-old"}));
  EXPECT_EQ(rows("SELECT id FROM activity_entries"), std::vector<std::string>{"a-late"});
  EXPECT_EQ(rows("SELECT id FROM app_entries"), std::vector<std::string>{"app-late"});
  // What is left on p1 is 7200 + 60 = 7260 seconds, and 7260 / 3600 * 100 gives 201.67. A project
  // without entries gets a row of zeros.
  EXPECT_EQ(rows("SELECT project_id, duration, revenue FROM project_entries ORDER BY project_id"),
            (std::vector<std::string>{"p1|7260|201.666666666667", "p2|0|0.0"}));

  // The running entry stays however old its start; the floor of one day still removes the
  // closed one that ended yesterday.
  entry("old-running", owner.id, "2025-03-03T08:00:00Z", "NULL", "1", "'p1'", 600);

  // The -5 is raised to 1 day, which moves the cutoff to 30 March 12:00, so ended-late now lies
  // before it.
  const auto floor = store.with([&](auto& c) { return cleanup_retention(c, owner.id, -5, now); });
  ASSERT_TRUE(floor);
  EXPECT_EQ(floor->retention_days, 1);
  EXPECT_EQ(floor->cutoff_iso, "2025-03-30T12:00:00+00:00");
  EXPECT_EQ(floor->deleted_time_entries, 1);
  EXPECT_EQ(rows("SELECT id FROM time_entries WHERE user_id = '" + owner.id + "' ORDER BY id"),
            (std::vector<std::string>{"old-running", "old-unknown"}));

  const std::string before = store.with([](auto& c) { return test::dump(c); });
  // A day count this large is refused as invalid input rather than cut down to a usable one, and
  // nothing is written.
  const auto huge = store.with([&](auto& c) { return cleanup_retention(c, owner.id, INT64_MAX, now); });
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind(), ErrorKind::Validation);
  EXPECT_EQ(store.with([](auto& c) { return test::dump(c); }), before);
}

TEST_F(DataManagementTest, RetentionRollsBackOnFailure) {
  project("p1", "Client work", owner.id, 100);
  entry("old", owner.id, "2020-03-01T08:00:00Z", "'2020-03-01T09:00:00Z'", "0", "'p1'", 3600);
  // Makes the roll-up step fail after the delete ran.
  exec("CREATE TRIGGER block_totals BEFORE INSERT ON project_entries BEGIN SELECT RAISE(ABORT, 'totals blocked'); END");
  const std::string before = store.with([](auto& c) { return test::dump(c); });
  const auto cleaned = store.with([&](auto& c) { return cleanup_retention(c, owner.id, 30, time::now()); });
  ASSERT_FALSE(cleaned);
  EXPECT_EQ(cleaned.error().display(), "Database error: totals blocked");
  EXPECT_EQ(store.with([](auto& c) { return test::dump(c); }), before);
  // The failed call must also end its transaction, or the next user of this connection would start
  // inside it.
  EXPECT_FALSE(store.with([](auto& c) { return c.in_transaction(); }));
}
