/*
 * Checks the updater's parsing and address rules on plain strings, with no server or files.
 * Versions are compared part by part, manifests are read into an offer, no offer or an error text,
 * and package addresses are tested under the release rule and the test rule. The manifest cases
 * start from one valid document and change a single thing, so a result can be traced to that
 * change.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/update_transport.hpp"
#include "services/updater/manifest.hpp"
#include "services/updater/update_texts.hpp"

using namespace zendaro;
using namespace zendaro::updater;
using nlohmann::json;

namespace {
json manifest(const std::string& version, const std::string& url = "https://downloads.example/Zendaro.AppImage") {
  return {{"version", version},
          {"notes", "Two fixes that matter."},
          {"pub_date", "2026-10-03T12:00:00Z"},
          {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", "c2ln"}}}}}};
}
std::string malformed(const std::string& why) { return std::string(kManifestMalformedPrefix) + why; }
}  // namespace

// As text, `0.10.0` would sort before `0.9.9`; as numbers, 10 beats 9. The bad list holds the near
// misses: a missing, extra or empty part, a prefix, a suffix, a leading space or sign, and a
// ten-digit part that is refused although it is all digits.
TEST(UpdateVersion, ComparesPartsAsNumbers) {
  EXPECT_GT(*parse_version("0.10.0"), *parse_version("0.9.9"));
  EXPECT_GT(*parse_version("1.0.0"), *parse_version("0.99.99"));
  EXPECT_EQ(*parse_version("0.4.1"), (Version{0, 4, 1}));
  for (const char* bad : {"", "0.4", "0.4.1.2", "0.4.x", "v0.4.1", "0.4.1-beta", "0..1", " 0.4.1", "+1.0.0",
                          "1234567890.0.0"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
}

// Three outcomes are told apart: an error, success with an empty result, and success with an
// offer. An equal or older version, or a manifest without an entry for this platform, is no error;
// it simply offers nothing.
TEST(UpdateManifest, OffersOnlyANewerReleaseForThisPlatform) {
  struct Case {
    const char* name;
    std::string body;
    std::string current;
    std::string offered;  // empty: nothing offered
    std::string error;    // set: refused with this text
  };
  json no_entry = manifest("0.4.2");
  // The entry is copied under the other platform's key before the old `platforms` object is
  // replaced, so it stays well formed and only the key differs.
  no_entry["platforms"] = {{"darwin-aarch64", no_entry["platforms"]["linux-x86_64"]}};
  json missing_url = manifest("0.4.2");
  missing_url["platforms"]["linux-x86_64"].erase("url");
  json bad_date = manifest("0.4.2");
  bad_date["pub_date"] = "October 3";
  json oversize = manifest("0.4.2");
  // The notes alone fill the limit, so the JSON around them pushes the document over it.
  oversize["notes"] = std::string(kMaxManifestBytes, 'n');

  const std::vector<Case> cases = {
      {"newer", manifest("0.4.2").dump(), "0.4.1", "0.4.2", ""},
      {"equal", manifest("0.4.1").dump(), "0.4.1", "", ""},
      {"older", manifest("0.3.1").dump(), "0.4.1", "", ""},
      {"numeric parts", manifest("0.10.0").dump(), "0.9.9", "0.10.0", ""},
      {"no platform entry", no_entry.dump(), "0.4.1", "", ""},
      {"http package", manifest("0.4.2", "http://downloads.example/Z.AppImage").dump(), "0.4.1", "",
       std::string(kPackageAddressRefusedText)},
      {"not JSON", "{\"version\": ", "0.4.1", "", malformed("it is not a JSON object")},
      {"bad version", manifest("0.5").dump(), "0.4.1", "", malformed("`version` 0.5 is not MAJOR.MINOR.PATCH")},
      {"entry without url", missing_url.dump(), "0.4.1", "",
       malformed("the linux-x86_64 entry needs `url` and `signature` texts")},
      {"bad date", bad_date.dump(), "0.4.1", "", malformed("`pub_date` is not an RFC 3339 time")},
      {"oversize", oversize.dump(), "0.4.1", "", std::string(kManifestTooLargeText)},
  };
  for (const auto& c : cases) {
    auto read = read_manifest(c.body, c.current, "linux-x86_64", {});
    // Error cases end here, because the checks below dereference the result.
    if (!c.error.empty()) {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name << ": " << read.error();
    if (c.offered.empty()) {
      EXPECT_FALSE(*read) << c.name;
    } else {
      ASSERT_TRUE(*read) << c.name;
      EXPECT_EQ((*read)->version, c.offered) << c.name;
      EXPECT_EQ((*read)->notes, "Two fixes that matter.");
      EXPECT_EQ((*read)->pub_date, "2026-10-03T12:00:00Z");
      EXPECT_EQ((*read)->signature, "c2ln");
    }
  }
}

TEST(UpdateAddress, HttpsOnlyAndLoopbackHttpOnlyForTests) {
  const platform::UpdateAddressRule tests{true};
  struct Case {
    const char* url;
    bool release;
    bool test;
  };
  const Case cases[] = {
      {"https://downloads.example/latest.json", true, true},
      {"HTTPS://downloads.example/x", true, true},
      {"https:///x", false, false},
      {"http://downloads.example/x", false, false},
      {"http://127.0.0.1:4000/x", false, true},
      {"http://127.0.0.1/x", false, true},
      {"http://127.0.0.1@elsewhere.example/x", false, false},
      {"http://127.0.0.1:80@elsewhere.example/x", false, false},
      {"http://127.0.0.10/x", false, false},
      {"http://localhost:4000/x", false, false},
      {"ftp://downloads.example/x", false, false},
      {"https://downloads.example/a b", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::update_address_allowed(c.url, {}), c.release) << c.url;
    EXPECT_EQ(platform::update_address_allowed(c.url, tests), c.test) << c.url;
  }
}
