// Cost of change capture on the hottest write: the checkpoint update of a running time entry,
// saved every 25 s while tracking and rewritten in bulk by sync pulls. The same updates run
// against the same schema with and without the triggers; each update is its own transaction,
// as the tracker's saves are.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace zendaro::db;

namespace {

constexpr int kUpdates = 10000;

SqliteConnection store(const char* name, bool with_triggers) {
  const auto path = bench::scratch_folder() / name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  auto db = DatabaseConnection::open_sqlite(path);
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

void run_checkpoints(benchmark::State& state, bool with_triggers) {
  auto db = store(with_triggers ? "with.db" : "without.db", with_triggers);
  auto update = db.prepare(
      "UPDATE time_entries SET duration = ?1, productive_time = ?2, idle_time = ?3, duration_ms = ?1 * 1000, "
      "productive_ms = ?2 * 1000, idle_ms = ?3 * 1000, last_heartbeat_at = ?4, last_activity_at = ?4, "
      "updated_at = ?4, synced = 0 WHERE id = 't'");
  if (!update) std::abort();
  std::int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kUpdates; ++i) {
      ++n;
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "2024-05-01T%02d:%02d:%02d.000Z", static_cast<int>((n / 3600) % 24),
                    static_cast<int>((n / 60) % 60), static_cast<int>(n % 60));
      (void)update->reset();
      (void)update->bind(1, n * 25);
      (void)update->bind(2, n * 20);
      (void)update->bind(3, n * 5);
      (void)update->bind(4, std::string_view(stamp));
      if (!update->run()) std::abort();
    }
  }
  state.counters["updates"] = kUpdates;
}

void BM_CheckpointsWithTriggers(benchmark::State& state) { run_checkpoints(state, true); }
void BM_CheckpointsWithoutTriggers(benchmark::State& state) { run_checkpoints(state, false); }

BENCHMARK(BM_CheckpointsWithTriggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckpointsWithoutTriggers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    const double with = runs.time_of("BM_CheckpointsWithTriggers");
    const double without = runs.time_of("BM_CheckpointsWithoutTriggers");
    if (with > 0 && without > 0)
      std::printf("%d checkpoint updates: %.1f ms with triggers, %.1f ms without, ratio %.2f (goal <= 1.5)\n",
                  kUpdates, with, without, with / without);
      bench::figure("checkpoint updates with triggers / without", with / without, 1.5);
  });
  bench::run_benchmarks(argc, argv, reporter);
  std::filesystem::remove_all(bench::scratch_folder());
  return 0;
}
