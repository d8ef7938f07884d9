/*
 * Keeps one desktop entry file in the user's autostart folder and treats its presence and text as
 * the setting. Two path sources, one for the folder and one for the program, are called afresh on
 * each operation, so nothing is cached between calls. Enabling builds the entry text, with the
 * program path quoted for Exec, and swaps the file in whole; asking for the state parses whatever
 * is there, including edits made by others; disabling deletes it.
 */
#include "platform/launch_at_login.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zendaro::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// An empty or relative value counts as unset, so the caller moves on to its next choice instead of
// building a path that depends on the working directory.
Result<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || value[0] != '/') return fail(Error::not_found(fmt::format("{} is not set", name)));
  return fs::path(value);
}

// The carriage return matters for files with CRLF line ends: std::getline leaves it on the line,
// and "true\r" would not equal "true".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

Error io_error(std::string_view what, const fs::path& path, int code) {
  return Error::io(fmt::format("{} {}: {}", what, path.string(), std::strerror(code)));
}

}  // namespace

// Two passes whose order matters. For /opt/a $5 the space and the dollar ask for quotes, the first
// pass gives "/opt/a \$5", and the second doubles that backslash to give "/opt/a \\$5". A reader
// undoes them in reverse.
std::string desktop_exec_argument(std::string_view argument) {
  std::string quoted;
  // An empty argument is quoted too, since without the quotes it would vanish from the line.
  const bool needs_quotes = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (needs_quotes) quoted += '"';
  for (char c : argument) {
    if (needs_quotes && kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  if (needs_quotes) quoted += '"';

  // The Exec value is a string value too: its own escapes come on top of the quoting.
  std::string out;
  for (char c : quoted) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string autostart_entry(const fs::path& program) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Zendaro\n"
      "Comment=Time and focus tracker\n"
      "Exec={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      desktop_exec_argument(program.string()));
}

// An entry is on unless a line says otherwise, so empty text or a file without the main group
// answers true. The first switching-off line decides; a later one cannot turn the entry on again.
bool autostart_entry_enabled(std::string_view text) {
  bool in_main_group = false;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Set again at each group header, so keys in a later group such as a desktop action are not
      // taken for the entry's own.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

Result<fs::path> autostart_program(const char* appimage) {
  if (appimage && *appimage) {
    std::error_code ec;
    const fs::path image(appimage);
    // With the error code overload a failed check is just false, and the lookup falls through to
    // the running executable.
    if (image.is_absolute() && fs::is_regular_file(image, ec)) return image;
  }
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(Error::io(fmt::format("Could not find the program's path: {}", ec.message())));
  return self;
}

Result<fs::path> autostart_folder() {
  if (auto config = absolute_env("XDG_CONFIG_HOME")) return *config / "autostart";
  if (auto home = absolute_env("HOME")) return *home / ".config" / "autostart";
  return fail(Error::not_found("Could not determine the autostart folder"));
}

XdgLaunchAtLogin::XdgLaunchAtLogin()
    : XdgLaunchAtLogin(autostart_folder, [] { return autostart_program(std::getenv("APPIMAGE")); }) {}

XdgLaunchAtLogin::XdgLaunchAtLogin(PathSource folder, PathSource program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

Result<fs::path> XdgLaunchAtLogin::entry_path() const {
  auto folder = folder_();
  if (!folder) return fail(folder.error());
  return *folder / kAutostartFileName;
}

Result<bool> XdgLaunchAtLogin::is_enabled() {
  auto path = entry_path();
  if (!path) return fail(path.error());
  std::error_code ec;
  // A missing file is the ordinary "off" answer, not an error; a path that cannot be checked also
  // ends up here.
  if (!fs::is_regular_file(*path, ec)) return false;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return fail(io_error("Could not read", *path, errno));
  std::ostringstream text;
  text << in.rdbuf();
  return autostart_entry_enabled(text.str());
}

Status XdgLaunchAtLogin::enable() {
  auto path = entry_path();
  if (!path) return fail(path.error());
  // Both paths are resolved before the disk is touched, so a failure here leaves an existing entry
  // as it was.
  auto program = program_();
  if (!program) return fail(program.error());

  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fail(Error::io(fmt::format("Could not create {}: {}", path->parent_path().string(), ec.message())));

  // The temporary file sits in the same folder because rename cannot cross file systems. mkstemp
  // writes the final name over the X's in place, hence the mutable string.
  std::string temp = (path->parent_path() / ("." + std::string(kAutostartFileName) + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(io_error("Could not create a file in", path->parent_path(), errno));
  const std::string body = autostart_entry(*program);
  std::size_t written = 0;
  int error = 0;
  while (written < body.size()) {
    // write may take only part of the text, so the loop goes on from the count so far; an
    // interrupted call is simply repeated.
    const ssize_t n = ::write(fd, body.data() + written, body.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file with mode 0600; this gives the entry the usual readable mode. From
  // here each step runs only if no earlier one failed.
  if (!error && ::fchmod(fd, 0644) != 0) error = errno;
  // Flushed before the rename, so that after a crash the final name does not point at contents
  // that never reached the disk.
  if (!error && ::fsync(fd) != 0) error = errno;
  // Closed on failure as well, but an earlier error is kept as the one to report.
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), path->c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    return fail(io_error("Could not write", *path, error));
  }
  return {};
}

Status XdgLaunchAtLogin::disable() {
  auto path = entry_path();
  if (!path) return fail(path.error());
  // An entry that is already gone counts as disabled, so repeated calls succeed.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return fail(io_error("Could not remove", *path, errno));
  return {};
}

}  // namespace zendaro::platform
