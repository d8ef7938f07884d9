#include "util/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include "util/ids.hpp"

namespace zendaro::files {

namespace fs = std::filesystem;

namespace {
std::string os_text(int error_number) { return std::error_code(error_number, std::generic_category()).message(); }

std::unexpected<FolderFailure> folder_failure(const fs::path& path, int error_number) {
  return std::unexpected(FolderFailure{path, error_number});
}
}  // namespace

std::string FolderFailure::message() const { return os_text(error_number); }

std::expected<void, FolderFailure> make_private_folders(const fs::path& folder) {
  if (folder.empty()) return {};
  fs::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return folder_failure(built, errno);
  }
  // mkdir answers EEXIST for a file of that name too.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return folder_failure(folder, errno);
  if (!S_ISDIR(info.st_mode)) return folder_failure(folder, ENOTDIR);
  return {};
}

// ---- atomic writer ----------------------------------------------------------------------

namespace {
constexpr std::size_t kWriteBlock = 1 << 20;
}

AtomicFileWriter::AtomicFileWriter(fs::path target, std::string_view temp_prefix)
    : target_(std::move(target)), temp_prefix_(temp_prefix) {}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

std::expected<void, std::string> AtomicFileWriter::open() {
  fs::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  // A name of our own, not the target's: a target name near the length limit must still work.
  temp_ = folder / fmt::format("{}{}.part", temp_prefix_, ids::new_hex_id());
  // 0666 before the umask, as a plain create would give the final file.
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    failure_ = os_text(errno);
    temp_.clear();
    return std::unexpected(*failure_);
  }
  buffer_.reserve(kWriteBlock);
  return {};
}

std::expected<void, std::string> AtomicFileWriter::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure_ = os_text(errno);
      return std::unexpected(*failure_);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> AtomicFileWriter::flush_buffer() {
  auto written = write_all(buffer_);
  buffer_.clear();
  return written;
}

std::expected<void, std::string> AtomicFileWriter::write(std::string_view bytes) {
  if (failure_) return std::unexpected(*failure_);
  if (fd_ < 0) return std::unexpected(os_text(EBADF));
  if (buffer_.size() + bytes.size() < kWriteBlock) {
    buffer_.append(bytes);
    return {};
  }
  // Large pieces go straight to the file instead of through a second copy.
  if (auto flushed = flush_buffer(); !flushed) return flushed;
  return write_all(bytes);
}

std::expected<void, std::string> AtomicFileWriter::commit() {
  if (failure_) return std::unexpected(*failure_);
  if (fd_ < 0) return std::unexpected(os_text(EBADF));
  if (auto flushed = flush_buffer(); !flushed) return flushed;
  // The bytes reach the disk before the name does, so a crash leaves the old file or the new one.
  if (::fdatasync(fd_) != 0) {
    failure_ = os_text(errno);
    return std::unexpected(*failure_);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    failure_ = os_text(errno);
    return std::unexpected(*failure_);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    failure_ = os_text(errno);
    return std::unexpected(*failure_);
  }
  temp_.clear();
  return {};
}

void AtomicFileWriter::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace zendaro::files
