#pragma once

#include "platform/screen.hpp"

namespace zendaro::platform {

// The default GDK screen; asked on the main thread, as every GTK call is.
class GdkScreenInfo final : public Screen {
 public:
  bool is_composited() const override;
};

}  // namespace zendaro::platform
