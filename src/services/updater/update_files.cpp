/*
 * Handles the files of an update that replaces the running program in place. A download is written
 * through a TempPackage beside the install path, which deletes its file unless keep() succeeds;
 * replace_install() later renames the kept file over the program. Keeping both in one folder keeps
 * that rename within a single directory, and the shared name prefix lets remove_leftovers() find
 * what earlier runs left.
 */
#include "services/updater/update_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "services/updater/update_texts.hpp"

namespace zendaro::updater {

namespace fs = std::filesystem;

namespace {
// Call it straight after the failing call, before anything else can change errno.
std::string errno_text() { return std::strerror(errno); }

// Works on the text alone, without following links. "/usr/../opt/a" normalises to "/opt/a" and is
// not under it, and the closing slash in the prefix keeps "/usrlocal/a" out as well.
bool under_usr(const fs::path& path) {
  const std::string text = path.lexically_normal().string();
  return text.rfind("/usr/", 0) == 0;
}

std::expected<void, std::string> sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_text());
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(std::string(std::strerror(error)));
  return {};
}
}  // namespace

std::expected<fs::path, std::string> self_contained_install(const char* appimage) {
  const std::string refused(kCannotReplaceItselfText);
  if (!appimage || !*appimage) return std::unexpected(refused);
  const fs::path path(appimage);
  if (!path.is_absolute() || under_usr(path)) return std::unexpected(refused);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(refused);
  // The folder's permission matters rather than the file's: the update creates a new file there
  // and renames it over the old one.
  if (::access(path.parent_path().c_str(), W_OK) != 0) return std::unexpected(refused);
  return path;
}

fs::path restart_target(const char* appimage) {
  struct stat st {};
  if (appimage && *appimage && fs::path(appimage).is_absolute() && ::stat(appimage, &st) == 0 &&
      S_ISREG(st.st_mode) && ::access(appimage, X_OK) == 0) {
    return appimage;
  }
  std::error_code ignored;
  // If the link cannot be read, the answer is an empty path rather than an exception.
  return fs::read_symlink("/proc/self/exe", ignored);
}

std::string temp_prefix(const fs::path& install) { return "." + install.filename().string() + ".update-"; }

void remove_leftovers(const fs::path& install) {
  const std::string prefix = temp_prefix(install);
  std::error_code ignored;
  // Names are gathered first and deleted afterwards, so the folder does not change while it is
  // being walked. A package that keep() left behind carries the prefix too and goes with the rest.
  std::vector<fs::path> found;
  for (fs::directory_iterator it(install.parent_path(), ignored), end; !ignored && it != end; it.increment(ignored)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && it->is_regular_file(ignored)) found.push_back(it->path());
  }
  for (const auto& path : found) fs::remove(path, ignored);
}

std::expected<TempPackage, std::string> TempPackage::create(const fs::path& install) {
  std::string pattern = (install.parent_path() / (temp_prefix(install) + "XXXXXX")).string();
  // mkostemp creates with O_EXCL and mode 0600.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(fmt::format("{}{}", kTempFileFailedPrefix, errno_text()));
  return TempPackage(fs::path(pattern), fd);
}

// The source is left with no descriptor and marked as kept, so its destructor neither closes nor
// deletes what now belongs to the new object.
TempPackage::TempPackage(TempPackage&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), kept_(std::exchange(other.kept_, true)) {}

TempPackage::~TempPackage() {
  if (fd_ >= 0) ::close(fd_);
  if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
}

std::expected<void, std::string> TempPackage::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(fmt::format("{}{}", kTempFileFailedPrefix, errno_text()));
    // write() may take only part of the bytes: 4096 out of 65536 leaves 61440 for the next round.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<fs::path, std::string> TempPackage::keep() {
  // The descriptor is given up before close() reports, so the destructor cannot close it again. On
  // failure kept_ stays false and the destructor deletes the file.
  if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0) {
    return std::unexpected(fmt::format("{}{}", kTempFileFailedPrefix, errno_text()));
  }
  kept_ = true;
  return path_;
}

std::expected<void, std::string> replace_install(const fs::path& package, const fs::path& install) {
  auto failed = [](std::string why) { return std::unexpected(fmt::format("{}{}", kInstallFailedPrefix, why)); };
  const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno_text());
  // The temporary file was created as 0600. Mode and contents are settled before the rename, so
  // the install path never names a file that cannot be executed or is not yet flushed.
  if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) {
    const std::string why = errno_text();
    ::close(fd);
    return failed(why);
  }
  ::close(fd);
  if (::rename(package.c_str(), install.c_str()) != 0) return failed(errno_text());
  // The rename lives in the folder, so the folder needs its own flush. An error here comes after
  // the new file has already taken the name.
  if (auto synced = sync_folder(install.parent_path()); !synced) return failed(synced.error());
  return {};
}

}  // namespace zendaro::updater
