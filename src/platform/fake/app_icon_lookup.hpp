#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/app_icon_lookup.hpp"

namespace zendaro::platform {

// Answers from a table of executables; a known one gets its bytes written to the target.
class FakeAppIconLookup final : public AppIconLookup {
 public:
  Answer save_png(const Request& request) override;

  // Executable path -> PNG bytes.
  std::map<std::string, std::string> icons;
  // Executables whose entry exists but has no icon.
  std::vector<std::string> without_icon;
  std::vector<Request> requests;
};

}  // namespace zendaro::platform
