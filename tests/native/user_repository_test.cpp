/*
 * Runs the user repository against a test database and checks what reaches the table, not only
 * what the calls return. Each test opens its own ProfileDb and passes the repository calls through
 * store.with, which supplies the connection. Between them the tests cover create, find, update,
 * list and remove, the counters and stamps an update sets, and the errors for a missing id, a
 * repeated email and an unreadable row.
 */
#include <gtest/gtest.h>

#include "profile_store_support.hpp"
#include "repositories/user_repository.hpp"

using namespace zendaro;
namespace repo = zendaro::user_repository;

namespace {
// Fixed times make the stored stamps exact texts and give the list test a known order.
const time::Timestamp kMonday = time::parse_rfc3339("2024-01-01T09:00:00Z").value();
const time::Timestamp kTuesday = time::parse_rfc3339("2024-01-02T09:00:00Z").value();
}  // namespace

TEST(UserRepositoryTest, CreateAnswersTheRecordWhileTheRowKeepsColumnDefaults) {
  test::ProfileDb store;
  UserProfile profile = UserProfile::new_profile("Ada", "ada@example.com", "Europe/Paris", kMonday);
  profile.work_schedule.saturday = DaySchedule{true, "10:00", "13:00"};
  profile.theme = "dark";  // not among the inserted columns

  const auto made = store.with([&](auto& c) { return repo::create(c, profile); });
  ASSERT_TRUE(made) << made.error().display();
  // The answer is the record as passed in, not a fresh read of the row, so its theme is still
  // "dark" while the row below has "auto".
  EXPECT_EQ(*made, profile);

  const auto stored = store.with([&](auto& c) { return repo::find_by_id(c, profile.id); });
  ASSERT_TRUE(stored) << stored.error().display();
  EXPECT_EQ(stored->display_name, "Ada");
  EXPECT_EQ(stored->work_schedule, profile.work_schedule);
  EXPECT_EQ(stored->idle_threshold_minutes, 120);
  EXPECT_TRUE(stored->daily_summary_enabled);
  EXPECT_EQ(stored->theme, "auto");
  EXPECT_FALSE(stored->bill_idle_time) << "the column default, which the insert leaves alone";
  EXPECT_EQ(stored->created_at, "2024-01-01T09:00:00+00:00");
  // Reads the raw column to check the stored text itself, since a find would pass it through the
  // parser first.
  EXPECT_EQ(store.with([&](auto& c) {
    return test::text_of(c, "SELECT work_schedule FROM user_profile WHERE id = '" + profile.id + "'");
  }),
            work_schedule_text(profile.work_schedule).value());

  const auto by_email = store.with([&](auto& c) { return repo::find_by_email(c, "ada@example.com"); });
  ASSERT_TRUE(by_email);
  EXPECT_EQ(by_email->id, profile.id);
  // The search by email is case-sensitive, and the message repeats the address as it was asked
  // for.
  const auto other_case = store.with([&](auto& c) { return repo::find_by_email(c, "ADA@example.com"); });
  ASSERT_FALSE(other_case);
  EXPECT_EQ(other_case.error().display(), "Not found: User with email ADA@example.com not found");

  // The twin gets an id of its own, so only the shared email can break a unique constraint.
  const UserProfile twin = UserProfile::new_profile("Twin", "ada@example.com", "UTC", kMonday);
  const auto duplicate = store.with([&](auto& c) { return repo::create(c, twin); });
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().kind(), ErrorKind::Database);
  EXPECT_NE(duplicate.error().message().find("UNIQUE"), std::string::npos) << duplicate.error().message();
}

TEST(UserRepositoryTest, UpdateWritesEveryColumnStampsAndCounts) {
  test::ProfileDb store;
  // A new profile starts with sync_version 1, the base for the counts expected below.
  UserProfile profile = store.add_profile("Ada", std::nullopt, kMonday);
  profile.theme = "dark";
  profile.bill_idle_time = true;
  profile.project_check_in_choice_at = "2024-01-01T10:00:00+00:00";
  profile.synced = true;         // ignored: the statement clears it
  profile.sync_version = 99;     // ignored: the statement counts
  profile.created_at = "never";  // never written

  const auto first = store.with([&](auto& c) { return repo::update(c, profile, kTuesday); });
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(first->theme, "dark");
  EXPECT_TRUE(first->bill_idle_time);
  EXPECT_EQ(first->project_check_in_choice_at, "2024-01-01T10:00:00+00:00");
  EXPECT_EQ(first->created_at, "2024-01-01T09:00:00+00:00");
  // The stamp is the time passed in, not the clock, so callers decide what updated_at becomes.
  EXPECT_EQ(first->updated_at, "2024-01-02T09:00:00+00:00");
  // One update takes the row from 1 to 2 in spite of the 99 in the record, because the count
  // starts from the stored value.
  EXPECT_EQ(first->sync_version, 2);
  EXPECT_FALSE(first->synced);

  // Sets the flag directly in the table, so the next update has a real 1 to clear.
  store.with([&](auto& c) { test::exec_ok(c, "UPDATE user_profile SET synced = 1"); });
  const auto second = store.with([&](auto& c) { return repo::update(c, *first, kTuesday); });
  ASSERT_TRUE(second);
  // The count rises again although the content and the time are the same as before: each
  // successful update counts.
  EXPECT_EQ(second->sync_version, 3);
  EXPECT_FALSE(second->synced);

  UserProfile ghost = profile;
  ghost.id = "no-such-id";
  // Comparing full dumps proves that an update for an unknown id leaves the database untouched,
  // not just that it reports an error.
  const std::string before = store.with([](auto& c) { return test::dump(c); });
  const auto missing = store.with([&](auto& c) { return repo::update(c, ghost, kTuesday); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Not found: User with id no-such-id not found");
  EXPECT_EQ(store.with([](auto& c) { return test::dump(c); }), before);
}

TEST(UserRepositoryTest, ListAndDelete) {
  test::ProfileDb store;
  // The schema's own first profile, if the migrations made one, stays in the list.
  const std::size_t base = store.with([](auto& c) { return repo::get_all(c); })->size();
  const UserProfile older = store.add_profile("Older", std::nullopt, kMonday);
  const UserProfile newer = store.add_profile("Newer", std::nullopt, kTuesday);

  const auto all = store.with([](auto& c) { return repo::get_all(c); });
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), base + 2);
  // Added last but listed before the older one: the order is newest created first. With one row
  // from the schema, newer is at index 1 and older at index 2.
  EXPECT_EQ((*all)[base].id, newer.id);
  EXPECT_EQ((*all)[base + 1].id, older.id);

  EXPECT_TRUE(store.with([&](auto& c) { return repo::remove(c, older.id); }));
  // Removing the same id twice is an error and not a silent success, so callers can tell that
  // nothing was deleted.
  const auto again = store.with([&](auto& c) { return repo::remove(c, older.id); });
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().display(), "Not found: User with id " + older.id + " not found");
  EXPECT_EQ(store.with([](auto& c) { return repo::get_all(c); })->size(), base + 1);
}

TEST(UserRepositoryTest, ARowThatCannotBeReadIsADatabaseError) {
  test::ProfileDb store;
  const UserProfile profile = store.add_profile("Ada");
  store.with([&](auto& c) {
    // Damages two columns at once. The error has to name the integer column, as a bad schedule
    // alone doesn't make a row unreadable.
    test::exec_ok(c, "UPDATE user_profile SET work_schedule = 'not json', tracking_interval_seconds = 'often'");
  });
  const auto read = store.with([&](auto& c) { return repo::find_by_id(c, profile.id); });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::Database);
  EXPECT_NE(read.error().message().find("tracking_interval_seconds"), std::string::npos);

  // Repairs only the integer, so the schedule is still bad and the row now reads with the default
  // week.
  store.with([&](auto& c) { test::exec_ok(c, "UPDATE user_profile SET tracking_interval_seconds = 5"); });
  const auto fallback = store.with([&](auto& c) { return repo::find_by_id(c, profile.id); });
  ASSERT_TRUE(fallback) << fallback.error().display();
  EXPECT_EQ(fallback->work_schedule, WorkSchedule::default_week());
}
