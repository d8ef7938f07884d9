#include <gtest/gtest.h>

#include "services/local_identity.hpp"
#include "util/ids.hpp"

using namespace zendaro;

TEST(LocalIdentityRules, ProductUserIdPrefersATrimmedAccountId) {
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
  ASSERT_EQ(device.size(), 73u);
  EXPECT_EQ(device[36], '-');
  EXPECT_TRUE(ids::is_uuid(device.substr(0, 36)));
  EXPECT_TRUE(ids::is_uuid(device.substr(37)));
  EXPECT_NE(device.substr(0, 36), device.substr(37));
}
