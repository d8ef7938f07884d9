/*
 * Gives each app a short key, keeps a PNG named after that key in the profile's icon folder, and
 * reads such files back for a page. icon_key() prefers the stored key and otherwise hashes the
 * executable path or the name, stores the result and only then asks for the file. Making the file
 * is best effort, with problems logged and not returned. Reading goes the other way: the requested
 * path must pass the name check, the folder check and the real path check before the file is
 * opened. App categories are cleaned and stored here too.
 */
#include "services/app_icons_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "repositories/app_icon_repository.hpp"
#include "services/profile_storage.hpp"
#include "util/ids.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace zendaro::app_icons {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPngSuffix = ".png";
constexpr std::size_t kMaxKeyDigits = 16;

// The shift must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Keys are stored in the database and name files, so changing a constant, a rotation or the order
// of steps would give new apps keys that no longer match those already computed for the same
// source.
struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  // The word enters v3 before the round and v0 after it; both halves are needed to get the same
  // hash.
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// The message is passed as an argument and not as the format, so braces in a path are printed as
// they are.
void log_icon_problem(const std::string& message) { log::error(fmt::runtime(kIconLogPrefix), message); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::optional<std::string> read_regular_file_no_follow(const fs::path& path) {
  // O_NOFOLLOW: the checked real path is what gets opened, even if a link appears meanwhile.
  // O_NONBLOCK: opening a FIFO placed under an icon's name returns at once instead of waiting
  // for a writer; fstat then turns it (and any other non-file) away unread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> out;
  // The size is checked before reserving, so a huge file costs no memory.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<std::uintmax_t>(info.st_size) <= kMaxIconBytes) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // A read error leaves the result empty, so a half-read icon is never returned; an
      // interrupted read is simply tried again.
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // The end of the file is the only place where the result is set. An empty file therefore
      // gives an empty string, not none.
      if (got == 0) {
        out = std::move(bytes);
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(got));
      // A file that grew past the cap while being read is refused too.
      if (bytes.size() > kMaxIconBytes) break;
    }
  }
  ::close(fd);
  return out;
}

}  // namespace

// For "abc" the message is four bytes with the added 0xFF, so there is no whole word and the last
// one is 0x04000000ff636261: the length on top, the bytes from the bottom up.
std::string compute_icon_key(std::string_view source) {
  std::string message(source);
  message.push_back(static_cast<char>(0xFF));
  SipState state;
  const std::size_t whole = message.size() / 8 * 8;
  // Goes through unsigned char, because a signed char of 0x80 or more would spread its sign over
  // the upper bits of the word.
  auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(message[i])); };
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint64_t m = 0;
    // Builds the word from the lowest byte up, so the machine's byte order does not matter.
    for (int i = 0; i < 8; ++i) m |= byte(at + static_cast<std::size_t>(i)) << (8 * i);
    state.compress(m);
  }
  // At most seven bytes are left over, so the top byte is free for the length, kept modulo 256.
  // This word is compressed even when no bytes remain.
  std::uint64_t last = static_cast<std::uint64_t>(message.size() & 0xFF) << 56;
  for (std::size_t i = whole; i < message.size(); ++i) last |= byte(i) << (8 * (i - whole));
  state.compress(last);
  state.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) state.round();
  return fmt::format("{:x}", state.v0 ^ state.v1 ^ state.v2 ^ state.v3);
}

// The allowed characters leave out dots and slashes, so a key that passes cannot name another
// folder when it is joined to a path.
bool is_icon_key(std::string_view text) {
  if (text.empty() || text.size() > kMaxKeyDigits) return false;
  for (char c : text) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

// ".png" alone is refused, because the key before it is empty.
bool is_icon_file_name(std::string_view name) {
  if (!name.ends_with(kPngSuffix)) return false;
  return is_icon_key(name.substr(0, name.size() - kPngSuffix.size()));
}

Result<std::filesystem::path> app_icons_dir(db::ProfileStore& store) {
  return ProfileStorage::profile_dir(store, std::string(kIconsStorageKind));
}

void ensure_icon_file(const IconFiles& files, std::string_view key, const std::string& app_name,
                      const std::optional<std::string>& exe_path) {
  // A key pulled from the cloud is outside text: only a well-formed one names a file here.
  if (!is_icon_key(key) || files.dir.empty()) return;
  const fs::path target = files.dir / (std::string(key) + std::string(kPngSuffix));
  std::error_code error;
  // Looks at the entry itself and not at what it points to, so even a dangling link counts as
  // present and is not written over.
  if (fs::exists(fs::symlink_status(target, error))) return;
  if (!exe_path || !files.lookup) return;
  const auto answer = files.lookup->save_png({app_name, *exe_path, target});
  using Found = platform::AppIconLookup::Found;
  switch (answer.found) {
    case Found::Saved:
      // The lookup's word is checked against the disk, and a save that left no file is logged as
      // no usable icon.
      if (fs::exists(fs::symlink_status(target, error))) return;
      log_icon_problem(fmt::format(fmt::runtime(kNoUsableIcon), answer.entry));
      return;
    case Found::NoDesktopEntry:
      log_icon_problem(fmt::format(fmt::runtime(kNoDesktopEntry), *exe_path));
      return;
    case Found::NoUsableIcon:
      log_icon_problem(fmt::format(fmt::runtime(kNoUsableIcon), answer.entry));
      return;
    case Found::WriteFailed:
      log_icon_problem(fmt::format(fmt::runtime(kIconNotWritten), answer.detail));
      return;
  }
}

// A stored key wins even if the executable has moved since, so an app keeps its icon. Apps without
// a stored key that share an executable get the same key and so the same file.
Result<std::string> icon_key(db::SqliteConnection& connection, const std::string& owner,
                                  const std::string& app_name, const std::optional<std::string>& given_exe,
                                  const IconFiles& files, time::Timestamp now) {
  // An empty path would give every app without one the same key, and so the same icon.
  const std::optional<std::string> exe_path =
      given_exe && !given_exe->empty() ? given_exe : std::optional<std::string>{};
  auto stored = app_icon_repository::find_key(connection, owner, app_name);
  if (!stored) return fail(stored.error());
  if (*stored) {
    // Runs for known apps as well, so a PNG that was deleted or could not be made earlier is tried
    // again on the next call.
    ensure_icon_file(files, **stored, app_name, exe_path);
    return std::move(**stored);
  }
  std::string key = compute_icon_key(exe_path ? *exe_path : app_name);
  if (auto inserted = app_icon_repository::insert_key_if_missing(connection, ids::new_uuid_v4(), owner, app_name, key,
                                                                 time::format_offset(now));
      !inserted)
    return fail(inserted.error());
  ensure_icon_file(files, key, app_name, exe_path);
  return key;
}

std::string category_text(std::string_view given) {
  const auto trimmed = text::trim_white_space(given);
  return trimmed.empty() ? std::string(kUncategorized) : std::string(trimmed);
}

Result<void> upsert_category(db::SqliteConnection& connection, const std::string& owner,
                                  const std::string& app_name, std::string_view category, time::Timestamp now) {
  if (auto written = app_icon_repository::upsert_category(connection, ids::new_uuid_v4(), owner, app_name,
                                                          category_text(category), time::format_offset(now));
      !written)
    return fail(written.error());
  return {};
}

std::optional<std::string> read_icon_file(const std::filesystem::path& icons_dir, std::string_view requested) {
  // A NUL would end the path early at the system call, so the file opened would not be the one
  // whose name was checked.
  if (icons_dir.empty() || requested.empty() || text::has_nul(requested)) return std::nullopt;
  const fs::path asked(requested);
  const std::string name = asked.filename().string();
  if (!is_icon_file_name(name)) return std::nullopt;
  // Directly in the folder, compared as written: "..", "." or another folder never pass.
  if (asked != icons_dir / name) return std::nullopt;
  std::error_code error;
  // Both sides are resolved before they are compared, so a folder reached through a link still
  // matches, while a link in it that leads elsewhere fails.
  const fs::path real_dir = fs::canonical(icons_dir, error);
  if (error) return std::nullopt;
  const fs::path real_file = fs::canonical(asked, error);
  if (error || real_file.parent_path() != real_dir) return std::nullopt;
  // Opens the resolved path, whose last part was no link when it was checked, so refusing links at
  // the open does not turn away a file that passed.
  return read_regular_file_no_follow(real_file);
}

std::optional<std::string> read_active_icon_file(db::ProfileStore& store, std::string_view requested) {
  auto dir = app_icons_dir(store);
  if (!dir) return std::nullopt;
  return read_icon_file(*dir, requested);
}

}  // namespace zendaro::app_icons
