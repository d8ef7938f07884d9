/*
 * Drives the clipboard.writeImage shell operation from its JSON message to the image that reaches
 * a fake clipboard. A hand-built PNG header is encoded to base64, sent through run_shell_op, and
 * then read back from the fake that the fixture and the AppContext have in common. The refusal
 * cases check that nothing was written, and the last test runs without a clipboard in the context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/app_context.hpp"
#include "lib/shell_ops.hpp"
#include "platform/clipboard.hpp"
#include "platform/fake/clipboard.hpp"
#include "platform/fake/window_manager.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// Packs up to three bytes into a 24-bit group and emits four characters of 6 bits, reading a
// missing byte as 0 and writing '=' for its character. The single byte 0x89 gives the group
// 0x890000, so the indexes are 34 and 16 and the text is "iQ==". Empty input gives an empty
// string.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[at]} << 16) | (at + 1 < bytes.size() ? std::uint32_t{bytes[at + 1]} << 8 : 0) |
                                (at + 2 < bytes.size() ? std::uint32_t{bytes[at + 2]} : 0);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += at + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += at + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// Most significant byte first, the order PNG uses for its integers: 630 is 0x276 and becomes 00 00
// 02 76.
void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The signature and header chunk of a PNG of this size, then `extra` bytes of its data.
std::vector<std::uint8_t> png(std::uint32_t width, std::uint32_t height, std::size_t extra = 0) {
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The length counts the chunk's data alone: 4 bytes of width, 4 of height and the 5 that follow
  // them. The type and the CRC are outside it, so the whole result is 33 bytes before `extra`.
  put32(bytes, 13);
  bytes.insert(bytes.end(), {'I', 'H', 'D', 'R'});
  put32(bytes, width);
  put32(bytes, height);
  bytes.insert(bytes.end(), {8, 6, 0, 0, 0});
  put32(bytes, 0);  // the chunk's CRC: the clipboard's decoder checks it, not this rule
  bytes.resize(bytes.size() + extra, 0);
  return bytes;
}

class ClipboardOpTest : public ::testing::Test {
 protected:
  ClipboardOpTest() : app(main, clock, 1, 1) {
    // The default member initialisers have already run when this body starts, so both fakes exist
    // although they are declared after app.
    app.manage<platform::WindowManager>(windows);
    app.manage<platform::Clipboard>(clipboard);
  }
  std::expected<json, std::string> write(const std::string& text) {
    json message = {{"kind", "shell"}, {"op", "clipboard.writeImage"}, {"png", text}};
    return run_shell_op(app, "dashboard", "clipboard.writeImage", message);
  }

  ManualExecutor main;
  ManualClock clock;
  AppContext app;
  std::shared_ptr<platform::FakeWindowManager> windows = std::make_shared<platform::FakeWindowManager>();
  std::shared_ptr<platform::FakeClipboard> clipboard = std::make_shared<platform::FakeClipboard>();
};

}  // namespace

TEST_F(ClipboardOpTest, TakesAPngWithItsSize) {
  const auto bytes = png(1200, 630, 4000);
  ASSERT_EQ(*write(base64(bytes)), json(nullptr));
  ASSERT_TRUE(clipboard->image);
  EXPECT_EQ(clipboard->image->width, 1200u);
  EXPECT_EQ(clipboard->image->height, 630u);
  EXPECT_EQ(clipboard->image->bytes, bytes);
}

TEST_F(ClipboardOpTest, RefusesWhatIsNotAPngOfAtMost8MiB) {
  const std::vector<std::uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
                                          0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05,
                                          0x08, 0x07, 0x07, 0x07, 0x09};
  const std::string text = "Just some words, not a picture at all.";
  // Differs from a PNG that would pass only in its width, so the refusal has to come from reading
  // the header's dimensions.
  auto zero_wide = png(0, 630);
  struct Case {
    const char* what;
    std::string png;
    std::string error;
  };
  // Three kinds of refusal, told apart by their text. "iVBO=w0KGgo=" has 12 characters, a valid
  // length, so only the '=' in the middle can be what fails it; the cut text has 43 of its 44
  // characters.
  const Case cases[] = {
      {"a JPEG", base64(jpeg), "Validation error: The image is not a PNG"},
      {"plain text", base64(std::vector<std::uint8_t>(text.begin(), text.end())), "Validation error: The image is not a PNG"},
      {"a PNG of no width", base64(zero_wide), "Validation error: The image is not a PNG"},
      {"9 MiB", base64(png(4000, 4000, 9u * 1024 * 1024)), "Validation error: The image is larger than 8 MiB"},
      {"text that is not base64", "not base64!", "Validation error: The image is not valid base64"},
      {"base64 cut short", base64(png(10, 10)).substr(1), "Validation error: The image is not valid base64"},
      {"padding inside", "iVBO=w0KGgo=", "Validation error: The image is not valid base64"},
      {"empty", "", "Validation error: The image is not valid base64"},
  };
  for (const auto& c : cases) EXPECT_EQ(write(c.png).error(), c.error) << c.what;
  // One check covers the whole table, since a write in any case would leave an image or raise the
  // count.
  EXPECT_FALSE(clipboard->image);
  EXPECT_EQ(clipboard->writes, 0);
  // Not text at all.
  json message = {{"kind", "shell"}, {"op", "clipboard.writeImage"}, {"png", 12}};
  EXPECT_EQ(run_shell_op(app, "dashboard", "clipboard.writeImage", message).error(), "shell op clipboard.writeImage: `png` must be a text");
}

TEST_F(ClipboardOpTest, TakesExactly8MiBAndEveryPaddingLength) {
  const auto limit = png(4000, 4000);
  // png() without extra bytes is 33 long, so limit - 33 extra bytes land exactly on the limit.
  ASSERT_TRUE(write(base64(png(4000, 4000, platform::kClipboardImageMaxBytes - limit.size()))));
  EXPECT_EQ(clipboard->image->bytes.size(), platform::kClipboardImageMaxBytes);
  // 8,388,608 bytes encode with one '=' and 8,388,609 with none, to texts of the same length, so
  // the size must be measured without the padding.
  EXPECT_EQ(write(base64(png(4000, 4000, platform::kClipboardImageMaxBytes - limit.size() + 1))).error(),
            "Validation error: The image is larger than 8 MiB");
  // Lengths 33, 34 and 35 leave 0, 1 and 2 bytes in the last group, which gives no padding, "=="
  // and "=".
  for (std::size_t extra : {0u, 1u, 2u}) {
    const auto bytes = png(3, 2, extra);
    auto decoded = platform::decode_png_image(base64(bytes));
    ASSERT_TRUE(decoded) << extra;
    EXPECT_EQ(decoded->bytes, bytes) << extra;
  }
}

// Built without the fixture because that registers a clipboard. The image is a valid one, so the
// error can only be about the clipboard that was not registered.
TEST(ClipboardOp, SaysSoWithoutAClipboard) {
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  app.manage<platform::WindowManager>(std::make_shared<platform::FakeWindowManager>());
  json message = {{"kind", "shell"}, {"op", "clipboard.writeImage"}, {"png", base64(png(1, 1))}};
  EXPECT_EQ(run_shell_op(app, "main", "clipboard.writeImage", message).error(), "Shell operation clipboard.writeImage is not available");
}
