#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zendaro::updater {

// Only a self-contained install replaces itself: $APPIMAGE names a regular file in a folder the
// user may write, outside the package manager's /usr. Anything else answers the refusal text.
std::expected<std::filesystem::path, std::string> self_contained_install(const char* appimage);

// What a restart executes: $APPIMAGE when it names an executable file, else this program's own
// file. Read once at start-up: after an update /proc/self/exe names the replaced, deleted file.
std::filesystem::path restart_target(const char* appimage);

// ".<name>.update-" beside the install path: every download's temporary file starts so.
std::string temp_prefix(const std::filesystem::path& install);
// Removes what earlier downloads left beside the install path.
void remove_leftovers(const std::filesystem::path& install);

// The download's file: ".<name>.update-XXXXXX" beside the install path, 0600, created
// exclusively; removed on destruction unless kept.
class TempPackage {
 public:
  static std::expected<TempPackage, std::string> create(const std::filesystem::path& install);
  TempPackage(TempPackage&& other) noexcept;
  TempPackage& operator=(TempPackage&&) = delete;
  TempPackage(const TempPackage&) = delete;
  ~TempPackage();

  std::expected<void, std::string> write(std::span<const std::byte> bytes);
  // Flushes and closes the file and keeps it on disk for the install.
  std::expected<std::filesystem::path, std::string> keep();
  const std::filesystem::path& path() const { return path_; }

 private:
  TempPackage(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Flushes the file, makes it 0755, renames it over the install path and flushes the folder,
// so a crash leaves either the old program or the new one, never half of one.
std::expected<void, std::string> replace_install(const std::filesystem::path& package,
                                                 const std::filesystem::path& install);

}  // namespace zendaro::updater
