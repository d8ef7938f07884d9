#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.hpp"

namespace zendaro::platform {

// The largest image the clipboard takes, decoded.
inline constexpr std::size_t kClipboardImageMaxBytes = 8u * 1024u * 1024u;

inline constexpr std::string_view kImageNotBase64Text = "The image is not valid base64";
inline constexpr std::string_view kImageNotPngText = "The image is not a PNG";
inline constexpr std::string_view kImageTooLargeText = "The image is larger than 8 MiB";

// A PNG whose signature and header chunk were read; its pixels are left to the clipboard's decoder.
struct PngImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Strict base64 (standard alphabet, padded, no white space) of a PNG of at most 8 MiB.
std::expected<PngImage, Error> decode_png_image(std::string_view base64);

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts the image on the system clipboard, from memory only.
  virtual Status write_image(const PngImage& image) = 0;
};

}  // namespace zendaro::platform
