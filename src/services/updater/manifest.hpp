#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/update_transport.hpp"

namespace zendaro::updater {

inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;
// Where the manifest sits under the configured origin.
inline constexpr std::string_view kManifestPath = "/downloads/latest.json";

// MAJOR.MINOR.PATCH, each part compared as a number ("0.10.0" is above "0.9.9").
struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};
std::optional<Version> parse_version(std::string_view text);

// "linux-" + the machine name (uname), the manifest's key for this build.
std::string platform_key();

// What the manifest offers this platform.
struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

// The release offered to this platform when it is newer than current, nullopt when it is not
// (equal, lower or no entry: never a downgrade), or the refusal's text.
std::expected<std::optional<Release>, std::string> read_manifest(std::string_view body, std::string_view current,
                                                                 std::string_view platform,
                                                                 platform::UpdateAddressRule rule);

}  // namespace zendaro::updater
