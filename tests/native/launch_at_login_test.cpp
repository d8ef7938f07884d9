/*
 * Checks the desktop entry that starts the program at login: how a path is quoted, which program
 * is named, how the entry is written and removed, and when its text counts as enabled.
 * XdgLaunchAtLogin gets its folder and program from callables, so the test can point both into a
 * temporary directory and leave the user's own autostart folder alone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/launch_at_login.hpp"
#include "temp_dir_support.hpp"

using namespace zendaro;
using platform::XdgLaunchAtLogin;
namespace fs = std::filesystem;

TEST(LaunchAtLoginTest, ExecArgumentQuoting) {
  // Two layers of escaping add up. A quote, dollar or backslash gets a backslash for the quoted
  // argument, and each backslash is then doubled for the desktop file, so one backslash in the
  // path ends up as four. A percent sign is doubled because it opens a field code, but does not
  // call for quotes by itself.
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/zendaro/zendaro", "/opt/zendaro/zendaro"},
      {"/home/ada/My Apps/Zendaro.AppImage", R"("/home/ada/My Apps/Zendaro.AppImage")"},
      {"/home/ada/100%/zendaro", "/home/ada/100%%/zendaro"},
      {"/home/ada/a \"b\"/z", R"("/home/ada/a \\"b\\"/z")"},
      {"/home/ada/$HOME/z", R"("/home/ada/\\$HOME/z")"},
      {"/home/ada/back\\slash/z", R"("/home/ada/back\\\\slash/z")"},
      {"/home/ada/it's/z", R"("/home/ada/it's/z")"},
      {"/home/ada/50% off/z", R"("/home/ada/50%% off/z")"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::desktop_exec_argument(c.path), c.exec) << c.path;
}

TEST(LaunchAtLoginTest, ProgramPrefersARealAppImage) {
  test_support::TempDir dir;
  const fs::path image = dir.path() / "Zendaro 1.AppImage";
  std::ofstream(image) << "image";
  // The fallback is the running executable, which here is the test program.
  const auto self = fs::read_symlink("/proc/self/exe");
  struct Case {
    const char* what;
    std::string appimage;
    fs::path expected;
  } cases[] = {
      {"an AppImage file", image.string(), image},
      {"unset", "", self},
      {"a missing file", (dir.path() / "gone.AppImage").string(), self},
      {"a folder", dir.path().string(), self},
      {"a relative name", "Zendaro.AppImage", self},
  };
  for (const auto& c : cases) {
    // An empty string in the table stands for an unset variable and is passed as null. Only an
    // absolute path to an existing file is taken.
    auto program = platform::autostart_program(c.appimage.empty() ? nullptr : c.appimage.c_str());
    ASSERT_TRUE(program) << c.what;
    EXPECT_EQ(*program, c.expected) << c.what;
  }
  EXPECT_NE(platform::autostart_entry(image).find("Exec=\"" + image.string() + "\"\n"), std::string::npos);
}

TEST(LaunchAtLoginTest, EnableWritesDisableRemovesOnlyItsFile) {
  test_support::TempDir dir;
  const fs::path folder = dir.path() / "config" / "autostart";
  const fs::path program = dir.path() / "bin dir" / "zendaro";
  // Both callables refer to the locals above, which must outlive login. The test does not create
  // the folder, so enable() has to.
  XdgLaunchAtLogin login([&]() -> Result<fs::path> { return folder; }, [&]() -> Result<fs::path> { return program; });
  const fs::path entry = folder / "app.zendaro.Zendaro.desktop";

  // The value_or default is the opposite of what is expected, so an error fails the check too.
  EXPECT_EQ(login.is_enabled().value_or(true), false);
  ASSERT_TRUE(login.enable());
  EXPECT_EQ(login.is_enabled().value_or(false), true);
  const std::string text = test_support::read_all(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"" + program.string() + "\"\n"), std::string::npos) << text;
  // The whole mask is compared, so an extra bit such as execute or group write fails as well.
  EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  std::ofstream(folder / "other.desktop") << "[Desktop Entry]\n";
  ASSERT_TRUE(login.enable());  // again: replaced in place, no temporary file left
  std::size_t files = 0;
  // Each regular file adds one: the entry and other.desktop make two, and a leftover temporary
  // file would make three.
  for (const auto& item : fs::directory_iterator(folder)) files += item.is_regular_file();
  EXPECT_EQ(files, 2u);

  ASSERT_TRUE(login.disable());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_TRUE(fs::exists(folder / "other.desktop"));
  EXPECT_TRUE(login.disable()) << "disabling twice is fine";
  EXPECT_EQ(login.is_enabled().value_or(true), false);
}

TEST(LaunchAtLoginTest, EntriesTurnedOffBySessionSettings) {
  // Only keys in the [Desktop Entry] group count, so Hidden=true under an action group or in a
  // comment changes nothing. Spaces around the equals sign and a trailing carriage return are
  // ignored.
  struct Case {
    const char* text;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nExec=z\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\r\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nExec=z\n[Desktop Action x]\nHidden=true\n", true},
      {"# Hidden=true\n[Desktop Entry]\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::autostart_entry_enabled(c.text), c.enabled) << c.text;
}
