/*
 * Checks who the local user is, first as plain rules on ids and then by resolving an identity from
 * a migrated root database. Resolving tries the active identity row, then the newest inactive one,
 * then the oldest real profile, and at last makes a new profile. ResolveTest empties both tables
 * during set-up, so the rows a test adds decide which of these steps answers.
 */
#include <gtest/gtest.h>

#include "services/local_identity.hpp"
#include "util/ids.hpp"

using namespace zendaro;

TEST(LocalIdentityRules, ProductUserIdPrefersATrimmedAccountId) {
  // The profile id comes back with its spaces, since only the account id is trimmed. The bytes C2
  // A0 are a no-break space in UTF-8, so trimming goes beyond ASCII. That literal is split because
  // the hex escape would otherwise swallow the letters abc.
  struct Case {
    std::optional<std::string> auth;
    const char* expected;
  } cases[] = {
      {std::nullopt, " prof-1 "},
      {std::string(""), " prof-1 "},
      {std::string("  "), " prof-1 "},
      {std::string(" abc "), "abc"},
      {std::string("\xC2\xA0" "abc\n"), "abc"},
      {std::string("acct"), "acct"},
  };
  for (const auto& c : cases) {
    const CanonicalIdentity identity{" prof-1 ", "dev", c.auth};
    EXPECT_EQ(identity.product_user_id(), c.expected);
  }
}

TEST(LocalIdentityRules, RequestedUserIdCanOnlyConfirmTheOwner) {
  // A request passes when it is absent, blank, the placeholder local-user, or the owner itself,
  // after trimming and with case respected.
  struct Case {
    std::optional<std::string> requested;
    bool accepted;
  } cases[] = {
      {std::nullopt, true},
      {std::string(""), true},
      {std::string(" \t "), true},
      {std::string("local-user"), true},
      {std::string(" local-user "), true},
      {std::string("owner-1"), true},
      {std::string("owner-1 "), true},
      {std::string("Local-User"), false},
      {std::string("OWNER-1"), false},
      {std::string("someone-else"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested.value_or("<absent>"));
    // The owner is passed with a leading space and expected without it, so it is trimmed as well.
    // An accepted request yields the owner, not the text that was asked for.
    auto owner = owner_for_request(" owner-1", c.requested);
    if (c.accepted) {
      ASSERT_TRUE(owner.has_value());
      EXPECT_EQ(*owner, "owner-1");
    } else {
      ASSERT_FALSE(owner.has_value());
      EXPECT_EQ(owner.error().display(),
                "Validation error: Requested user_id does not match the active product identity");
    }
  }
}

TEST(LocalIdentityRules, NewIdsHaveTheirForms) {
  const std::string profile = new_profile_id();
  EXPECT_EQ(profile.size(), 36u);
  EXPECT_TRUE(ids::is_uuid(profile));
  const std::string device = new_device_id();
  // Two different UUIDs joined by a hyphen: 36 + 1 + 36 = 73 characters, with the hyphen at index
  // 36.
  ASSERT_EQ(device.size(), 73u);
  EXPECT_EQ(device[36], '-');
  EXPECT_TRUE(ids::is_uuid(device.substr(0, 36)));
  EXPECT_TRUE(ids::is_uuid(device.substr(37)));
  EXPECT_NE(device.substr(0, 36), device.substr(37));
}

#include <nlohmann/json.hpp>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

namespace {

using zendaro::test::exec_ok;
using zendaro::test::int_of;
using zendaro::test::rows_of;

class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = zendaro::test::open_file(home.data_folder() / "zendaro.db");
    ASSERT_TRUE(db::run_migrations_for(root, false, false).has_value());
    // The migrations leave a first profile and identity; each case builds its own.
    exec_ok(root, "DELETE FROM canonical_identity; DELETE FROM user_profile");
  }
  // Bare years are enough as stamps here, because the cases only need them to sort.
  void profile(const std::string& id, const std::string& created) {
    exec_ok(root, "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
                  "VALUES ('" + id + "', 'Named " + id + "', '{}', 'Europe/Paris', '" + created + "', 'u')");
  }
  // auth goes into the SQL as written, so a caller passes NULL or a literal with its own single
  // quotes, such as "' acct '".
  void identity(int id, const std::string& profile_id, const std::string& updated, int active,
                const std::string& auth = "NULL") {
    exec_ok(root, "INSERT INTO canonical_identity (id, profile_id, device_id, auth_user_id, is_active, created_at, "
                  "updated_at) VALUES (" + std::to_string(id) + ", '" + profile_id + "', 'dev-" + profile_id + "', " +
                      auth + ", " + std::to_string(active) + ", 'c', '" + updated + "')");
  }

  // Declared before root, so the connection closes before the temporary folder goes away.
  zendaro::test::TempHome home;
  db::SqliteConnection root;
};

}  // namespace

TEST_F(ResolveTest, ActiveRowIsTheIdentity) {
  profile("p1", "2024");
  profile("p2", "2025");
  // p1 has the later stamp but is inactive, so this row shows that the active flag outranks
  // recency.
  identity(1, "p1", "2024-05-01", 0);
  identity(2, "p2", "2024-01-01", 1, "' acct '");
  auto resolved = LocalIdentity::resolve_on(root);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().display();
  // The identity keeps the account id as stored, spaces included; product_user_id() does the
  // trimming.
  EXPECT_EQ(*resolved, (CanonicalIdentity{"p2", "dev-p2", std::string(" acct ")}));
  EXPECT_EQ(resolved->product_user_id(), "acct");
  // Both stamps are unchanged: finding an active row writes nothing to it.
  EXPECT_EQ(rows_of(root, "SELECT id, updated_at FROM canonical_identity ORDER BY id"),
            (std::vector<std::string>{"1|2024-05-01", "2|2024-01-01"}));
}

TEST_F(ResolveTest, NewestRowBecomesActiveWhenNoneIs) {
  struct Case {
    const char* name;
    const char* first_updated;
    const char* second_updated;
    const char* winner;
  } cases[] = {
      {"larger updated_at wins", "2024-05-01T00:00:00+00:00", "2024-01-01T00:00:00+00:00", "p1"},
      {"equal stamps: larger id wins", "2024-05-01T00:00:00+00:00", "2024-05-01T00:00:00+00:00", "p2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left a row active, which would answer at once and hide the choice between
    // inactive rows.
    exec_ok(root, "DELETE FROM canonical_identity; DELETE FROM user_profile");
    profile("p1", "2024");
    profile("p2", "2025");
    identity(1, "p1", c.first_updated, 0);
    identity(2, "p2", c.second_updated, 0);
    auto resolved = LocalIdentity::resolve_on(root);
    ASSERT_TRUE(resolved.has_value()) << resolved.error().display();
    EXPECT_EQ(resolved->profile_id, c.winner);
    // Comparing the full list also proves that no second row was made active.
    EXPECT_EQ(rows_of(root, "SELECT profile_id FROM canonical_identity WHERE is_active = 1"),
              std::vector<std::string>{c.winner});
    // The activated row carries a fresh stamp, later than both old ones.
    EXPECT_GT(zendaro::test::text_of(root, std::string("SELECT updated_at FROM canonical_identity WHERE profile_id = '") +
                                               c.winner + "'").value_or(""),
              "2024-05-01T00:00:00+00:00");
  }
}

TEST_F(ResolveTest, EmptyTableAdoptsTheOldestRealProfile) {
  // The placeholder profile is the oldest of the three but is passed over, so 2023 wins against
  // 2025.
  profile("local-user", "2000");
  profile("p-late", "2025");
  profile("p-early", "2023");
  auto resolved = LocalIdentity::resolve_on(root);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().display();
  EXPECT_EQ(resolved->profile_id, "p-early");
  EXPECT_EQ(resolved->device_id.size(), 73u);
  EXPECT_FALSE(resolved->auth_user_id.has_value());
  // The adopted row is left as it was.
  EXPECT_EQ(rows_of(root, "SELECT display_name, timezone FROM user_profile WHERE id = 'p-early'"),
            std::vector<std::string>{"Named p-early|Europe/Paris"});
  // The last column is 1 when both stamps are equal, as they are on a newly inserted identity.
  EXPECT_EQ(rows_of(root, "SELECT profile_id, device_id, auth_user_id, is_active, created_at = updated_at "
                          "FROM canonical_identity"),
            std::vector<std::string>{"p-early|" + resolved->device_id + "|NULL|1|1"});
}

TEST_F(ResolveTest, EmptyRootGetsAFirstLocalProfile) {
  // Set-up has emptied both tables, so there is neither an identity to activate nor a profile to
  // adopt.
  auto resolved = LocalIdentity::resolve_on(root);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().display();
  EXPECT_TRUE(ids::is_uuid(resolved->profile_id));
  EXPECT_EQ(rows_of(root,
                    "SELECT display_name, email, timezone, daily_goal_hours, idle_threshold_minutes, "
                    "data_retention_days, break_reminder_enabled, break_interval_minutes, onboarding_completed, "
                    "synced, sync_version, created_at = updated_at FROM user_profile WHERE id = '" +
                        resolved->profile_id + "'"),
            std::vector<std::string>{"Local User|NULL|UTC|8.0|120|90|0|50|0|0|1|1"});
  const auto schedule = nlohmann::json::parse(
      zendaro::test::text_of(root, "SELECT work_schedule FROM user_profile").value_or("null"));
  EXPECT_EQ(schedule["monday"], (nlohmann::json{{"enabled", true}, {"start", "09:00"}, {"end", "17:00"}}));
  // A day off keeps its start and end keys with null values; they are not left out.
  EXPECT_EQ(schedule["sunday"], (nlohmann::json{{"enabled", false}, {"start", nullptr}, {"end", nullptr}}));
  // Key order has to be checked on the raw text, because the parsed object sorts its keys and
  // would put friday first.
  EXPECT_TRUE(zendaro::test::text_of(root, "SELECT work_schedule FROM user_profile")->starts_with("{\"monday\":"));
  // A second resolve finds the row made by the first.
  EXPECT_EQ(LocalIdentity::resolve_on(root).value(), *resolved);
  EXPECT_EQ(int_of(root, "SELECT COUNT(*) FROM canonical_identity"), 1);
}
