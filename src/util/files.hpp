#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro::files {

// The folder step that failed and the system's error number.
struct FolderFailure {
  std::filesystem::path path;
  int error_number = 0;
  // The system's text for the error number.
  std::string message() const;
  // The program-wide I/O error with that text.
  Error as_error() const { return Error::from_errno(error_number); }
};

// Makes the folder and each missing parent with mode 0700; folders that exist keep their mode.
// Fails when a step cannot be made or the folder turns out not to be one (ENOTDIR).
std::expected<void, FolderFailure> make_private_folders(const std::filesystem::path& folder);

// Writes a file through a temporary name in the same folder and renames it over the target
// only once every byte is on disk, so a failed write never leaves half a file over an old one.
// The temporary is "<temp_prefix><random hex>.part". Errors are the operating system's texts.
class AtomicFileWriter {
 public:
  AtomicFileWriter(std::filesystem::path target, std::string_view temp_prefix);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  std::expected<void, std::string> open();
  // Buffers and writes in large blocks; after the first failure every call fails with it.
  std::expected<void, std::string> write(std::string_view bytes);
  std::expected<void, std::string> commit();

 private:
  std::expected<void, std::string> flush_buffer();
  std::expected<void, std::string> write_all(std::string_view bytes);
  void discard();

  std::filesystem::path target_;
  std::string temp_prefix_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  std::optional<std::string> failure_;
};

}  // namespace zendaro::files
