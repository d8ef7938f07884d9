#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace zendaro {

// The most seconds one stored part may hold: 10 years of 365.25 days. Commands refuse more
// where seconds enter; rows stored before that (or pulled from elsewhere) may still exceed it.
inline constexpr std::int64_t kMaxTrackedSeconds = 315'576'000;

namespace seconds_sql {

// True for a column value inside ±kMaxTrackedSeconds (NULL too, which SUM skips anyway).
inline std::string in_range(std::string_view column) {
  return fmt::format("COALESCE({0}, 0) BETWEEN -{1} AND {1}", column, kMaxTrackedSeconds);
}

// SUM over the rows in range only: one row near 2^63 would fail the whole SUM with
// "integer overflow", and with it every command that reads the sum.
inline std::string bounded_sum(std::string_view column) {
  return fmt::format("COALESCE(SUM(CASE WHEN {0} THEN {1} END), 0)", in_range(column), column);
}

}  // namespace seconds_sql

}  // namespace zendaro
