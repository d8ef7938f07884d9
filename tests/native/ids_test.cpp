/*
 * Checks the form and freshness of generated ids, and that a long id is cut to its first eight
 * characters.
 */
#include <gtest/gtest.h>

#include <set>

#include "util/ids.hpp"

using namespace zendaro;

TEST(IdsTest, UuidV4HasVersionVariantAndIsFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = ids::new_uuid_v4();
    ASSERT_TRUE(ids::is_uuid(id)) << id;
    // In groups of 8-4-4-4-12, index 14 opens the third group with the version, and index 19 opens
    // the fourth with the variant.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_TRUE(seen.insert(id).second);
  }
}

TEST(IdsTest, HexIdIs32LowerHexDigits) {
  const std::string id = ids::new_hex_id();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(id, ids::new_hex_id());
}

TEST(IdsTest, ShortIdForLogs) {
  EXPECT_EQ(ids::short_id("0f8fad5b-d9cb-469f-a165-70867728950e"), "0f8fad5b");
  EXPECT_EQ(ids::short_id("abc"), "abc");
  EXPECT_EQ(ids::short_id(""), "none");
}
