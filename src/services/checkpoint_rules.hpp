#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <optional>
#include <string>
#include <utility>

#include "models/activity_entry.hpp"
#include "models/record_fields.hpp"
#include "repositories/seconds_bounds.hpp"

namespace zendaro {

// What one checkpoint of a tracked session carries; an absent field was not sent.
struct CheckpointRequest {
  std::string id;
  std::optional<std::int64_t> duration;
  std::optional<std::int64_t> productive_time;
  std::optional<std::int64_t> idle_time;
  std::optional<std::int64_t> break_time;
  std::optional<std::int64_t> context_switches_count;
  std::optional<bool> is_active;
  std::optional<std::string> end_time;
  std::optional<std::string> last_activity_at;
  SentCounters counters;
  std::optional<double> intensity;
};

// The command's parameters, in order, under the camelCase of each name.
using CheckpointField = Field<CheckpointRequest, std::string, std::optional<std::int64_t>, std::optional<bool>,
                              std::optional<std::string>, SentCounters, std::optional<double>>;
inline constexpr std::array<CheckpointField, 11> kCheckpointFields = {{
    {"id", &CheckpointRequest::id},
    {"duration", &CheckpointRequest::duration},
    {"productive_time", &CheckpointRequest::productive_time},
    {"idle_time", &CheckpointRequest::idle_time},
    {"break_time", &CheckpointRequest::break_time},
    {"context_switches_count", &CheckpointRequest::context_switches_count},
    {"is_active", &CheckpointRequest::is_active},
    {"end_time", &CheckpointRequest::end_time},
    {"last_activity_at", &CheckpointRequest::last_activity_at},
    {"counters", &CheckpointRequest::counters, kEmbedded},
    {"intensity", &CheckpointRequest::intensity},
}};
template <>
struct RecordInfo<CheckpointRequest> {
  static constexpr std::string_view kName = "CheckpointRequest";
  static constexpr const auto& kFields = kCheckpointFields;
};

// Running: no end and marked active. Every other checkpoint (a final one, or one that only
// reports) is applied as sent, without holding the parts to their stored values.
bool is_running_checkpoint(const CheckpointRequest& request);

// The seconds a checkpoint writes. A part is absent when not sent; the duration is the sum of
// the parts whenever any part was sent, so the parts always add up to it.
struct CheckpointSeconds {
  std::optional<std::int64_t> productive;
  std::optional<std::int64_t> idle;
  std::optional<std::int64_t> brk;
  std::optional<std::int64_t> duration;
  bool operator==(const CheckpointSeconds&) const = default;
};
struct StoredParts {
  std::int64_t productive = 0;
  std::int64_t idle = 0;
  std::int64_t brk = 0;
};
// Sent parts at least 0 and, while running, at least their stored values: a running entry
// never loses seconds.
CheckpointSeconds checkpoint_seconds(const CheckpointRequest& request, StoredParts stored, bool running);

// Seconds to milliseconds, saturating at the 64-bit limits.
std::int64_t seconds_to_ms(std::int64_t seconds);

// Duration, productive, idle, break: the order of the totals and of the roll-up columns.
using SecondKinds = std::array<std::int64_t, 4>;

// The project's totals after one checkpoint's deltas (current minus already rolled up): each
// total at least 0, priced by the billing rule on the new total duration.
struct RolledTotals {
  SecondKinds seconds{};
  std::optional<double> revenue;
  std::optional<double> effective_hourly;
};
RolledTotals roll_into_totals(const SecondKinds& totals, const SecondKinds& delta,
                              const std::optional<std::string>& billing_method, std::optional<double> rate);

// Seconds are bounded where they enter the store: a value of the 64-bit range would make every
// later SUM() over its rows fail with "integer overflow". A part may hold what its entry or
// segment spans plus a little slack for clocks and rounding, and never more than 10 years.
inline constexpr std::int64_t kSecondsSlack = 15 * 60;
// The most seconds one part may hold: from start_ms to until_ms plus the slack, capped; the cap
// alone when the start is unknown.
std::int64_t seconds_limit(std::optional<std::int64_t> start_ms, std::optional<std::int64_t> until_ms);
struct SecondsRefusal {
  std::string key;
  std::int64_t value = 0;
  std::int64_t limit = 0;
  bool operator==(const SecondsRefusal&) const = default;
};
// The first sent value above the limit, in argument order, or none.
std::optional<SecondsRefusal> refuse_seconds(
    std::initializer_list<std::pair<const char*, std::optional<std::int64_t>>> values, std::int64_t limit);
// What the command's argument error says of it; `what` is "entry" or "segment".
std::string seconds_refusal_message(std::string_view what, const SecondsRefusal& refusal);

// current - rolled, per kind, saturating.
SecondKinds rollup_delta(const SecondKinds& current, const SecondKinds& rolled);

}  // namespace zendaro
