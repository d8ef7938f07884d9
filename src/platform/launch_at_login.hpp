#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro::platform {

// Starts the app when the user logs in.
class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

inline constexpr std::string_view kAutostartFileName = "app.zendaro.Zendaro.desktop";

// One argument of a desktop entry's Exec line: quoted when it holds a reserved character, "%"
// doubled, then escaped as a string value (so a backslash comes out as four).
std::string desktop_exec_argument(std::string_view argument);
// The whole autostart entry that starts `program`.
std::string autostart_entry(const std::filesystem::path& program);
// Whether an entry's text leaves it on: neither Hidden=true nor X-GNOME-Autostart-enabled=false
// in its [Desktop Entry] group.
bool autostart_entry_enabled(std::string_view text);
// What starts at login: $APPIMAGE when it names a regular file (the running image is a temporary
// mount, and the file is what an update replaces), else the program's own absolute path.
Result<std::filesystem::path> autostart_program(const char* appimage);

// An XDG autostart entry: $XDG_CONFIG_HOME/autostart/app.zendaro.Zendaro.desktop (else under
// ~/.config). Written to a temporary name and renamed, so a login never reads half a file.
class XdgLaunchAtLogin final : public LaunchAtLogin {
 public:
  using PathSource = std::function<Result<std::filesystem::path>()>;
  XdgLaunchAtLogin();
  XdgLaunchAtLogin(PathSource folder, PathSource program);

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  Result<std::filesystem::path> entry_path() const;
  PathSource folder_;
  PathSource program_;
};

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
Result<std::filesystem::path> autostart_folder();

}  // namespace zendaro::platform
