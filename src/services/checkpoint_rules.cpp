/*
 * Does the arithmetic of a checkpoint: which seconds it writes, how far they move the project's
 * totals, and which values are too large to accept. The functions keep no state and touch no
 * store; they work on what the caller has already read. Sums, differences and products stop at the
 * 64-bit limits instead of wrapping, so extreme input never turns into a value of the wrong sign.
 */
#include "services/checkpoint_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "database/open_entry_repair.hpp"
#include "services/project_rollups.hpp"

namespace zendaro {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The sign of b tells which end was passed: kMax - (-1) gives kMax, kMin - 1 gives kMin.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? kMax : kMin;
  return out;
}

}  // namespace

bool is_running_checkpoint(const CheckpointRequest& request) {
  return !request.end_time && request.is_active == true;
}

CheckpointSeconds checkpoint_seconds(const CheckpointRequest& request, StoredParts stored, bool running) {
  // With 55 stored, a sent 40 stays 55 while running and becomes 40 otherwise; a sent -5 counts as
  // 0 before that comparison.
  auto part = [&](const std::optional<std::int64_t>& sent, std::int64_t kept) -> std::optional<std::int64_t> {
    if (!sent) return std::nullopt;
    std::int64_t value = std::max<std::int64_t>(*sent, 0);
    if (running) value = std::max(value, kept);
    return value;
  };
  CheckpointSeconds out;
  out.productive = part(request.productive_time, stored.productive);
  out.idle = part(request.idle_time, stored.idle);
  out.brk = part(request.break_time, stored.brk);
  // One sent part is enough to rebuild the duration from all three: 120 productive sent, with 30
  // idle and 10 break stored, gives 160, and a duration sent along is ignored.
  if (out.productive || out.idle || out.brk) {
    const std::int64_t p = out.productive.value_or(std::max<std::int64_t>(stored.productive, 0));
    const std::int64_t i = out.idle.value_or(std::max<std::int64_t>(stored.idle, 0));
    const std::int64_t b = out.brk.value_or(std::max<std::int64_t>(stored.brk, 0));
    out.duration = db::saturating_add(db::saturating_add(p, i), b);
  } else if (request.duration) {
    out.duration = std::max<std::int64_t>(*request.duration, 0);
  }
  return out;
}

std::int64_t seconds_to_ms(std::int64_t seconds) {
  std::int64_t ms = 0;
  if (__builtin_mul_overflow(seconds, std::int64_t{1000}, &ms)) return seconds < 0 ? kMin : kMax;
  return ms;
}

SecondKinds rollup_delta(const SecondKinds& current, const SecondKinds& rolled) {
  SecondKinds delta{};
  // A negative delta is kept on purpose: 50 now against 80 rolled up gives -30, which takes
  // seconds back out of the totals.
  for (std::size_t kind = 0; kind < delta.size(); ++kind) delta[kind] = saturating_sub(current[kind], rolled[kind]);
  return delta;
}

RolledTotals roll_into_totals(const SecondKinds& totals, const SecondKinds& delta,
                              const std::optional<std::string>& billing_method, std::optional<double> rate) {
  RolledTotals out;
  for (std::size_t kind = 0; kind < totals.size(); ++kind)
    out.seconds[kind] = std::max<std::int64_t>(db::saturating_add(totals[kind], delta[kind]), 0);
  // Priced from the whole seconds each time, never by adding increments: added floats drift
  // (a project back at 0 s would keep a revenue of -4e-14), and the totals are already here.
  const ProjectPricing pricing = price_project(billing_method, rate, out.seconds[0]);
  out.revenue = pricing.revenue;
  out.effective_hourly = pricing.effective_hourly;
  return out;
}

std::int64_t seconds_limit(std::optional<std::int64_t> start_ms, std::optional<std::int64_t> until_ms) {
  if (!start_ms || !until_ms) return kMaxTrackedSeconds;
  // Whole seconds rounded up, so a part counted to the end of a started second still fits.
  const std::int64_t span_ms = std::max<std::int64_t>(saturating_sub(*until_ms, *start_ms), 0);
  // 1000 ms is 1 second, 1001 ms is 2.
  const std::int64_t span = span_ms / 1000 + (span_ms % 1000 != 0 ? 1 : 0);
  // An end before the start counts as a span of 0 and still leaves the slack of 900 seconds.
  return std::min(db::saturating_add(span, kSecondsSlack), kMaxTrackedSeconds);
}

std::optional<SecondsRefusal> refuse_seconds(
    std::initializer_list<std::pair<const char*, std::optional<std::int64_t>>> values, std::int64_t limit) {
  for (const auto& [key, value] : values)
    if (value && *value > limit) return SecondsRefusal{key, *value, limit};
  return std::nullopt;
}

std::string seconds_refusal_message(std::string_view what, const SecondsRefusal& refusal) {
  return fmt::format("{} seconds is more than this {} can hold ({} at most)", refusal.value, what, refusal.limit);
}

}  // namespace zendaro
