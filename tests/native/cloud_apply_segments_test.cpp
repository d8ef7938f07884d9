/*
 * Checks how rows pulled from the cloud for app entries, activity, icons and categories are
 * written to the local store. The mapping tests compare stored columns with expected text; the
 * others apply batches and then look at the rows, the outbox, the tombstones, the log and the
 * stored cursor together. Icons, categories and activity are matched by a natural key as well as
 * by id, and segments and activity also depend on their session being here. A failing row must
 * undo its whole batch, cursor included.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "cloud_apply_support.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace zendaro::test::cloud;
using nlohmann::json;

namespace {

// Entry E is the session that most rows below point at, and {0} takes the owner's id. The closing
// ';' lets more SQL be appended, as the AppEntries test does.
constexpr const char* kEntryE =
    "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) VALUES ('E', '{0}', 's', "
    "'e', 'c', '2026-01-01T00:00:00Z');";
constexpr const char* kProjectA =
    "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('A', '{0}', 'A', 'c', 'u');";

// This device's row 'local-1' of a natural key (an app's icon and category, an entry's activity),
// stamped {1}.
constexpr const char* kIconHere =
    "INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at) VALUES ('local-1', '{0}', "
    "'Editor', 'aa', 'c', '{1}')";
constexpr const char* kCategoryHere =
    "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) VALUES ('local-1', "
    "'{0}', 'Editor', 'Writing', 'c', '{1}')";
constexpr const char* kActivityHere =
    "INSERT INTO activity_entries (id, user_id, time_entry_id, keystrokes, created_at, updated_at) VALUES "
    "('local-1', '{0}', 'E', 7, 0, '{1}')";

// An emptied store with entry E and a natural-key row made here at `at`, the entry's own outbox
// rows gone.
void seed_here(LinkedStore& store, const char* local, const char* at) {
  // The order matters: the store is emptied first, and the outbox is trimmed last, once the
  // inserts have queued their events. What stays open is the event of 'local-1', so a later
  // pending_count of 0 speaks for that row alone.
  auto& s = store.s;
  store.clear();
  s.exec(fmt::format(fmt::runtime(kEntryE), s.owner));
  s.exec(fmt::format(fmt::runtime(local), s.owner, at));
  s.exec("DELETE FROM sync_outbox WHERE entity_type = 'time_entry'");
}

// A row with the keys of `more` set, and removed where `more` holds a discarded value.
json with(json row, const json& more) {
  for (auto& [key, value] : more.items()) {
    // A discarded value stands for "no such key", which differs from null: `gone` takes app_name
    // out of the row, while nullptr leaves it there with a null value. The row is a copy, so the
    // base that the cases build on stays unchanged.
    if (value.is_discarded()) row.erase(key);
    else row[key] = value;
  }
  return row;
}

const json gone(json::value_t::discarded);

// How many pulls in a row have left this type's cursor pair in place because of a row whose
// session is missing. It returns to 0 when the pair moves.
std::int64_t pull_waits(test::StoreCommands& s, const std::string& type) {
  return s.count("SELECT pull_waits FROM sync_state WHERE entity_type = '" + type + "'");
}

}  // namespace

TEST(CloudApplyMappingTest, AppEntries) {
  LinkedStore store;
  // Holds just the required fields and a stamp, so each case shows the effect of the keys it adds
  // or removes.
  const json base = {{"id", "s1"}, {"time_entry_id", "E"}, {"app_name", "Editor"},
                     {"start_time", "2026-01-05T08:00:00Z"}, {"updated_at", "2026-01-05T09:00:00Z"}};
  const std::string here = std::string(kEntryE) + kProjectA;
  // Here the expected text is the listed columns joined by '|'. With parts given, duration is
  // their sum, 600 + 60 + 0 = 660, and the row's own 1 is ignored; without parts the text "5" is
  // read as the number 5. An unknown project becomes NULL instead of failing the row, and " A " is
  // trimmed before it is looked up.
  check_mapping(store, "app_entry", "app_entries", "duration, productive_time, idle_time, project_id",
                {
                    {"the parts win over duration",
                     with(base, {{"productive_time", 600}, {"idle_time", 60}, {"break_time", 0}, {"duration", 1}}),
                     "660|600|60|NULL", here},
                    {"no parts: duration as given", with(base, {{"duration", "5"}}), "5|0|0|NULL", here},
                    {"no parts, no duration", base, "0|0|0|NULL", here},
                    {"a project not here is NULL", with(base, {{"project_id", "nowhere"}}), "0|0|0|NULL", here},
                    {"a project here is kept", with(base, {{"project_id", " A "}}), "0|0|0|'A'", here},
                });
  // An absent created_at takes the row's updated_at, and where that is gone too both become the
  // store's current time, 12:00. A new row starts at sync_version 1, while the existing one keeps
  // its 3. A blank app_name counts as missing, and for a missing field the expected text is the
  // error.
  check_mapping(store, "app_entry", "app_entries",
                "time_entry_id, app_name, window_title, icon_key, end_time, avg_intensity, peak_intensity, "
                "created_at, updated_at, synced, sync_version",
                {
                    {"absent values", base,
                     "'E'|'Editor'|NULL|NULL|NULL|NULL|NULL|'2026-01-05T09:00:00Z'|'2026-01-05T09:00:00Z'|1|1", here},
                    {"given values",
                     with(base, {{"window_title", " Notes "}, {"icon_key", "1f"}, {"end_time", "2026-01-05T08:30:00Z"},
                                 {"avg_intensity", "0.5"}, {"peak_intensity", 0.75},
                                 {"created_at", "2026-01-05T08:00:00Z"}}),
                     "'E'|'Editor'|'Notes'|'1f'|'2026-01-05T08:30:00Z'|0.5|0.75|'2026-01-05T08:00:00Z'|"
                     "'2026-01-05T09:00:00Z'|1|1",
                     here},
                    {"an update keeps sync_version", with(base, {{"updated_at", gone}}),
                     "'E'|'Editor'|NULL|NULL|NULL|NULL|NULL|'2026-01-05T12:00:00+00:00'|'2026-01-05T12:00:00+00:00'|"
                     "1|3",
                     here + "INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, created_at, "
                            "updated_at, sync_version) VALUES ('s1', '{0}', 'E', 'Old', 's', 'c', "
                            "'2026-01-01T00:00:00Z', 3)"},
                    {"no time_entry_id", with(base, {{"time_entry_id", gone}}),
                     "cloud sync row missing required field `time_entry_id`", here},
                    {"no app_name", with(base, {{"app_name", " "}}), "cloud sync row missing required field `app_name`",
                     here},
                    {"no start_time", with(base, {{"start_time", gone}}),
                     "cloud sync row missing required field `start_time`", here},
                });
}

TEST(CloudApplyMappingTest, ActivityIconsAndCategories) {
  LinkedStore store;
  const json activity = {{"id", "a1"}, {"time_entry_id", "E"}, {"updated_at", "2026-01-05T09:00:00Z"}};
  // created_at is a number of milliseconds in this table. It comes from created_at_ms, or else
  // from the current time and not from updated_at: 1767614400000 is 12:00 on 2026-01-05, although
  // the row is stamped 09:00. Numbers may arrive as text, even with a space as in " 2", but the
  // unreadable "x" becomes NULL.
  check_mapping(store, "activity_entry", "activity_entries",
                "time_entry_id, left_clicks, keystrokes, scroll_count, mouse_distance, avg_intensity, "
                "peak_intensity, created_at, updated_at, synced, sync_version",
                {
                    {"mouse_distance absent is 0, avg_intensity NULL, created_at now", activity,
                     "'E'|0|0|0|0.0|NULL|NULL|1767614400000|'2026-01-05T09:00:00Z'|1|1", kEntryE},
                    {"given values",
                     with(activity, {{"left_clicks", "3"}, {"keystrokes", 40}, {"scroll_count", " 2"},
                                     {"mouse_distance", "12.5"}, {"avg_intensity", 0.25}, {"peak_intensity", "x"},
                                     {"created_at_ms", "1767600000000"}}),
                     "'E'|3|40|0|12.5|0.25|NULL|1767600000000|'2026-01-05T09:00:00Z'|1|1", kEntryE},
                    {"no time_entry_id", with(activity, {{"time_entry_id", gone}}),
                     "cloud sync row missing required field `time_entry_id`", kEntryE},
                });
  const json icon = {{"id", "i1"}, {"app_name", " Editor "}, {"icon_key", "1f"}, {"updated_at", "2026-01-05T09:00:00Z"}};
  // These cases need no setup SQL, since an icon belongs to an app name and not to a session. The
  // name is trimmed before it is stored, and an empty icon_key is treated like an absent one.
  check_mapping(store, "app_icon", "app_icons", "app_name, icon_key, created_at, updated_at, synced, sync_version",
                {
                    {"a new icon", icon, "'Editor'|'1f'|'2026-01-05T09:00:00Z'|'2026-01-05T09:00:00Z'|1|1"},
                    {"no app_name", with(icon, {{"app_name", gone}}), "cloud sync row missing required field `app_name`"},
                    {"no icon_key", with(icon, {{"icon_key", ""}}), "cloud sync row missing required field `icon_key`"},
                });
  const json category = {{"id", "c1"}, {"app_name", "Editor"}, {"category", "Development"}};
  // The row has no updated_at, so both stamps fall back to the current time. A null app_name is
  // refused in the same way as an absent category.
  check_mapping(store, "app_category", "app_category_map", "app_name, category, created_at, updated_at",
                {
                    {"a new category, no updated_at", category,
                     "'Editor'|'Development'|'2026-01-05T12:00:00+00:00'|'2026-01-05T12:00:00+00:00'"},
                    {"no app_name", with(category, {{"app_name", nullptr}}),
                     "cloud sync row missing required field `app_name`"},
                    {"no category", with(category, {{"category", gone}}),
                     "cloud sync row missing required field `category`"},
                });
}

// Icons and categories are one row per app, activity one per session: the local row of that key
// may carry another id than the cloud's, and is the one the cloud's version is measured against.
TEST(CloudApplyTest, NaturalKeyRowsMergeAgainstTheirOwnLocalRow) {
  struct Type {
    const char* entity;
    const char* table;
    // The local row 'local-1' of the key at {1}.
    const char* local;
    // The key and the new value only; the loop adds the id and the stamp, which are the same for
    // all types.
    json cloud;
    // The mapped column, and its value here and from the cloud.
    const char* column;
    const char* here;
    const char* pulled;
  } types[] = {
      {"app_icon", "app_icons",
       kIconHere,
       {{"app_name", "Editor"}, {"icon_key", "bb"}}, "icon_key", "aa", "bb"},
      {"app_category", "app_category_map",
       kCategoryHere,
       {{"app_name", "Editor"}, {"category", "Development"}}, "category", "Writing", "Development"},
      {"activity_entry", "activity_entries",
       kActivityHere,
       {{"time_entry_id", "E"}, {"keystrokes", 40}}, "keystrokes", "7", "40"},
  };
  // Each case is measured against a cloud row stamped 09:30. On equal stamps the local delete
  // wins. That case also needs the stamps compared as instants: as text, "09:30:00.000Z" sorts
  // before "09:30:00Z", and the row would come back.
  struct Case {
    const char* what;
    const char* local_at;    // the local row's updated_at
    const char* deleted_at;  // "" kept here, else deleted here at this stamp
    bool applied;
  } cases[] = {
      {"newer here under another id", "2026-01-05T10:00:00Z", "", false},
      {"older here under another id", "2026-01-05T09:00:00Z", "", true},
      {"deleted here after the remote edit", "2026-01-05T08:00:00Z", "2026-01-05T10:00:00.000Z", false},
      {"deleted here at the remote stamp", "2026-01-05T08:00:00Z", "2026-01-05T09:30:00.000Z", false},
      {"deleted here before the remote edit", "2026-01-05T08:00:00Z", "2026-01-05T09:00:00.000Z", true},
  };
  LinkedStore store;
  auto& s = store.s;
  for (const auto& type : types) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(type.entity) + ": " + c.what);
      seed_here(store, type.local, c.local_at);
      // The plain insert has queued one event by itself. Without this check, the later counts of 0
      // could pass on a store that never queued anything.
      ASSERT_EQ(store.open_events(type.entity, "local-1"), 1);
      const bool deleted = *c.deleted_at != '\0';
      if (deleted) {
        s.exec(std::string("DELETE FROM ") + type.table);
        // Replaces the stamp the delete recorded with the one the case needs. No WHERE is
        // necessary, because seed_here emptied the store and this is the only tombstone.
        s.exec(fmt::format("UPDATE sync_tombstones SET deleted_at = '{}'", c.deleted_at));
      } else {
        // A tombstone the old id kept from an earlier life is settled with it.
        s.exec(fmt::format("INSERT INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, "
                           "deleted_at) VALUES ('t-old', '{}', 'local-1', '{}', 'device-1', '2025-12-01T00:00:00Z')",
                           type.entity, s.owner));
      }

      json row = store.owned(type.cloud);
      // Not the local row's id, so the two rows can only meet through their natural key.
      row["id"] = "cloud-1";
      row["updated_at"] = "2026-01-05T09:30:00Z";
      log::Capture capture;
      const json answer = store.applied(type.entity, json::array({row}));
      EXPECT_EQ(answer["applied_count"], c.applied ? 1 : 0);
      EXPECT_EQ(answer["skipped_count"], c.applied ? 0 : 1);
      // Reads the id together with the value, because a merge must change both: the row that was
      // 'local-1 aa' becomes 'cloud-1 bb'. A table without rows reads as "none".
      const std::string stored = s.row(fmt::format("SELECT id || ' ' || {} FROM {}", type.column, type.table));
      if (c.applied) {
        EXPECT_EQ(stored, std::string("cloud-1 ") + type.pulled);
        EXPECT_EQ(capture.err(), "");
        // Nothing is left to push under either id, and no tombstone of the old id waits.
        EXPECT_EQ(store.open_events(type.entity, "local-1"), 0);
        EXPECT_EQ(store.open_events(type.entity, "cloud-1"), 0);
        EXPECT_EQ(s.count(fmt::format("SELECT COUNT(*) FROM sync_tombstones WHERE entity_type = '{}' AND synced = 0",
                                      type.entity)),
                  0);
        // Counts over the whole store, which works because seed_here removed the events of entry
        // E.
        EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object())["pending_count"], 0);
      } else if (deleted) {
        EXPECT_EQ(stored, "none");
        EXPECT_EQ(capture.err(), fmt::format("[SYNC_PULL] Skipping remote {}:cloud-1; deleted here at {}\n",
                                             type.table, c.deleted_at));
        // The delete of the old id still goes out.
        EXPECT_EQ(store.open_events(type.entity, "local-1", "delete"), 1);
      } else {
        EXPECT_EQ(stored, std::string("local-1 ") + type.here);
        // The message names the cloud's id but gives the local row's stamp, which shows that the
        // row found by key was the one compared.
        EXPECT_EQ(capture.err(),
                  fmt::format("[SYNC_PULL] Skipping older remote {}:cloud-1; local unsynced row is newer ({} > "
                              "2026-01-05T09:30:00Z)\n",
                              type.table, c.local_at));
        EXPECT_EQ(store.open_events(type.entity, "local-1", "upsert"), 1);
      }
    }
  }
}

// Two devices can each make the row of one key under an id of their own; the cloud's delete of its
// id must take this device's row of that key too, or the row outlives the delete here for good.
TEST(CloudApplyTest, ARemoteDeleteOfANaturalKeyTakesTheRowHereUnderItsOwnId) {
  struct Type {
    const char* entity;
    const char* table;
    const char* local;  // the local row 'local-1' of the key, stamped {1}
    json key;
  } types[] = {
      {"app_icon", "app_icons",
       kIconHere,
       {{"app_name", "Editor"}}},
      {"app_category", "app_category_map",
       kCategoryHere,
       {{"app_name", "Editor"}}},
      {"activity_entry", "activity_entries",
       kActivityHere,
       {{"time_entry_id", "E"}}},
  };
  // The cloud's delete is stamped 09:30. An equal stamp goes to the delete, just as the local
  // delete wins a tie in the test above, so on both sides a tie ends with the row gone.
  struct Case {
    const char* what;
    const char* local_at;
    bool deleted;
  } cases[] = {
      {"older here", "2026-01-05T09:00:00Z", true},
      {"at the delete's stamp", "2026-01-05T09:30:00Z", true},
      {"newer here", "2026-01-05T10:00:00Z", false},
  };
  LinkedStore store;
  auto& s = store.s;
  for (const auto& type : types) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(type.entity) + ": " + c.what);
      seed_here(store, type.local, c.local_at);
      // Carries the key without any value such as icon_key, so a delete has to be accepted without
      // the fields an upsert requires.
      json row = store.owned(type.key);
      row["id"] = "cloud-1";
      row["deleted"] = true;
      row["updated_at"] = "2026-01-05T09:30:00Z";
      log::Capture capture;
      const json answer = store.applied(type.entity, json::array({row}));
      EXPECT_EQ(answer["applied_count"], c.deleted ? 1 : 0);
      // Counts every row of the table, so a row left under either id would show.
      EXPECT_EQ(s.count(std::string("SELECT COUNT(*) FROM ") + type.table), c.deleted ? 0 : 1);
      if (c.deleted) {
        // The delete came from the cloud: nothing of either id is left to push.
        EXPECT_EQ(store.open_events(type.entity, "local-1"), 0);
        EXPECT_EQ(store.open_events(type.entity, "cloud-1"), 0);
        EXPECT_EQ(s.value_of("get_sync_outbox_status", json::object())["pending_count"], 0);
      } else {
        // The newer edit here stays and still goes out, to meet the cloud's guard.
        EXPECT_EQ(store.open_events(type.entity, "local-1", "upsert"), 1);
      }
    }
  }
}

// A session and its segments reach the cloud in separate requests, and a pull may read the
// segments before their session: such a row holds the server pair until the session is here.
TEST(CloudApplyTest, SegmentsWaitForTheirSession) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format(fmt::runtime(kEntryE), s.owner));
  // server_xid and server_seq are the row's place in the server's order. The pull resumes after
  // the last pair stored, so a pair that moved past a waiting row would lose that row.
  auto segment = [&](const std::string& id, const std::string& entry, const std::string& xid, int seq) {
    return store.owned({{"id", id}, {"time_entry_id", entry}, {"app_name", "Editor"},
                        {"start_time", "2026-01-05T08:00:00Z"}, {"updated_at", "2026-01-05T09:00:00Z"},
                        {"server_xid", xid}, {"server_seq", seq}});
  };
  // The request spells the pair cursorXid and cursorSeq, the answer cursor_xid and cursor_seq.
  auto from = [](const std::string& xid, int seq) { return json{{"cursorXid", xid}, {"cursorSeq", seq}}; };
  auto pair_of = [](const json& answer) {
    return answer["cursor_xid"].get<std::string>() + "/" + std::to_string(answer["cursor_seq"].get<int>());
  };

  // S's session F is not here yet: T, after it, still applies, and the pair stays before S.
  {
    log::Capture capture;
    // S at 11/1 has to wait and T at 11/2 does not. Moving to 11/2 would step over S, so the pair
    // stays at 10/0 and the next pull brings both again.
    const json answer = store.applied("app_entry", json::array({segment("S", "F", "11", 1), segment("T", "E", "11", 2)}),
                                      from("10", 0));
    EXPECT_EQ(answer["applied_count"], 1);
    EXPECT_EQ(answer["skipped_count"], 1);
    EXPECT_EQ(pair_of(answer), "10/0");
    EXPECT_EQ(capture.out(), "[SYNC_PULL] Waiting for time entry F of app_entries:S\n");
    EXPECT_EQ(s.rows("SELECT id FROM app_entries"), std::vector<std::string>{"T"});
    // The two halves of the cursor part here: the stamp and id move on to T, while the pair stays
    // at the place the pull started from.
    EXPECT_EQ(store.cursor("app_entry"), "'2026-01-05T09:00:00Z' 'T' '10' 0");
    EXPECT_EQ(pull_waits(s, "app_entry"), 1);
  }
  // The session arrives; the next pull from the stored pair brings S again, with T.
  store.applied("time_entry", json::array({store.owned({{"id", "F"}, {"start_time", "2026-01-05T08:00:00Z"},
                                                        {"end_time", "2026-01-05T08:30:00Z"},
                                                        {"updated_at", "2026-01-05T09:00:00Z"}})}));
  {
    log::Capture capture;
    const json answer = store.applied("app_entry", json::array({segment("S", "F", "11", 1), segment("T", "E", "11", 2)}),
                                      from("10", 0));
    // T is applied a second time with the same stamp and counts again, so repeating a row that is
    // already here must do no harm.
    EXPECT_EQ(answer["applied_count"], 2);
    EXPECT_EQ(pair_of(answer), "11/2");
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(s.rows("SELECT id || ' ' || time_entry_id FROM app_entries ORDER BY id"),
              (std::vector<std::string>{"S F", "T E"}));
    EXPECT_EQ(pull_waits(s, "app_entry"), 0);
  }
  // A session deleted here does not come back: its segment is skipped without waiting.
  s.exec("DELETE FROM time_entries WHERE id = 'F'");
  {
    log::Capture capture;
    // F is missing again, but this time because it was deleted here. The pair moves past U at once
    // and nothing is logged, since waiting could not bring the session back.
    const json answer = store.applied("app_entry", json::array({segment("U", "F", "12", 1)}), from("11", 2));
    EXPECT_EQ(answer["skipped_count"], 1);
    EXPECT_EQ(pair_of(answer), "12/1");
    EXPECT_EQ(capture.out() + capture.err(), "");
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM app_entries WHERE id = 'U'"), 0);
  }
  // Activity rows wait the same way; without a pair (no walk) a waiting row is only skipped.
  {
    log::Capture capture;
    const json activity = store.owned({{"id", "a1"}, {"time_entry_id", "G"}, {"server_xid", "5"}, {"server_seq", 1}});
    // Held at 4/9, the place the request gave, and not at the waiting row's own 5/1.
    EXPECT_EQ(pair_of(store.applied("activity_entry", json::array({activity}), from("4", 9))), "4/9");
    EXPECT_EQ(capture.out(), "[SYNC_PULL] Waiting for time entry G of activity_entries:a1\n");
    EXPECT_EQ(pull_waits(s, "activity_entry"), 1);
    // The row has no app_name or start_time and is still skipped instead of failing, so the
    // session is looked up before those fields are required. Without a pair there is no place to
    // hold: nothing is logged, and the stored cursor stays as U left it.
    const json readback = store.applied("app_entry", json::array({store.owned({{"id", "V"}, {"time_entry_id", "G"}})}));
    EXPECT_EQ(readback["skipped_count"], 1);
    EXPECT_EQ(readback["cursor_xid"], nullptr);
    EXPECT_EQ(capture.out(), "[SYNC_PULL] Waiting for time entry G of activity_entries:a1\n");
    EXPECT_EQ(store.cursor("app_entry"), "'2026-01-05T09:00:00Z' 'U' '12' 1");
  }
}

// A session that never arrives (another client's orphan, a session parked on its device) holds
// the pair for 20 pulls, then its rows are skipped and the pull moves on.
TEST(CloudApplyTest, TheWaitForASessionIsBounded) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format(fmt::runtime(kEntryE), s.owner));
  auto segment = [&](const std::string& id, const std::string& entry, int seq) {
    return store.owned({{"id", id}, {"time_entry_id", entry}, {"app_name", "Editor"},
                        {"start_time", "2026-01-05T08:00:00Z"}, {"server_xid", "30"}, {"server_seq", seq}});
  };
  const json orphan = json::array({segment("V", "H", 5)});
  log::Capture capture;
  // Repeats the pull from 30/1 with V waiting at 30/5, and each round adds one to the count.
  for (int pull = 1; pull <= 3; ++pull) {
    EXPECT_EQ(store.applied("app_entry", orphan, {{"cursorXid", "30"}, {"cursorSeq", 1}})["cursor_seq"], 1);
    EXPECT_EQ(pull_waits(s, "app_entry"), pull);
  }
  // A row before it moves the pair: the count starts again from the new place.
  const json moved = store.applied("app_entry", json::array({segment("W", "E", 3), segment("V", "H", 5)}),
                                   {{"cursorXid", "30"}, {"cursorSeq", 1}});
  EXPECT_EQ(moved["cursor_seq"], 3);
  EXPECT_EQ(pull_waits(s, "app_entry"), 0);
  // All 20 waits are allowed from the new place; the 3 spent at 30/1 are not taken off.
  for (int pull = 1; pull <= 20; ++pull) {
    EXPECT_EQ(store.applied("app_entry", orphan, {{"cursorXid", "30"}, {"cursorSeq", 3}})["cursor_seq"], 3);
    EXPECT_EQ(pull_waits(s, "app_entry"), pull);
  }
  EXPECT_EQ(capture.err(), "");
  // An empty pull from the same place leaves the count alone.
  store.applied("app_entry", json::array(), {{"cursorXid", "30"}, {"cursorSeq", 3}});
  // With no rows there was nothing to wait for, so a quiet pull must neither use up the limit nor
  // reset it.
  EXPECT_EQ(pull_waits(s, "app_entry"), 20);

  // The 21st pull finds the count at 20 and gives up: V is skipped, the pair passes it to 5 and
  // the count starts over. The notice goes to the error log, unlike the waiting messages.
  const json given_up = store.applied("app_entry", orphan, {{"cursorXid", "30"}, {"cursorSeq", 3}});
  EXPECT_EQ(given_up["skipped_count"], 1);
  EXPECT_EQ(given_up["cursor_seq"], 5);
  EXPECT_EQ(capture.err(), "[SYNC_PULL] Gave up waiting for time entry H of app_entries:V\n");
  EXPECT_EQ(pull_waits(s, "app_entry"), 0);
  // The rows carry no stamp: only the pair moved.
  EXPECT_EQ(store.cursor("app_entry"), "NULL NULL '30' 5");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM app_entries WHERE id = 'V'"), 0);
}

TEST(CloudApplyTest, NothingOfASegmentBatchStaysWhenARowFails) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format(fmt::runtime(kEntryE), s.owner));
  s.exec(fmt::format("INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, created_at, updated_at) "
                     "VALUES ('T1', '{}', 'E', 'Old', 's', 'c', '2026-01-01T00:00:00Z')",
                     s.owner));
  s.exec(fmt::format("INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at) VALUES "
                     "('local-icon', '{}', 'Editor', 'aa', 'c', '2026-01-01T00:00:00Z')",
                     s.owner));
  // Recognisable values in each cursor column and in the count, so a partial update by the failing
  // batch would be seen.
  s.exec("UPDATE sync_state SET last_pulled_at = 'before', last_pulled_id = 'x', last_pulled_xid = '3', "
         "last_pulled_seq = 4, pull_waits = 3 WHERE entity_type IN ('app_entry', 'app_icon')");
  auto stamped = [&](json row, int seq) {
    row = store.owned(std::move(row));
    row["server_xid"] = "9";
    row["server_seq"] = seq;
    row["updated_at"] = kNow;
    return row;
  };
  // The batch updates T1, meets the waiting S and fails at T2, so there is both a written row and
  // a pending wait to undo when the error comes.
  const json segments = json::array({
      stamped({{"id", "T1"}, {"time_entry_id", "E"}, {"app_name", "Editor"}, {"start_time", "s"}}, 1),
      stamped({{"id", "S"}, {"time_entry_id", "missing"}, {"app_name", "Editor"}, {"start_time", "s"}}, 2),
      stamped({{"id", "T2"}, {"time_entry_id", "E"}, {"app_name", "Editor"}, {"start_time", "s"}}, 3),
  });
  // The first icon merges into 'local-icon' and takes over its row before the second one fails.
  // The rollback therefore has to bring back the old id and its outbox event, not just remove a
  // new row.
  const json icons = json::array({stamped({{"id", "cloud-icon"}, {"app_name", "Editor"}, {"icon_key", "bb"}}, 1),
                                  stamped({{"id", "other"}, {"app_name", "Shell"}, {"icon_key", "cc"}}, 2)});
  // Makes the last row of each batch fail inside SQLite. TEMP triggers belong to the connection
  // that creates them, so the apply has to run on this same one for them to fire.
  s.exec("CREATE TEMP TRIGGER stop_segment BEFORE INSERT ON app_entries WHEN NEW.id = 'T2' "
         "BEGIN SELECT RAISE(ABORT, 'stopped at the segment'); END; "
         "CREATE TEMP TRIGGER stop_icon BEFORE INSERT ON app_icons WHEN NEW.id = 'other' "
         "BEGIN SELECT RAISE(ABORT, 'stopped at the icon'); END");
  // Taken after the triggers and the cursor are set up, so any difference later comes from the
  // apply.
  const std::string before = s.everything();
  log::Capture quiet;
  // The trigger's own text comes back as the error, which shows that the batch got as far as its
  // last row.
  EXPECT_EQ(store.apply("app_entry", segments, {{"cursorXid", "3"}, {"cursorSeq", 4}}).error(), "stopped at the segment");
  EXPECT_EQ(store.apply("app_icon", icons, {{"cursorXid", "3"}, {"cursorSeq", 4}}).error(), "stopped at the icon");
  EXPECT_EQ(s.everything(), before);
  EXPECT_EQ(store.cursor("app_entry"), "'before' 'x' '3' 4");
  EXPECT_EQ(pull_waits(s, "app_entry"), 3);
  EXPECT_EQ(pull_waits(s, "app_icon"), 3);
  EXPECT_EQ(store.open_events("app_icon", "local-icon"), 1);

  s.exec("DROP TRIGGER temp.stop_segment; DROP TRIGGER temp.stop_icon");
  // The same batch goes through once the triggers are gone. T1 and T2 count as 2, and the pair
  // stops at seq 1, just before S at 2. It did move, from 3/4 to 9/1, so the count falls from 3 to
  // 0.
  const json answer = store.applied("app_entry", segments, {{"cursorXid", "3"}, {"cursorSeq", 4}});
  EXPECT_EQ(answer["applied_count"], 2);
  EXPECT_EQ(answer["cursor_seq"], 1);
  EXPECT_EQ(pull_waits(s, "app_entry"), 0);
  EXPECT_EQ(store.applied("app_icon", icons, {{"cursorXid", "3"}, {"cursorSeq", 4}})["applied_count"], 2);
  // 'local-icon' is no longer listed, because its row now carries the cloud's id.
  EXPECT_EQ(s.rows("SELECT id FROM app_icons ORDER BY id"), (std::vector<std::string>{"cloud-icon", "other"}));
}

TEST(CloudApplyTest, ARowWithoutItsKeyFailsTheWholeBatch) {
  LinkedStore store;
  auto& s = store.s;
  s.exec(fmt::format(fmt::runtime(kEntryE), s.owner));
  // One snapshot serves all the cases, since each of them has to leave the store exactly as it
  // was.
  const std::string before = s.everything();
  // The key is missing in three ways: absent, blank and null. All of them give the same error with
  // the field's name.
  struct Case {
    const char* type;
    json good, bad;
    const char* field;
  } cases[] = {
      {"app_entry", {{"id", "s1"}, {"time_entry_id", "E"}, {"app_name", "Editor"}, {"start_time", "s"}},
       {{"id", "s2"}, {"app_name", "Editor"}, {"start_time", "s"}}, "time_entry_id"},
      {"activity_entry", {{"id", "a1"}, {"time_entry_id", "E"}}, {{"id", "a2"}, {"time_entry_id", " "}}, "time_entry_id"},
      {"app_icon", {{"id", "i1"}, {"app_name", "Editor"}, {"icon_key", "1f"}}, {{"id", "i2"}, {"icon_key", "2f"}},
       "app_name"},
      {"app_category", {{"id", "c1"}, {"app_name", "Editor"}, {"category", "Work"}},
       {{"id", "c2"}, {"app_name", nullptr}, {"category", "Work"}}, "app_name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The good row goes first, so it would remain in the store if the failure of the second did
    // not undo the batch.
    auto answer = store.apply(c.type, json::array({store.owned(c.good), store.owned(c.bad)}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), std::string("cloud sync row missing required field `") + c.field + "`");
    EXPECT_EQ(s.everything(), before);
  }
}
