#pragma once

#include <string>

#include "platform/dialogs.hpp"

namespace zendaro::platform {

// GtkMessageDialog, run modally. Without a display it shows nothing.
class GtkDialogs final : public Dialogs {
 public:
  void message(DialogStyle style, const std::string& title, const std::string& text) override;
};

}  // namespace zendaro::platform
