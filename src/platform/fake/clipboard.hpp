#pragma once

#include <optional>

#include "platform/clipboard.hpp"

namespace zendaro::platform {

// Keeps the last image put on it, so a test can ask what a copy wrote.
class FakeClipboard final : public Clipboard {
 public:
  Status write_image(const PngImage& image) override;
  std::optional<PngImage> image;
  int writes = 0;
};

}  // namespace zendaro::platform
