#pragma once

#include "platform/app_icon_lookup.hpp"

namespace zendaro::platform {

// Desktop entries through GIO, icons through GTK's icon theme. GTK calls: main thread only,
// where the synchronous commands run.
class GtkAppIconLookup final : public AppIconLookup {
 public:
  Answer save_png(const Request& request) override;
};

}  // namespace zendaro::platform
