#pragma once

#include <compare>
#include <optional>
#include <string_view>

#include "util/time.hpp"

// The clock of the cloud merge: which of two `updated_at` stamps is later.
namespace zendaro::cloud_merge {

// RFC 3339 with any offset, else "YYYY-MM-DD HH:MM:SS" with an optional fraction read as UTC
// (the form SQLite's datetime() writes); anything else is no instant.
std::optional<time::Timestamp> parse_stamp(std::string_view text);

// Instants to the nanosecond when both parse, else the texts byte by byte (a prefix first).
std::strong_ordering compare_stamps(std::string_view left, std::string_view right);

// Last writer wins and a tie goes to the cloud: the remote row replaces the local one unless the
// local stamp is later.
inline bool remote_wins(std::string_view local, std::string_view remote) {
  return compare_stamps(local, remote) != std::strong_ordering::greater;
}

}  // namespace zendaro::cloud_merge
