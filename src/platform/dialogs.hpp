#pragma once

#include <string>

namespace zendaro::platform {

enum class DialogStyle { Info, Warning, Error };

// Native dialogs. A message dialog blocks the caller until the user dismisses it.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void message(DialogStyle style, const std::string& title, const std::string& text) = 0;
};

}  // namespace zendaro::platform
