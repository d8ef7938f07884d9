#pragma once

#include "platform/clipboard.hpp"

namespace zendaro::platform {

// The X or Wayland CLIPBOARD selection through GTK. The program owns what it puts there: the image
// stays available while it runs, and after quitting only when a clipboard manager kept a copy.
class GtkClipboard final : public Clipboard {
 public:
  // On the main thread, as every GTK call.
  Status write_image(const PngImage& image) override;
};

}  // namespace zendaro::platform
