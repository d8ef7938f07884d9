/*
 * Writes small launcher files into a temporary folder and checks which program each one resolves
 * to. PATH is narrowed to a folder holding one executable, a link to it and a plain text file, so
 * the programs installed on the machine can't affect the result. Launchers must answer the
 * resolved path or the failure text, while other paths must come back unchanged.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/linux/desktop_entry.hpp"
#include "temp_dir_support.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

// PATH pointed at one folder for the length of a test, then put back.
class ScopedPath {
 public:
  explicit ScopedPath(const fs::path& folder) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // optional keeps an unset PATH apart from an empty one, so the destructor can restore either.
    if (const char* was = ::getenv("PATH")) before_ = was;
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~ScopedPath() {
    if (before_) {
      ::setenv("PATH", before_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> before_;
};

// The default mode has no execute bit, which is what makes `notes.txt` a file on PATH that can't
// be run.
void write(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

// An empty `exec_line` leaves a blank line, giving an otherwise complete entry without Exec.
std::string entry(const std::string& exec_line) {
  return "[Desktop Entry]\nType=Application\nName=Editor\n" + exec_line + "\n";
}

}  // namespace

TEST(DesktopEntryTest, ChoicesNameTheProgramTheyRun) {
  test_support::TempDir dir("zendaro-desktop-entry");
  const fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  const auto run = fs::perms::owner_all;
  write(bin / "editor", "#!/bin/sh\n", run);
  fs::create_symlink(bin / "editor", bin / "editor-link");
  write(bin / "notes.txt", "not a program\n");
  // Canonical form also resolves links in the temporary folder's own path, so the expected text
  // still matches where that folder sits behind a link.
  const std::string program = fs::canonical(bin / "editor").string();
  // Lives to the end of the test, so PATH is still narrowed while the loop resolves `editor` and
  // `no-such-editor`.
  ScopedPath path(bin);

  struct Case {
    const char* what;
    std::string file;  // written under the folder when it ends in .desktop
    std::string text;
    std::string expected;  // a path, or the failure text
  } cases[] = {
      {"a field code is not part of the program", "editor.desktop", entry("Exec=editor %U"), program},
      {"arguments and several field codes", "args.desktop", entry("Exec=editor --new-window %F %i"), program},
      {"a link on PATH answers what it points at", "link.desktop", entry("Exec=editor-link %u"), program},
      {"an absolute program", "absolute.desktop", entry("Exec=" + (bin / "editor").string() + " %f"), program},
      {"a program not on PATH", "missing.desktop", entry("Exec=no-such-editor %U"),
       std::string(platform::kUnableToChooseApp)},
      {"a file on PATH that does not run", "plain.desktop", entry("Exec=notes.txt"),
       std::string(platform::kUnableToChooseApp)},
      {"an entry without Exec", "noexec.desktop", entry(""), std::string(platform::kUnableToChooseApp)},
      {"not an entry at all", "broken.desktop", "just some text\n", std::string(platform::kUnableToChooseApp)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir.path() / c.file;
    write(file, c.text);
    const auto answered = platform::program_of_choice(file.string());
    // Both outcomes are strings, so one column of the table can hold either the path or the
    // failure text.
    EXPECT_EQ(answered ? *answered : answered.error(), c.expected);
  }

  // Anything but a launcher is answered as chosen, even a path that is not there.
  for (const std::string chosen : {"/usr/bin/some-editor", "/opt/App/app.desktop.bak", "/tmp/.desktop"}) {
    // The near misses matter: `app.desktop.bak` has the extension `.bak`, and std::filesystem
    // treats `.desktop` as a bare file name without an extension.
    EXPECT_EQ(platform::program_of_choice(chosen), chosen);
  }
}
