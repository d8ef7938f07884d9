/*
 * Appends single-line entries to a log file and keeps that file from growing without bound. An
 * append refuses NUL, makes the folder, trims an oversized file to its tail, then opens it and
 * writes the capped and cleaned line. The text helpers touch no files; the trimming and appending
 * steps call them.
 */
#include "services/widget_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/app_paths.hpp"

#include "util/files.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int error) { return std::strerror(error); }

void trim_if_large(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // Exactly 524288 bytes is still left alone. A size that cannot be read, as when the file does
  // not exist yet, also means no trim.
  if (ec || size <= kWidgetLogTrimAbove) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::stringstream whole;
  whole << in.rdbuf();
  if (!in.good() && !in.eof()) return;
  const std::string contents = whole.str();
  auto tail = widget_log_kept_tail(contents);
  if (!tail) return;
  // A failed rewrite is dropped: the log keeps growing until a later trim succeeds.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(tail->data(), static_cast<std::streamsize>(tail->size()));
}

}  // namespace

std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

std::string cap_widget_log_line(std::string_view line) {
  if (line.size() <= kWidgetLogLineMax) return std::string(line);
  // The marker takes 6 bytes, so at most 4090 bytes of text remain and the result never exceeds
  // 4096.
  std::size_t cut = kWidgetLogLineMax - kWidgetLogCutMarker.size();
  // Back to the first byte of the sequence the cut falls in, so no character is split.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  std::string out(line.substr(0, cut));
  out.append(kWidgetLogCutMarker);
  return out;
}

std::optional<std::string_view> widget_log_kept_tail(std::string_view contents) {
  if (contents.size() <= kWidgetLogTrimAbove) return std::nullopt;
  // The size check above guarantees more than kWidgetLogKeep bytes, so the subtraction cannot
  // wrap. For 600000 bytes the window starts at 337856, probably inside an entry, hence the skip
  // to the next line.
  std::string_view window = contents.substr(contents.size() - kWidgetLogKeep);
  const auto newline = window.find('\n');
  return newline == std::string_view::npos ? window : window.substr(newline + 1);
}

Status append_widget_log_line(const fs::path& file, std::string_view line) {
  if (text::has_nul(line)) return fail(Error::validation(std::string(kWidgetLogLineHasNul)));
  if (auto made = files::make_private_folders(file.parent_path()); !made) return fail(made.error().as_error());
  trim_if_large(file);
  // Opened after the trim, which rewrites the file by path. O_APPEND places each write at the
  // current end, and mode 0600 applies only when the file is created.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(Error::io(errno_text(errno)));
  // Cleaning swaps one byte for one byte, so it cannot push the capped line over its limit.
  std::string text = one_line(cap_widget_log_line(line));
  text.push_back('\n');
  // One write per entry so an entry is never split by another appender.
  const ssize_t written = ::write(fd, text.data(), text.size());
  // Saved before close, which may overwrite errno.
  const int write_errno = errno;
  ::close(fd);
  if (written < 0) return fail(Error::io(errno_text(write_errno)));
  if (static_cast<size_t>(written) != text.size()) return fail(Error::io("short write to widget.log"));
  return {};
}

Status append_widget_log(std::string_view line) {
  auto folder = platform::app_log_folder();
  if (!folder) return fail(folder.error());
  return append_widget_log_line(*folder / kWidgetLogFileName, line);
}

}  // namespace zendaro
