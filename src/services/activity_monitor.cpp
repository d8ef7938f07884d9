/*
 * Turns the desktop's idle time into instants of user input, stores the newest one and emits an
 * event when a fresh one appears. start() launches a thread running sample(), which reads the
 * sampler once a round and lets activity_candidate() decide what counts as news. The thread and
 * the state share atomic cells: a sampler works only while the generation it was given is the
 * current one, so raising the number retires it. Public methods hold the mutex, even while joining
 * the thread, which works because the sampler never takes that mutex. The microphone part only
 * keeps a flag and a boundary.
 */
#include "services/activity_monitor.hpp"

#include <chrono>
#include <limits>

#include "events/event_bus.hpp"
#include "platform/input_sampler.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

namespace zendaro {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr auto kRound = std::chrono::seconds(1);
constexpr std::uint64_t kHeartbeatRounds = 10;
constexpr std::uint64_t kMinProbeBoundaryMs = 2000;
constexpr std::uint64_t kProbeLeadMs = 5000;

// A clock set before 1970 gives 0, since a negative value cast to unsigned would become a huge
// instant that no later input could pass.
std::uint64_t epoch_ms(const Clock& clock) {
  const auto ms = time::to_epoch_ms(clock.now());
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// What the sampler thread holds: its own references to the cells, never the state.
struct SamplerRefs {
  std::shared_ptr<std::atomic<bool>> running;
  std::shared_ptr<std::atomic<std::uint64_t>> last_activity_ms;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::shared_ptr<std::atomic<std::uint64_t>> ended_generation;
  std::shared_ptr<platform::InputSampler> sampler;
  // Plain pointers, so the bus and the clock must outlive the thread; the state joins it before it
  // goes away itself.
  EventBus* events;
  Clock* clock;
};

// Runs until its generation is outdated, a stop is requested or the source is gone. A failed
// reading of another kind only skips its round and is logged once per streak of failures.
void sample(const SamplerRefs& refs, std::uint64_t generation, std::stop_token stop) {
  log::info("[ACTIVITY_MONITOR] ✅ Background thread started");
  log::info("[ACTIVITY_MONITOR] 🔍 Checking for activity every 1 second");
  bool source_gone = false;
  bool failing = false;
  for (std::uint64_t round = 1; refs.generation->load() == generation; ++round) {
    // The wait comes first, so the first reading is taken a round after the start. The generation
    // is checked again because a stop or restart may have happened during the wait.
    if (!refs.clock->sleep_unless_stopped(kRound, stop) || refs.generation->load() != generation) break;
    const platform::IdleReading reading = refs.sampler->idle_ms();
    if (!reading) {
      if (reading.error().kind == platform::IdleGapKind::SourceGone) {
        log::error("[ACTIVITY_MONITOR] ❌ Idle time source is gone: {}", reading.error().reason);
        source_gone = true;
        break;
      }
      // No reading is no input: guessing either way would book the second wrongly.
      if (!failing) log::error("[ACTIVITY_MONITOR] ⚠️  No idle time reading: {}", reading.error().reason);
      failing = true;
      continue;
    }
    if (failing) log::info("[ACTIVITY_MONITOR] ✅ Idle time readings are back");
    failing = false;
    const std::uint64_t idle = *reading;
    if (round % kHeartbeatRounds == 0) log::info("[ACTIVITY_MONITOR] 💓 Still monitoring... (idle time: {}ms)", idle);
    const auto candidate = activity_candidate(epoch_ms(*refs.clock), idle, refs.last_activity_ms->load());
    if (!candidate) continue;
    // Stored before the emit, so an event that fails is not sent again for the same input.
    refs.last_activity_ms->store(*candidate);
    log::info("[ACTIVITY_MONITOR] 🖱️ Activity detected (idle time: {}ms)", idle);
    // An exception leaving the thread function would end the whole process, so a failed emit costs
    // only this one event.
    try {
      refs.events->emit(std::string(kSystemActivityEvent), nlohmann::ordered_json(*candidate));
      log::info("[ACTIVITY_MONITOR] ✅ Event emitted to frontend");
    } catch (const std::exception& e) {
      log::error("[ACTIVITY_MONITOR] ❌ Failed to emit event: {}", e.what());
    }
  }
  if (source_gone) {
    // Ending by itself, the sampler gives up its generation, so the next start starts afresh
    // instead of trusting a thread that is gone.
    refs.ended_generation->store(generation);
    if (refs.generation->load() == generation) refs.running->store(false);
  }
  log::info("[ACTIVITY_MONITOR] 🛑 Stopped monitoring");
}

}  // namespace

// With now 10000 and idle 300 the input happened at 9700. A stored 9400 gives a threshold of 9650,
// so 9700 is news; a stored 9450 gives exactly 9700, so it is not. One input read twice, at idle
// 300 and a second later at idle 1300, yields the same instant, and the step absorbs small timing
// differences between the two.
std::optional<std::uint64_t> activity_candidate(std::uint64_t now_ms, std::uint64_t idle_ms,
                                                std::uint64_t last_activity_ms) {
  if (idle_ms >= kInputIdleLimitMs) return std::nullopt;
  const std::uint64_t candidate = now_ms > idle_ms ? now_ms - idle_ms : 0;
  // Saturates instead of wrapping: a wrapped sum would be tiny and let old instants through.
  const std::uint64_t threshold =
      last_activity_ms > kMax - kActivityStepMs ? kMax : last_activity_ms + kActivityStepMs;
  if (candidate <= threshold) return std::nullopt;
  return candidate;
}

// 60 seconds become 55000 ms. 6 seconds leave 1000 ms after the lead and are raised to 2000; 3
// seconds would go below zero, count as 0 and also end at 2000.
std::uint64_t mic_probe_boundary_ms(std::uint64_t boundary_seconds) {
  const std::uint64_t ms = boundary_seconds > kMax / 1000 ? kMax : boundary_seconds * 1000;
  const std::uint64_t lead = ms < kProbeLeadMs ? 0 : ms - kProbeLeadMs;
  return lead < kMinProbeBoundaryMs ? kMinProbeBoundaryMs : lead;
}

// Generation 0 belongs to no sampler, because start() raises the number before it launches one.
// Starting the stored instant at now keeps input from before construction from being reported.
ActivityMonitor::ActivityMonitor(std::uint64_t now_ms)
    : running(std::make_shared<std::atomic<bool>>(false)),
      last_activity_ms(std::make_shared<std::atomic<std::uint64_t>>(now_ms)),
      generation(std::make_shared<std::atomic<std::uint64_t>>(0)),
      mic_enabled(std::make_shared<std::atomic<bool>>(false)),
      mic_probe_boundary_ms(std::make_shared<std::atomic<std::uint64_t>>(kDefaultMicProbeBoundaryMs)),
      ended_generation(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

ActivityMonitorState::ActivityMonitorState(EventBus& events, Clock& clock,
                                           std::shared_ptr<platform::InputSampler> sampler)
    : events_(events), clock_(clock), sampler_(std::move(sampler)), monitor_(epoch_ms(clock)) {}

ActivityMonitorState::~ActivityMonitorState() { shut_down(); }

// The caller holds the mutex. Once joined, the thread is no longer joinable, so a repeated call
// does nothing.
void ActivityMonitorState::end_thread() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

std::expected<void, std::string> ActivityMonitorState::start() {
  log::info("[COMMAND] 📞 Frontend called start_activity_monitoring");
  std::lock_guard lock(mutex_);
  auto& m = monitor_;
  if (shut_down_ || !sampler_) return std::unexpected(std::string(kNoIdleSourceText));
  // Asked on every start, even while a sampler runs, so a missing source is reported as an error
  // in that case too. The log line is written once in the life of this object.
  if (auto source = sampler_->idle_source(); !source) {
    if (!no_source_logged_) log::error("[ACTIVITY_MONITOR] ⚠️  No idle time source: {}", source.error());
    no_source_logged_ = true;
    return std::unexpected(std::string(kNoIdleSourceText));
  }
  const bool was_running = m.running->exchange(true);
  // A set flag alone does not prove a live sampler: one that lost its source records its
  // generation as ended before it clears the flag. Equal numbers therefore mean a new thread is
  // needed.
  if (was_running && m.ended_generation->load() != m.generation->load()) {
    log::info("[ACTIVITY_MONITOR] ⚠️  Already running, skipping start");
    return {};
  }
  const std::uint64_t generation = m.generation->fetch_add(1) + 1;
  log::info("[ACTIVITY_MONITOR] 🚀 Starting system-wide activity monitoring...");
  // A sampler that ended by itself is joined here; the generation above already keeps any
  // older one from sampling again.
  end_thread();
  // Set again after the join, because the old sampler may have passed its generation check just
  // before the number rose and then cleared the flag that was set above.
  m.running->store(true);
  SamplerRefs refs{m.running, m.last_activity_ms, m.generation, m.ended_generation, sampler_, &events_, &clock_};
  try {
    thread_ = std::jthread([refs, generation](std::stop_token stop) { sample(refs, generation, stop); });
  } catch (const std::system_error& e) {
    // Without this the next start would see the flag, take the monitor as running and skip.
    m.running->store(false);
    log::error("[ACTIVITY_MONITOR] ❌ Failed to start the sampler thread: {}", e.what());
    return std::unexpected(std::string("Failed to start activity monitoring: ") + e.what());
  }
  log::info("[COMMAND] ✅ Activity monitoring command completed");
  return {};
}

// Returns only after the sampler thread has finished, so that thread emits nothing afterwards.
// Calling it with nothing running is harmless.
void ActivityMonitorState::stop() {
  log::info("[COMMAND] 📞 Frontend called stop_activity_monitoring");
  std::lock_guard lock(mutex_);
  monitor_.running->store(false);
  monitor_.generation->fetch_add(1);
  // Wakes the sampler's wait, so it ends now rather than after its second.
  end_thread();
  log::info("[COMMAND] ✅ Stop command completed");
}

void ActivityMonitorState::shut_down() {
  std::lock_guard lock(mutex_);
  // Set under the mutex that start() takes, so a start waiting for it sees the flag and cannot
  // launch a thread after the join.
  shut_down_ = true;
  monitor_.running->store(false);
  monitor_.generation->fetch_add(1);
  end_thread();
}

std::uint64_t ActivityMonitorState::last_activity_time() {
  std::lock_guard lock(mutex_);
  // With no sampler running the stored instant is as old as the last stop: one reading brings
  // it up to date (the reminders ask whether someone is at the machine while nothing tracks).
  if (!monitor_.running->load() && !shut_down_ && sampler_) {
    if (const platform::IdleReading reading = sampler_->idle_ms(); reading) {
      const std::uint64_t now = epoch_ms(clock_);
      const std::uint64_t instant = now > *reading ? now - *reading : 0;
      // Only moves forward, and no idle limit applies here: at now 100000 an idle time of 60000
      // gives 40000, kept if it is newer. No sampler can write at the same time, since a start
      // needs the mutex held here.
      if (instant > monitor_.last_activity_ms->load()) monitor_.last_activity_ms->store(instant);
    }
  }
  const std::uint64_t last = monitor_.last_activity_ms->load();
  log::info("[COMMAND] 📞 get_last_activity_time called, returning: {}", last);
  return last;
}

// Only records the wish; support is reported as false whatever the flag says.
MicActivityStatus ActivityMonitorState::set_mic_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  monitor_.mic_enabled->store(enabled);
  return MicActivityStatus{monitor_.mic_enabled->load(), false};
}

MicActivityStatus ActivityMonitorState::mic_status() {
  std::lock_guard lock(mutex_);
  return MicActivityStatus{monitor_.mic_enabled->load(), false};
}

void ActivityMonitorState::set_mic_probe_boundary(std::uint64_t boundary_seconds) {
  std::lock_guard lock(mutex_);
  monitor_.mic_probe_boundary_ms->store(mic_probe_boundary_ms(boundary_seconds));
}

// Answers in milliseconds with the lead already taken off, so it does not return the seconds that
// were set: 60 in gives 55000 out.
std::uint64_t ActivityMonitorState::mic_probe_boundary() const {
  std::lock_guard lock(mutex_);
  return monitor_.mic_probe_boundary_ms->load();
}

bool ActivityMonitorState::running() const {
  std::lock_guard lock(mutex_);
  return monitor_.running->load();
}

}  // namespace zendaro
