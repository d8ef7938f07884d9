/*
 * Checks and decodes a base64 PNG before it goes to the clipboard. The size is bounded first from
 * the text length, then the text is decoded, measured exactly and its header read. Each failure
 * returns a validation error with its own text for size, encoding or format.
 */
#include "platform/clipboard.hpp"

#include <array>

namespace zendaro::platform {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Four characters give 24 bits, sent out as up to three bytes. "TWE=" has one padding character:
// its group is 0x4D6100, giving 0x4D and 0x61, and the last byte is dropped.
std::expected<std::vector<std::uint8_t>, Error> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::unexpected(Error::validation(std::string(kImageNotBase64Text)));
  std::size_t padding = 0;
  // The length is at least 4 here, so looking at the second last character stays in range.
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[at + k];
      int value = sextet(c);
      if (value < 0) {
        // Padding only closes the last group.
        if (!(c == '=' && last && k >= 4 - padding)) return std::unexpected(Error::validation(std::string(kImageNotBase64Text)));
        // Padding counts as zero bits, which keeps the real bits in their places for the shifts
        // below.
        value = 0;
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (!(last && padding == 2)) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (!(last && padding >= 1)) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

// Reads four bytes, highest first: 00 00 01 00 is 256. The caller must make sure that at + 3 is
// inside the vector.
std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         std::uint32_t{bytes[at + 3]};
}

}  // namespace

std::expected<PngImage, Error> decode_png_image(std::string_view base64) {
  // Refused before decoding, so an oversized text costs no copy.
  if (base64.size() / 4 * 3 > kClipboardImageMaxBytes + 2) return std::unexpected(Error::validation(std::string(kImageTooLargeText)));
  auto bytes = decode_base64(base64);
  if (!bytes) return std::unexpected(bytes.error());
  // The estimate above leaves two bytes of slack for padding, so the exact limit is settled here:
  // 2,796,203 unpadded groups pass it but decode to 8,388,609 bytes, one too many.
  if (bytes->size() > kClipboardImageMaxBytes) return std::unexpected(Error::validation(std::string(kImageTooLargeText)));
  // The signature, then the IHDR chunk (length 13) with the width and height.
  const auto& b = *bytes;
  // The length test comes first because it guards the reads after it. 33 bytes are the signature
  // (8), chunk length (4), type (4), data (13) and checksum (4).
  const bool png = b.size() >= 33 && std::equal(kPngSignature.begin(), kPngSignature.end(), b.begin()) &&
                   big_endian(b, 8) == 13 && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R';
  if (!png) return std::unexpected(Error::validation(std::string(kImageNotPngText)));
  PngImage image;
  image.width = big_endian(b, 16);
  image.height = big_endian(b, 20);
  if (image.width == 0 || image.height == 0) return std::unexpected(Error::validation(std::string(kImageNotPngText)));
  // b refers to the vector moved from here, so every read through it has to come before this.
  image.bytes = std::move(*bytes);
  return image;
}

}  // namespace zendaro::platform
