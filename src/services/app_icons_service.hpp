#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "platform/app_icon_lookup.hpp"
#include "errors/error.hpp"
#include "models/app_entry.hpp"
#include "util/time.hpp"

namespace zendaro {

namespace db {
class ProfileStore;
}

inline constexpr std::string_view kIconsStorageKind = "app_icons";
inline constexpr std::string_view kIconLogPrefix = "[APP_ICONS] Failed to extract app icon: {}";
inline constexpr std::string_view kNoDesktopEntry = "No desktop entry found for {}";
inline constexpr std::string_view kNoUsableIcon = "No usable icon found in {}";
inline constexpr std::string_view kIconNotWritten = "Icon could not be written: {}";

// Where the icon files of the active profile live and how they are made.
struct IconFiles {
  std::filesystem::path dir;
  // None where the desktop cannot be asked (no display): keys are still answered.
  platform::AppIconLookup* lookup = nullptr;
};

// App icon keys, their PNG files and app categories, on the owner's locked profile connection.
namespace app_icons {

// SipHash-1-3 with a zero key of the text's bytes and one 0xFF byte, as lower-case hex without
// leading zeros: equal on every machine and in every run.
std::string compute_icon_key(std::string_view source);
// 1 to 16 lower-case hex digits: the only names an icon file has.
bool is_icon_key(std::string_view text);
// `key` + ".png" with a well-formed key.
bool is_icon_file_name(std::string_view name);

// The active profile's icon folder, made when missing.
Result<std::filesystem::path> app_icons_dir(db::ProfileStore& store);

// The stored key of the app, else a new one from the executable (else the name) kept in
// `app_icons`; then its PNG is made when missing. The file never changes the answer.
Result<std::string> icon_key(db::SqliteConnection& connection, const std::string& owner,
                                  const std::string& app_name, const std::optional<std::string>& exe_path,
                                  const IconFiles& files, time::Timestamp now);
// Writes the key's PNG through the desktop's icon lookup unless something is already there;
// problems are only logged.
void ensure_icon_file(const IconFiles& files, std::string_view key, const std::string& app_name,
                      const std::optional<std::string>& exe_path);

// Trimmed; blank is "Uncategorized".
std::string category_text(std::string_view given);
Result<void> upsert_category(db::SqliteConnection& connection, const std::string& owner,
                                  const std::string& app_name, std::string_view category, time::Timestamp now);

// A cached icon is a 128 px PNG of a few kilobytes; anything near this is no icon.
inline constexpr std::uintmax_t kMaxIconBytes = 4 * 1024 * 1024;

// The bytes of the icon file a page names by its full path: only a regular file of at most
// kMaxIconBytes named as a key + ".png" directly in `icons_dir`, whose real path stays there.
// Anything else (a FIFO, a device, a huge file): none at once, and nothing is read.
std::optional<std::string> read_icon_file(const std::filesystem::path& icons_dir, std::string_view requested);
// The same against the active profile's icon folder; none while no profile is open.
std::optional<std::string> read_active_icon_file(db::ProfileStore& store, std::string_view requested);

}  // namespace app_icons

}  // namespace zendaro
