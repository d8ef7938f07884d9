#pragma once

namespace zendaro::platform {

// What the page asks of the display itself. Without a compositing manager a transparent window
// paints black where it should show the desktop, so the popup draws its card edge to edge there.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual bool is_composited() const = 0;
};

}  // namespace zendaro::platform
