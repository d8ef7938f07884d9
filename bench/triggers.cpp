// Cost of change capture on the hottest write: the checkpoint update of a running time entry,
// saved every 25 s while tracking and rewritten in bulk by sync pulls. The same updates run
// against the same schema with and without the triggers; each update is its own transaction,
// as the tracker's saves are. A second figure: the same updates, triggers on, on a store opened
// on the clock VFS (SQLite's "now" from the app clock) against one on the default VFS.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "database/clock_vfs.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace zendaro::db;

namespace {

constexpr int kUpdates = 10000;

SqliteConnection store(const char* name, bool with_triggers, ClockVfsHandle vfs = nullptr) {
  const auto path = bench::scratch_folder() / name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  auto db = DatabaseConnection::open_sqlite(path, std::move(vfs));
  if (!db) std::abort();
  {
    log::Capture quiet;
    if (!run_migrations_for(*db, false, false)) std::abort();
  }
  if (!with_triggers) {
    auto names = db->prepare("SELECT name FROM sqlite_master WHERE type = 'trigger'");
    std::string drops;
    while (names && names->step().value_or(false)) drops += "DROP TRIGGER " + names->text(0).value_or("") + ";";
    if (!db->exec(drops)) std::abort();
  }
  const char* seed =
      "INSERT INTO projects (id, user_id, name, created_at, updated_at) "
      "SELECT 'p', id, 'P', '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z' FROM user_profile;"
      "INSERT INTO time_entries (id, user_id, project_id, start_time, start_at, created_at, updated_at) "
      "SELECT 't', id, 'p', '2024-05-01T09:00:00.000Z', 1714554000000, '2024-05-01T09:00:00.000Z', "
      "'2024-05-01T09:00:00.000Z' FROM user_profile;";
  if (!db->exec(seed)) std::abort();
  return std::move(*db);
}

constexpr const char* kCheckpointUpdate =
    "UPDATE time_entries SET duration = ?1, productive_time = ?2, idle_time = ?3, duration_ms = ?1 * 1000, "
    "productive_ms = ?2 * 1000, idle_ms = ?3 * 1000, last_heartbeat_at = ?4, last_activity_at = ?4, "
    "updated_at = ?4, synced = 0 WHERE id = 't'";

// One checkpoint save: a new stamp each time, so the upsert trigger fires on every update.
void checkpoint(Statement& update, std::int64_t n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2024-05-01T%02d:%02d:%02d.000Z", static_cast<int>((n / 3600) % 24),
                static_cast<int>((n / 60) % 60), static_cast<int>(n % 60));
  (void)update.reset();
  (void)update.bind(1, n * 25);
  (void)update.bind(2, n * 20);
  (void)update.bind(3, n * 5);
  (void)update.bind(4, std::string_view(stamp));
  if (!update.run()) std::abort();
}

void run_checkpoints(benchmark::State& state, bool with_triggers) {
  auto db = store(with_triggers ? "with.db" : "without.db", with_triggers);
  auto update = db.prepare(kCheckpointUpdate);
  if (!update) std::abort();
  std::int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kUpdates; ++i) checkpoint(*update, ++n);
  }
  state.counters["updates"] = kUpdates;
}

// The clock VFS against the default one, both with the triggers. The two stores take turns in
// short rounds (the order flipping each round) and the figure is the median of the rounds'
// ratios, so a load spike on a shared machine lands on both sides instead of on one.
constexpr int kRounds = 21;
constexpr int kRoundUpdates = 1000;
double clock_vfs_ratio = 0;

void BM_CheckpointsClockVfsAgainstDefault(benchmark::State& state) {
  const SystemClock clock;
  auto vfs = ClockVfs::register_for(clock);
  if (!vfs) std::abort();
  auto shimmed = store("clock-vfs.db", true, *vfs);
  auto plain = store("default-vfs.db", true);
  auto on_shim = shimmed.prepare(kCheckpointUpdate);
  auto on_default = plain.prepare(kCheckpointUpdate);
  if (!on_shim || !on_default) std::abort();
  std::int64_t n = 0;
  const auto timed = [&](Statement& update) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundUpdates; ++i) checkpoint(update, ++n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double shim_s = 0;
      double default_s = 0;
      if (round % 2 == 0) {
        shim_s = timed(*on_shim);
        default_s = timed(*on_default);
      } else {
        default_s = timed(*on_default);
        shim_s = timed(*on_shim);
      }
      ratios.push_back(shim_s / default_s);
    }
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  clock_vfs_ratio = ratios[ratios.size() / 2];
  state.counters["updates"] = 2.0 * kRounds * kRoundUpdates;
  state.counters["ratio"] = clock_vfs_ratio;
}

void BM_CheckpointsWithTriggers(benchmark::State& state) { run_checkpoints(state, true); }
void BM_CheckpointsWithoutTriggers(benchmark::State& state) { run_checkpoints(state, false); }

BENCHMARK(BM_CheckpointsWithTriggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckpointsWithoutTriggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckpointsClockVfsAgainstDefault)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    const double with = runs.time_of("BM_CheckpointsWithTriggers");
    const double without = runs.time_of("BM_CheckpointsWithoutTriggers");
    if (with > 0 && without > 0) {
      std::printf("%d checkpoint updates: %.1f ms with triggers, %.1f ms without, ratio %.2f (goal <= 1.5)\n",
                  kUpdates, with, without, with / without);
      bench::figure("checkpoint updates with triggers / without", with / without, 1.5);
    }
    if (clock_vfs_ratio > 0) {
      std::printf("checkpoint updates on the clock VFS / the default VFS: median of %d rounds of %d, ratio %.3f "
                  "(goal <= 1.05)\n",
                  kRounds, kRoundUpdates, clock_vfs_ratio);
      bench::figure("checkpoint updates on the clock VFS / default VFS", clock_vfs_ratio, 1.05);
    }
  });
  bench::run_benchmarks(argc, argv, reporter);
  std::filesystem::remove_all(bench::scratch_folder());
  return 0;
}
