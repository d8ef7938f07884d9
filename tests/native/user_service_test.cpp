/*
 * Runs the user service against a profile store, each call on the connection that store.with hands
 * to its lambda. Creating checks the request and then inserts; an update reads the row, merges the
 * request, writes it back and returns the record with a new stamp and a higher sync version. The
 * tests look at the store as well as the answers: row counts, dumps and outbox rows show what a
 * refused or accepted call left behind. The last one runs two writers at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "profile_store_support.hpp"
#include "services/user_service.hpp"

using namespace zendaro;
namespace us = zendaro::user_service;
using nlohmann::json;

namespace {
// Lies after the stamp of a freshly added profile; otherwise the first write would be stamped from
// the stored copy and the exact times below would not hold.
const time::Timestamp kLater = time::parse_rfc3339("2030-05-05T05:05:05.5Z").value();

UpdateUserRequest request_of(const json& value) { return read_update_user_request(value); }
}  // namespace

TEST(UserServiceTest, CreateChecksThenStoresTheNewRecord) {
  test::ProfileDb store;
  const UserProfile existing = store.add_profile("Existing", "taken@example.com");
  const auto count = [&] {
    return store.with([](auto& c) { return test::int_of(c, "SELECT COUNT(*) FROM user_profile"); });
  };
  const auto before = count();

  // The request fields are name, e-mail, time zone and daily goal, in that order. Two rows carry
  // two faults each to settle which check comes first: a blank name beats a taken e-mail, and a
  // malformed e-mail beats the zone EST.
  struct Case {
    const char* name;
    CreateUserRequest request;
    std::string error;
  } cases[] = {
      {"goal zero", {"Ada", std::nullopt, "UTC", 0.0}, "Validation error: Daily goal must be between 0 and 24 hours"},
      {"blank name before e-mail",
       {" ", "taken@example.com", "UTC", std::nullopt},
       "Validation error: Display name cannot be empty"},
      {"taken e-mail",
       {"Ada", "taken@example.com", "UTC", std::nullopt},
       "Validation error: Email taken@example.com already exists"},
      {"e-mail before timezone", {"Ada", "nope", "EST", std::nullopt}, "Validation error: Invalid email format"},
      {"timezone",
       {"Ada", std::nullopt, "EST", std::nullopt},
       "Validation error: Invalid timezone format (use IANA format like 'America/New_York')"},
  };
  for (const auto& c : cases) {
    const auto made = store.with([&](db::SqliteConnection& held) { return us::create_user(held, c.request, time::now()); });
    ASSERT_FALSE(made) << c.name;
    EXPECT_EQ(made.error().display(), c.error) << c.name;
  }
  EXPECT_EQ(count(), before);

  const auto made = store.with([&](db::SqliteConnection& held) { return us::create_user(held, {" Ada ", "ada@example.com", "UTC", 24.0}, time::now()); });
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->display_name, " Ada ");
  EXPECT_EQ(made->daily_goal_hours, 24.0);
  EXPECT_NE(made->id, existing.id);
  // Read back by id in a call of its own, so the row is seen in the store and not just in the
  // answer.
  EXPECT_EQ(store.with([&](db::SqliteConnection& held) { return us::get_user_by_id(held, made->id); })->display_name, " Ada ");
}

TEST(UserServiceTest, UpdateMergesWritesAndReReads) {
  test::ProfileDb store;
  const UserProfile profile = store.add_profile("Ada", "ada@example.com");
  store.add_profile("Bo", "bo@example.com");

  // A request with no fields is still a write: it takes a new stamp, raises the version to 2 and
  // marks the row as not synced.
  const auto empty = store.with([&](db::SqliteConnection& held) { return us::update_user(held, profile.id, request_of(json::object()), kLater); });
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_EQ(empty->updated_at, "2030-05-05T05:05:05.500+00:00");
  EXPECT_EQ(empty->sync_version, 2);
  EXPECT_FALSE(empty->synced);
  EXPECT_EQ(empty->display_name, "Ada");

  // One request, four outcomes: the profile's own e-mail is no clash, the theme is stored, the
  // interval 2 is raised to 5 and auth_user_id is ignored.
  const auto changed = store.with([&](db::SqliteConnection& held) { return us::update_user(held, profile.id,
                                       request_of({{"email", "ada@example.com"},
                                                   {"theme", "dark"},
                                                   {"project_check_in_interval_minutes", 2},
                                                   {"auth_user_id", "account-1"}}),
                                       kLater); });
  ASSERT_TRUE(changed) << changed.error().display();
  EXPECT_EQ(changed->theme, "dark");
  EXPECT_EQ(changed->project_check_in_interval_minutes, 5);
  // Stamped a millisecond after the first write, which had the same clock.
  EXPECT_EQ(changed->project_check_in_choice_at, "2030-05-05T05:05:05.501+00:00");
  EXPECT_EQ(changed->auth_user_id, std::nullopt);
  EXPECT_EQ(changed->sync_version, 3);

  // The dump is taken after the accepted writes; the request below has a good theme and a taken
  // e-mail, and neither may reach the store.
  const std::string before = store.with([](auto& c) { return test::dump(c); });
  const auto taken = store.with([&](db::SqliteConnection& held) { return us::update_user(held, profile.id,
                                     request_of({{"theme", "light"}, {"email", "bo@example.com"}}), kLater); });
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().display(), "Validation error: Email bo@example.com already exists");
  const auto missing = store.with([&](db::SqliteConnection& held) { return us::update_user(held, "nobody", request_of(json::object()), kLater); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Not found: User with id nobody not found");
  EXPECT_EQ(store.with([](auto& c) { return test::dump(c); }), before) << "a refused update writes nothing";
}

// Each write outranks the copy it replaces, whatever the clock says: the cloud's echo of that copy
// carries its stamp and wins a tie, and the outbox queues a profile change once per stamp, so an
// edit stamped like the one before it would never be pushed and would be undone by the echo.
TEST(UserServiceTest, EachWriteStampsAfterTheStoredCopy) {
  test::ProfileDb store;
  const UserProfile profile = store.add_profile("Ada");
  ASSERT_TRUE(store.with([&](auto& c) {
    // Id 1 is written with OR REPLACE, so this works whether or not an identity row is already
    // there.
    return c.exec("INSERT OR REPLACE INTO canonical_identity (id, profile_id, device_id, created_at, updated_at) "
                  "VALUES (1, '" + profile.id + "', 'device-1', 'c', 'u')");
  }));
  // The last push is taken as done before each write, so what a write queues shows as pending.
  const auto settle = [&] { ASSERT_TRUE(store.with([](auto& c) { return c.exec("UPDATE sync_outbox SET status = 'synced'"); })); };
  // Older rows are settled first, so a count of 1 means that this write queued one push.
  const auto pending = [&] {
    return store.with([](auto& c) { return test::int_of(c, "SELECT COUNT(*) FROM sync_outbox WHERE status = 'pending'"); });
  };
  // The rows run in order on one profile, each against the stamp the last one left. 300
  // microseconds more is cut to .500, equal to the stored stamp, so .501 is written; a clock a
  // minute back gives .502, a millisecond after .501. The last clock reads 05:05:06.5007, already
  // later than the stored copy, so it is used as it is, cut to .500.
  struct Case {
    const char* name;
    time::Timestamp now;
    const char* stamp;
  } cases[] = {
      {"a clock of its own", kLater, "2030-05-05T05:05:05.500+00:00"},
      {"the same millisecond", kLater + std::chrono::microseconds(300), "2030-05-05T05:05:05.501+00:00"},
      {"a clock set back", kLater - std::chrono::minutes(1), "2030-05-05T05:05:05.502+00:00"},
      {"a later clock, to the millisecond", kLater + std::chrono::microseconds(1'000'700), "2030-05-05T05:05:06.500+00:00"},
  };
  for (const auto& c : cases) {
    settle();
    const auto written = store.with([&](db::SqliteConnection& held) {
      // The same value is sent in each round, so the stamp and the push must come from the write
      // itself and not from a changed value.
      return us::update_user(held, profile.id, request_of({{"project_check_in_enabled", true}}), c.now);
    });
    ASSERT_TRUE(written) << c.name << ": " << written.error().display();
    EXPECT_EQ(written->updated_at, c.stamp) << c.name;
    EXPECT_EQ(written->project_check_in_choice_at, c.stamp) << c.name << ": the choice is stamped with the write";
    EXPECT_EQ(pending(), 1) << c.name << ": each write queues its push";
  }
}

TEST(UserServiceTest, OnboardingMarksAndDelete) {
  test::ProfileDb store;
  const UserProfile profile = store.add_profile("Ada");

  // Setting a step does not finish onboarding; that takes complete_onboarding, which also sets the
  // step it is given.
  const auto step = store.with([&](db::SqliteConnection& held) { return us::update_onboarding_step(held, profile.id, "permissions", time::now()); });
  ASSERT_TRUE(step);
  EXPECT_EQ(step->onboarding_step, "permissions");
  EXPECT_FALSE(step->onboarding_completed);

  const auto done = store.with([&](db::SqliteConnection& held) { return us::complete_onboarding(held, profile.id, "your-time", time::now()); });
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->onboarding_completed);
  EXPECT_EQ(done->onboarding_step, "your-time");
  EXPECT_EQ(done->sync_version, 3);

  const auto back = store.with([&](db::SqliteConnection& held) { return us::update_onboarding_step(held, profile.id, "welcome", time::now()); });
  EXPECT_TRUE(back->onboarding_completed) << "a later step keeps the journey finished";

  EXPECT_TRUE(store.with([&](db::SqliteConnection& held) { return us::delete_user(held, profile.id); }));
  const auto gone = store.with([&](db::SqliteConnection& held) { return us::get_current_user(held, profile.id); });
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().display(), "Not found: User with id " + profile.id + " not found");
  // A second delete reports the missing row instead of passing as done.
  EXPECT_EQ(store.with([&](db::SqliteConnection& held) { return us::delete_user(held, profile.id); }).error().display(),
            "Not found: User with id " + profile.id + " not found");
  EXPECT_EQ(store.with([&](db::SqliteConnection& held) { return us::complete_onboarding(held, profile.id, "x", time::now()); }).error().kind(), ErrorKind::NotFound);
}

// A theme change from one window and "complete onboarding" from another, at the same time: each
// reads, merges and writes the whole row, so without one transaction around the read and the
// write the later write would bring the other's old values back.
TEST(UserServiceTest, ConcurrentChangesBothSurvive) {
  test::ProfileDb store;
  const UserProfile profile = store.add_profile("Ada");
  const UpdateUserRequest dark = request_of({{"theme", "dark"}});

  // Whether the two writers overlap is up to the scheduler, so the race is run many times.
  for (int round = 0; round < 200; ++round) {
    // Both columns are put back first; values left by the round before would hide a lost write.
    store.with([&](auto& c) { test::exec_ok(c, "UPDATE user_profile SET theme = 'auto', onboarding_completed = 0"); });
    // Holds both threads at their start until they exist, so that their calls begin close
    // together.
    std::atomic<bool> go{false};
    std::thread theme([&] {
      while (!go) std::this_thread::yield();
      EXPECT_TRUE(store.with([&](db::SqliteConnection& held) { return us::update_user(held, profile.id, dark, time::now()); }));
    });
    std::thread onboarding([&] {
      while (!go) std::this_thread::yield();
      EXPECT_TRUE(store.with([&](db::SqliteConnection& held) { return us::complete_onboarding(held, profile.id, "done", time::now()); }));
    });
    go = true;
    theme.join();
    onboarding.join();
    // Read after both joins, so both writes are done; a writer that merged into an old copy would
    // show here as theme auto or onboarding unfinished.
    const auto stored = store.with([&](db::SqliteConnection& held) { return us::get_user_by_id(held, profile.id); });
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->theme, "dark") << "round " << round;
    ASSERT_TRUE(stored->onboarding_completed) << "round " << round;
  }
}
