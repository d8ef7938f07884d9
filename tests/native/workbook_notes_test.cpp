/*
 * Sends the workbook note commands by name with JSON arguments to a test store, and calls
 * note_body and note_time directly for their limits. A create checks the body and then the note
 * time, looks up the linked entry and project, and from these picks the local day that date_local
 * holds. The range command filters on that day but sorts by note time. seed sets up the entries
 * and projects, of the owner and of a second profile, that the link checks need.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "store_commands_support.hpp"
#include "services/workbook_notes_service.hpp"
#include "util/text.hpp"

using namespace zendaro;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

std::string iso(time::Timestamp at) { return time::format_millis_z(at); }

// A linked entry with its own day, one without (its start's local day counts), another owner's
// entry and project, and a project of the owner.
void seed(test::StoreCommands& s) {
  s.project("proj");
  s.entry("entry-day", "proj", "60", "2024-05-02T12:00:00Z");
  // Set to the day before the start, so a test can tell the stored day from the one worked out
  // from the start.
  s.exec("UPDATE time_entries SET date_local = '2024-05-01' WHERE id = 'entry-day'");
  // Noon UTC falls on the same date in time zones from UTC-12 to just short of UTC+12, so the days
  // expected below hold for machines in those zones.
  s.entry("entry-start", "proj", "60", "2024-04-20T12:00:00Z");
  s.exec("UPDATE time_entries SET date_local = NULL WHERE id = 'entry-start'");
  s.entry("entry-odd", "proj", "60", "2024-04-21T12:00:00Z");
  s.exec("UPDATE time_entries SET date_local = '1st of May' WHERE id = 'entry-odd'");
  // These rows do exist, so a link to them is dropped because of their owner and not for being
  // unknown.
  auto other = s.store.add_profile("Bo");
  s.exec("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('foreign-proj', '" + other.id +
         "', 'Theirs', 'c', 'u')");
  s.exec("INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) VALUES "
         "('foreign-entry', '" + other.id + "', '2024-05-01T12:00:00Z', '2024-05-01T13:00:00Z', 'c', 'u')");
}

}  // namespace

TEST(WorkbookNotesTest, CreateRules) {
  using Check = std::function<void(const json&)>;
  // Taken before the table is built, and used for the case two minutes ahead. With 60 seconds of
  // tolerance, that leaves about a minute for the cases before it to run.
  const time::Timestamp now = time::now();
  struct Case {
    const char* what;
    json args;
    std::string error;  // empty: created
    Check check = nullptr;
  } cases[] = {
      {"a body of spaces", {{"body", "  \n "}}, "A note needs some text."},
      {"a body is trimmed", {{"body", "  hello  "}}, "",
       [](const json& n) {
         EXPECT_EQ(n["body"], "hello");
         EXPECT_EQ(n["source"], "manual");
       }},
      {"a long body keeps 2000 characters", {{"body", std::string(2500, 'x')}}, "",
       [](const json& n) { EXPECT_EQ(n["body"], std::string(2000, 'x')); }},
      {"check_in with spaces", {{"body", "b"}, {"source", " check_in "}}, "",
       [](const json& n) { EXPECT_EQ(n["source"], "check_in"); }},
      {"CHECK_IN is manual", {{"body", "b"}, {"source", "CHECK_IN"}}, "",
       [](const json& n) { EXPECT_EQ(n["source"], "manual"); }},
      {"an offset is stored as UTC with milliseconds", {{"body", "b"}, {"noteTime", " 2024-05-01T10:00:00+02:00 "}}, "",
       [](const json& n) { EXPECT_EQ(n["note_time"], "2024-05-01T08:00:00.000Z"); }},
      {"finer digits are dropped", {{"body", "b"}, {"noteTime", "2024-05-01T12:00:00.123999Z"}}, "",
       [](const json& n) { EXPECT_EQ(n["note_time"], "2024-05-01T12:00:00.123Z"); }},
      {"an empty note time", {{"body", "b"}, {"noteTime", ""}}, "Note time is not a valid timestamp."},
      {"a date alone", {{"body", "b"}, {"noteTime", "2024-05-01"}}, "Note time is not a valid timestamp."},
      {"two minutes ahead", {{"body", "b"}, {"noteTime", iso(now + 120s)}}, "Note time is in the future."},
      {"the body is checked before the time", {{"body", " "}, {"noteTime", "x"}}, "A note needs some text."},
      {"null note time is now", {{"body", "b"}, {"noteTime", nullptr}}, "",
       [now](const json& n) {
         const auto at = time::parse_rfc3339(n["note_time"].get<std::string>());
         ASSERT_TRUE(at);
         // The command reads the clock after now was taken, so the note time may be later, up to
         // the 30 seconds allowed.
         EXPECT_LE(*at - now, 30s);
         EXPECT_EQ(n["date_local"], time::local_day_key(*at));
         EXPECT_EQ(n["created_at"], n["updated_at"]);
       }},
      {"the linked entry's own day wins", {{"body", "b"}, {"noteTime", "2024-05-02T12:00:00Z"}, {"timeEntryId", " entry-day "}},
       "",
       [](const json& n) {
         EXPECT_EQ(n["time_entry_id"], "entry-day");
         // The note time lies on 2 May, but the entry's stored day is used; the spaces around the
         // id were trimmed for the lookup.
         EXPECT_EQ(n["date_local"], "2024-05-01");
       }},
      {"else the local day of its start",
       {{"body", "b"}, {"noteTime", "2024-05-02T12:00:00Z"}, {"timeEntryId", "entry-start"}}, "",
       [](const json& n) { EXPECT_EQ(n["date_local"], "2024-04-20"); }},
      {"a stored day of another shape falls back to the note time",
       {{"body", "b"}, {"noteTime", "2024-05-02T12:00:00Z"}, {"timeEntryId", "entry-odd"}}, "",
       [](const json& n) { EXPECT_EQ(n["date_local"], "2024-05-02"); }},
      {"foreign and unknown links are stored as none",
       {{"body", "b"}, {"noteTime", "2024-05-02T12:00:00Z"}, {"timeEntryId", "foreign-entry"}, {"projectId", "nope"}}, "",
       [](const json& n) {
         EXPECT_TRUE(n["time_entry_id"].is_null());
         EXPECT_TRUE(n["project_id"].is_null());
         // The foreign entry starts on 1 May, so 2 May shows that its day was not used either.
         EXPECT_EQ(n["date_local"], "2024-05-02");
       }},
      {"an owned project is linked", {{"body", "b"}, {"projectId", "proj"}}, "",
       [](const json& n) { EXPECT_EQ(n["project_id"], "proj"); }},
      {"another profile's project", {{"body", "b"}, {"projectId", "foreign-proj"}}, "",
       [](const json& n) { EXPECT_TRUE(n["project_id"].is_null()); }},
      {"body missing", {{"noteTime", nullptr}},
       "invalid args `body` for command `create_workbook_note_local`: command create_workbook_note_local missing "
       "required key body"},
  };
  test::StoreCommands s{{.families = test::record_families()}};
  seed(s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one store and each accepted one adds a row, so the count is taken afresh for
    // each.
    const std::int64_t before = s.count("SELECT COUNT(*) FROM workbook_notes");
    const Outcome outcome = s.call("create_workbook_note_local", c.args);
    if (!c.error.empty()) {
      ASSERT_FALSE(outcome) << outcome->dump();
      EXPECT_EQ(outcome.error(), c.error);
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM workbook_notes"), before);
      continue;
    }
    ASSERT_TRUE(outcome) << outcome.error();
    const json note = *outcome;
    if (c.check) c.check(note);
    // Plain json sorts its keys, so the copy in note serves for lookups by name and the order is
    // read from the ordered original.
    const nlohmann::ordered_json& in_order = *outcome;
    // The answer is the row as stored, in column order.
    const std::string stored = s.row(
        "SELECT id, user_id, note_time, date_local, body, source, time_entry_id, project_id, created_at, updated_at "
        "FROM workbook_notes WHERE id = '" + note["id"].get<std::string>() + "'");
    std::string joined;
    for (const auto& [key, value] : in_order.items()) {
      if (!joined.empty()) joined += "|";
      joined += value.is_null() ? "NULL" : value.get<std::string>();
    }
    EXPECT_EQ(joined, stored);
  }
  // None of the notes created above is queued for sync.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type LIKE '%note%'"), 0);
}

TEST(WorkbookNotesTest, BodyLimitCountsCharacters) {
  const std::string e = "\u00e9";
  std::string long_body;
  for (int i = 0; i < 2500; ++i) long_body += e;
  // The outer spaces are trimmed first, then 2500 two-byte characters are cut to 2000, which is
  // 4000 bytes. A cut by bytes would give another size and could split a character.
  auto body = workbook_notes::note_body("  " + long_body + "  ");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->size(), 4000u);
  EXPECT_TRUE(text::is_valid_utf8(*body));
  // The cut text is not trimmed again.
  auto spaced = workbook_notes::note_body(std::string(1999, 'a') + " b");
  ASSERT_TRUE(spaced);
  // The text has 2001 characters: 1999 letters, a space and b. The limit drops the b and leaves
  // the space at the end.
  EXPECT_EQ(*spaced, std::string(1999, 'a') + " ");
}

TEST(WorkbookNotesTest, NoteTimeToleratesSixtySecondsAhead) {
  const auto refused = [](const Result<std::string>& answer) { return answer ? "" : answer.error().display(); };
  const time::Timestamp now = time::parse_rfc3339("2024-05-01T12:00:00.500Z").value();
  // Exactly 60 seconds ahead is still accepted.
  EXPECT_EQ(workbook_notes::note_time(iso(now + 60s), now).value_or("refused"), "2024-05-01T12:01:00.500Z");
  EXPECT_EQ(refused(workbook_notes::note_time("2024-05-01T12:01:00.501Z", now)), "Note time is in the future.");
  // Cut to milliseconds this would equal the limit, yet it is refused: the finer digits count
  // before they are dropped.
  EXPECT_EQ(refused(workbook_notes::note_time("2024-05-01T12:01:00.5000001Z", now)),
            "Note time is in the future.");
  EXPECT_EQ(workbook_notes::note_time("1900-01-01T00:00:00Z", now).value_or("refused"), "1900-01-01T00:00:00.000Z");
  EXPECT_EQ(workbook_notes::note_time(std::nullopt, now).value_or("refused"), "2024-05-01T12:00:00.500Z");
}

TEST(WorkbookNotesTest, EditsDeletesAndRanges) {
  test::StoreCommands s{{.families = test::record_families()}};
  seed(s);
  const json note = s.value_of("create_workbook_note_local", {{"body", "first"},
                                                              {"noteTime", "2024-05-02T12:00:00Z"},
                                                              {"source", "check_in"},
                                                              {"timeEntryId", "entry-day"},
                                                              {"projectId", "proj"}});
  const std::string id = note["id"];

  // Without a note time only the body and updated_at change, whatever links are sent.
  const json body_only = s.value_of("update_workbook_note_local", {{"id", id}, {"body", " second "},
                                                                   {"timeEntryId", "entry-start"}, {"projectId", ""}});
  EXPECT_EQ(body_only["body"], "second");
  // entry-start and an empty project id were sent, yet the links stay as created.
  for (const char* kept : {"note_time", "date_local", "source", "time_entry_id", "project_id", "created_at"})
    EXPECT_EQ(body_only[kept], note[kept]) << kept;

  // With a note time the links are replaced by what the checks give: none sent clears both.
  const json moved = s.value_of("update_workbook_note_local", {{"id", id}, {"body", "third"},
                                                               {"noteTime", "2024-05-03T12:00:00Z"}});
  EXPECT_TRUE(moved["time_entry_id"].is_null());
  EXPECT_TRUE(moved["project_id"].is_null());
  EXPECT_EQ(moved["date_local"], "2024-05-03");
  // The source is kept from creation, even when the time and links change.
  EXPECT_EQ(moved["source"], "check_in");
  const json relinked = s.value_of("update_workbook_note_local", {{"id", id}, {"body", "fourth"},
                                                                  {"noteTime", "2024-05-03T12:00:00Z"},
                                                                  {"timeEntryId", "entry-start"}});
  // The day follows the linked entry again, not the note time of 3 May.
  EXPECT_EQ(relinked["date_local"], "2024-04-20");

  EXPECT_EQ(s.error_of("update_workbook_note_local", {{"id", "nope"}, {"body", "x"}}), "Note not found.");
  // The note id is matched as sent; it is not trimmed the way timeEntryId is on create.
  EXPECT_EQ(s.error_of("update_workbook_note_local", {{"id", " " + id}, {"body", "x"}}), "Note not found.");
  // A bad note time is reported before a missing note.
  EXPECT_EQ(s.error_of("update_workbook_note_local", {{"id", "nope"}, {"body", "x"}, {"noteTime", "soon"}}),
            "Note time is not a valid timestamp.");
  EXPECT_EQ(s.error_of("update_workbook_note_local", {{"id", id}, {"body", ""}}), "A note needs some text.");

  // Same note time: by creation time, then by id.
  s.exec("INSERT INTO workbook_notes (id, user_id, note_time, date_local, body, created_at, updated_at) VALUES "
         "('b', '" + s.owner + "', '2024-05-01T09:00:00.000Z', '2024-05-01', 'x', '2024-05-01T09:00:02.000Z', 'u'), "
         "('a', '" + s.owner + "', '2024-05-01T09:00:00.000Z', '2024-05-01', 'x', '2024-05-01T09:00:02.000Z', 'u'), "
         "('c', '" + s.owner + "', '2024-05-01T09:00:00.000Z', '2024-05-01', 'x', '2024-05-01T09:00:01.000Z', 'u'), "
         "('d', '" + s.owner + "', '2024-04-30T23:00:00.000Z', '2024-05-02', 'x', 'c', 'u')");
  // The created note has an id made at run time, so it is shown as "note" to make the lists
  // comparable.
  const auto listed = [&](const std::string& from, const std::string& to) {
    std::vector<std::string> ids;
    for (const auto& row : s.value_of("get_workbook_notes_range_local", {{"startDate", from}, {"endDate", to}}))
      ids.push_back(row["id"] == id ? "note" : row["id"].get<std::string>());
    return ids;
  };
  // d has an earlier note time, 30 April, but the day 2 May, so it is left out here. c was created
  // a second before the others, and a comes before b by id.
  EXPECT_EQ(listed("2024-05-01", "2024-05-01"), (std::vector<std::string>{"c", "a", "b"}));
  // Here d leads by its note time, and the note comes last with its time on 3 May. Its day is 20
  // April since the relink, so the range has to start no later than that.
  EXPECT_EQ(listed("2024-04-01", "2024-05-31"), (std::vector<std::string>{"d", "c", "a", "b", "note"}));
  // A reversed range is empty, not an error.
  EXPECT_TRUE(listed("2024-05-02", "2024-05-01").empty());
  // The check is on the shape alone: month 13 and day 45 pass it and simply match no note.
  EXPECT_TRUE(listed("2024-13-45", "2024-13-45").empty());
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"2024-5-1", "2024-05-01"}, {"2024-05-01", " 2024-05-01"}, {"2024/05/01", "2024-05-01"}}) {
    EXPECT_EQ(s.error_of("get_workbook_notes_range_local", {{"startDate", from}, {"endDate", to}}),
              "Date range must be YYYY-MM-DD.");
  }

  EXPECT_EQ(s.value_of("delete_workbook_note_local", {{"id", id}}), json(true));
  // Deleting a note that is already gone answers false rather than an error.
  EXPECT_EQ(s.value_of("delete_workbook_note_local", {{"id", id}}), json(false));
  EXPECT_EQ(s.value_of("delete_workbook_note_local", {{"id", "nope"}}), json(false));
}

TEST(WorkbookNotesTest, RangeShapeIsCheckedBeforeTheIdentity) {
  test::StoreCommands s{{.families = test::record_families()}};
  EXPECT_EQ(s.error_of("get_workbook_notes_range_local",
                       {{"startDate", "2024-05-01"}, {"endDate", "2024-05-01"}, {"userId", "someone-else"}}),
            "Validation error: Requested user_id does not match the active product identity");
  // Without an active profile, a badly shaped date must still be reported as such, which shows
  // that the shape is checked first.
  ASSERT_TRUE(s.app.profiles().clear_active());
  EXPECT_EQ(s.error_of("get_workbook_notes_range_local", {{"startDate", "2024-5-1"}, {"endDate", "2024-05-01"}}),
            "Date range must be YYYY-MM-DD.");
  const std::string closed = s.error_of("get_workbook_notes_range_local", {{"startDate", "2024-05-01"}, {"endDate", "2024-05-01"}});
  // The wording is not fixed here: it has to be the message that create gives without a profile,
  // and not empty.
  EXPECT_EQ(closed, s.error_of("create_workbook_note_local", {{"body", "b"}}));
  EXPECT_FALSE(closed.empty());
}
