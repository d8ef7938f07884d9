/*
 * Checks that an update package passes only with a signature by the configured key that fits its
 * bytes, its trusted comment and the expected version. The fixture makes two key pairs and a
 * package on disk, then sends signature text through parse_signature and verify_file, so an error
 * from either step arrives in one result. The tests alter the signature text, the signed version
 * or the package and compare the exact refusal text.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

#include "minisign_support.hpp"
#include "services/updater/minisign.hpp"
#include "services/updater/update_texts.hpp"

using namespace zendaro;
using namespace zendaro::updater;
using namespace zendaro::test_support;

namespace {

// A final newline adds no empty last line, because the loop ends once start reaches the size:
// "a\nb\n" gives two lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Ends the last line too, so splitting and joining with "\n" gives back a text that ended in a
// newline.
std::string join_lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string out;
  for (const auto& line : lines) out += line + end;
  return out;
}

std::string decode(const std::string& text) {
  // Decoded bytes never outnumber the base64 characters, so the input size is room enough; the
  // resize below trims to the real length.
  std::string out(text.size(), '\0');
  size_t length = 0;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  out.resize(length);
  return out;
}

// Builds the full message, since the tests compare whole error texts and not only the reason.
std::string refusal(std::string_view why) { return std::string(kSignatureInvalidPrefix) + std::string(why); }

class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests never work with missing
    // keys.
    ASSERT_TRUE(keys.ok() && other.ok()) << "minisign is needed (scripts/debian-packages.txt)";
    package = dir.path() / "Zendaro-0.4.2.AppImage";
    write_file(package, std::string(200000, 'z') + "the new program");
    key = *parse_public_key(keys.configured_key());
  }

  std::expected<void, std::string> verify(const std::string& signature_file, const std::string& version) {
    // Takes the plain text of a signature file and encodes it first, because parse_signature
    // expects the whole file wrapped in base64.
    auto signature = parse_signature(base64(signature_file));
    if (!signature) return std::unexpected(signature.error());
    return verify_file(key, *signature, version, package);
  }

  MinisignKeys keys{"first"};
  // Signs as a stranger: key is parsed from the first pair, so these signatures must be refused.
  MinisignKeys other{"second"};
  TempDir dir;
  std::filesystem::path package;
  PublicKey key;
};

}  // namespace

TEST_F(SignatureTest, ConfiguredKeyIsTheBase64OfTheKeyFile) {
  EXPECT_EQ(keys.configured_key().size(), 152u);
  EXPECT_TRUE(parse_public_key(keys.configured_key()));
  // The last entry is cut at 100 characters, a multiple of four, so it fails for the missing key
  // data and not for broken base64 grouping.
  const std::vector<std::string> bad_keys = {"", "not base64 at all", base64("untrusted comment: x\nAAAA\n"),
                                            keys.configured_key().substr(0, 100)};
  for (const auto& bad : bad_keys) {
    EXPECT_EQ(parse_public_key(bad).error(), kKeyInvalidText) << bad;
  }
}

TEST_F(SignatureTest, ChecksKeyPackageCommentAndVersion) {
  const std::string good = keys.sign(package, "version:0.4.2");
  const std::string legacy = keys.sign(package, "timestamp:1\tversion:0.4.2", true);
  const std::string by_other = other.sign(package, "version:0.4.2");
  const std::string old_version = keys.sign(package, "version:0.4.1");
  const std::string no_version = keys.sign(package, "timestamp:1");
  ASSERT_FALSE(good.empty() || legacy.empty() || by_other.empty());

  auto lines = split_lines(good);
  ASSERT_EQ(lines.size(), 4u);
  // Key id of the configured key placed into another key's signature line.
  auto other_lines = split_lines(by_other);
  std::string forged_raw = decode(other_lines[1]);
  // Two decodes are needed: the configured key unwraps to the key file text, and its second line
  // unwraps to the raw key. In both raw forms the id is the 8 bytes after the first 2.
  const std::string our_id = decode(split_lines(decode(keys.configured_key()))[1]).substr(2, 8);
  forged_raw.replace(2, 8, our_id);
  auto forged = other_lines;
  // With the id now matching, the other-key check no longer stops it, and the refusal has to come
  // from the signature over the package.
  forged[1] = base64(forged_raw);
  // The trusted comment edited to name a later version.
  auto edited = lines;
  // This case also asks for 0.4.3, so the version would match and only the signature over the
  // trusted comment can refuse it.
  edited[2] = "trusted comment: version:0.4.3";
  auto broken = lines;
  // An exclamation mark is outside the base64 alphabet, so the signature line can't be decoded.
  broken[1][10] = '!';

  struct Case {
    const char* name;
    std::string file;
    std::string version;
    std::string error;  // empty: verifies
  };
  const std::vector<Case> cases = {
      {"prehashed ED", good, "0.4.2", ""},
      {"legacy Ed", legacy, "0.4.2", ""},
      {"CRLF lines", join_lines(lines, "\r\n"), "0.4.2", ""},
      {"another key", by_other, "0.4.2", refusal(kSignatureOtherKey)},
      {"forged key id", join_lines(forged), "0.4.2", refusal(kSignaturePackageMismatch)},
      {"edited trusted comment", join_lines(edited), "0.4.3", refusal(kSignatureCommentChanged)},
      {"older signed version", old_version, "0.4.2", refusal("it was made for version 0.4.1, not 0.4.2")},
      {"no signed version", no_version, "0.4.2", refusal(kSignatureNoVersion)},
      {"broken base64 line", join_lines(broken), "0.4.2", refusal(kSignatureMalformed)},
      {"missing lines", join_lines({lines[0], lines[1]}), "0.4.2", refusal(kSignatureMalformed)},
  };
  for (const auto& c : cases) {
    auto verified = verify(c.file, c.version);
    if (c.error.empty()) {
      EXPECT_TRUE(verified) << c.name << ": " << verified.error();
    } else {
      // Stops before error() is read from a result that holds none.
      ASSERT_FALSE(verified) << c.name;
      EXPECT_EQ(verified.error(), c.error) << c.name;
    }
  }
  EXPECT_EQ(parse_signature("%%% not base64").error(), refusal(kSignatureMalformed));
}

TEST_F(SignatureTest, AFlippedPackageByteFailsBothForms) {
  const std::string good = keys.sign(package, "version:0.4.2");
  const std::string legacy = keys.sign(package, "version:0.4.2", true);
  std::string bytes = read_all(package);
  // The package has 200015 bytes, so byte 100007 changes from 'z' to '{'. The size stays the same,
  // and only a check of the content can notice.
  bytes[bytes.size() / 2] ^= 0x01;
  write_file(package, bytes);
  EXPECT_EQ(verify(good, "0.4.2").error(), refusal(kSignaturePackageMismatch));
  EXPECT_EQ(verify(legacy, "0.4.2").error(), refusal(kSignaturePackageMismatch));
}

TEST(SignedVersion, ReadsTheVersionToken) {
  EXPECT_EQ(signed_version("version:0.4.2"), "0.4.2");
  // Tokens are separated by tabs, and the value ends at the next tab.
  EXPECT_EQ(signed_version("timestamp:17\tfile:Zendaro.AppImage\tversion:1.2.3\thashed"), "1.2.3");
  EXPECT_EQ(signed_version("timestamp:17 file:x"), "");
  // The name must start its token; a match inside "myversion:" doesn't count, and no match gives
  // an empty string.
  EXPECT_EQ(signed_version("myversion:9.9.9"), "");
}
