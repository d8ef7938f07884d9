#pragma once

#include <filesystem>
#include <string>

namespace zendaro::platform {

// Finds an application's icon in the desktop's own records and writes it as a PNG file.
class AppIconLookup {
 public:
  struct Request {
    std::string app_name;
    std::filesystem::path exe_path;
    // Written only when an icon was found; never replaced here (the caller checks first).
    std::filesystem::path target;
  };
  enum class Found { Saved, NoDesktopEntry, NoUsableIcon, WriteFailed };
  struct Answer {
    Found found = Found::NoDesktopEntry;
    // The desktop entry that was tried (NoUsableIcon, WriteFailed) or the system's text (WriteFailed).
    std::string entry;
    std::string detail;
  };

  virtual ~AppIconLookup() = default;
  // The desktop entry whose executable is exe_path, else whose window class is app_name; its
  // themed icon at 128 px.
  virtual Answer save_png(const Request& request) = 0;
};

}  // namespace zendaro::platform
