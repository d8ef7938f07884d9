// The cloud pull's apply of one whole type: a batch of 10,000 time entries over 50 projects
// (merge read, tombstone look-up, project look-ups, the upsert with its change-capture trigger,
// the echo clean-up, one roll-up of the 50 projects, the cursor) against a bare
// INSERT ... ON CONFLICT of the same rows in one transaction with the triggers installed. The
// two take turns in rounds, the order flipping each round, and the figure is the median of the
// rounds' ratios. The apply's time is also the time it holds the profile connection's lock.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "services/cloud_apply.hpp"
#include "util/time.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

constexpr int kRows = 10000;
constexpr int kProjects = 50;
constexpr int kRounds = 7;
constexpr const char* kOwner = "bench-owner";

double ratio = 0;
double lock_hold_ms = 0;
double bare_ms = 0;

db::SqliteConnection store() {
  const auto path = bench::scratch_folder() / "cloud-apply.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  auto db = bench::seeding_store(path, kOwner);
  // The owner's identity row, so the triggers queue events as they do in the app.
  bench::must(db.exec(std::string("INSERT INTO canonical_identity (profile_id, device_id, is_active, created_at, "
                                  "updated_at) VALUES ('") + kOwner + "', 'bench-device', 0, 'c', 'u')"),
              "identity");
  for (int p = 0; p < kProjects; ++p) {
    bench::must(db.exec("INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) "
                        "VALUES ('p" + std::to_string(p) + "', '" + kOwner + "', 'P', 'hourly', 40, "
                        "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')"),
                "project");
  }
  bench::finish_seeding(db);
  return db;
}

json rows() {
  json out = json::array();
  for (int i = 0; i < kRows; ++i) {
    char start[32];
    std::snprintf(start, sizeof start, "2026-01-%02dT%02d:%02d:00Z", 1 + i / 1440 % 28, i / 60 % 24, i % 60);
    out.push_back({{"id", "entry-" + std::to_string(i)}, {"user_id", kOwner},
                   {"project_id", "p" + std::to_string(i % kProjects)}, {"entry_type", "work"},
                   {"start_time", start}, {"end_time", start}, {"productive_time", 600}, {"idle_time", 60},
                   {"break_time", 0}, {"duration", 660}, {"duration_ms", 660000}, {"is_active", false},
                   {"tags", json::array({"bench"})}, {"status", "FINALIZED"}, {"created_at", start},
                   {"updated_at", "2026-01-05T09:30:00.123+00:00"}, {"server_xid", "900"}, {"server_seq", i}});
  }
  return out;
}

// Back to a store without the entries; the deletes' tombstones and events go too, so every
// round writes the same rows into the same state.
void reset(db::SqliteConnection& db) {
  bench::must(db.exec("BEGIN; DELETE FROM time_entries; DELETE FROM sync_tombstones; DELETE FROM sync_outbox; "
                      "UPDATE project_entries SET duration = 0; COMMIT"),
              "reset");
}

constexpr const char* kBareUpsert =
    "INSERT INTO time_entries (id, user_id, productive_time, idle_time, break_time, duration, project_id, "
    "entry_type, start_time, end_time, duration_ms, is_active, tags, status, created_at, updated_at, synced, "
    "sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET productive_time = excluded.productive_time, idle_time = excluded.idle_time, "
    "break_time = excluded.break_time, duration = excluded.duration, project_id = excluded.project_id, "
    "entry_type = excluded.entry_type, start_time = excluded.start_time, end_time = excluded.end_time, "
    "duration_ms = excluded.duration_ms, is_active = excluded.is_active, tags = excluded.tags, "
    "status = excluded.status, created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

double apply_seconds(db::SqliteConnection& db, const json& batch) {
  const cloud_apply::BatchRequest request{"time_entry", batch, CloudCursor{std::nullopt, std::nullopt, ServerCursor{"0", 0}}};
  const auto start = std::chrono::steady_clock::now();
  auto applied = cloud_apply::apply_cloud_sync_batch(db, kOwner, request, time::now());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!applied || applied->applied_count != kRows) {
    std::fprintf(stderr, "apply: %s\n", applied ? "rows skipped" : applied.error().display().c_str());
    std::abort();
  }
  return seconds;
}

double bare_seconds(db::SqliteConnection& db, const json& batch) {
  const auto start = std::chrono::steady_clock::now();
  bench::must(db.exec("BEGIN"), "begin");
  auto upsert = db.prepare(kBareUpsert);
  if (!upsert) std::abort();
  for (const auto& row : batch) {
    (void)upsert->reset();
    int i = 0;
    for (const char* key : {"id", "user_id"}) (void)upsert->bind(++i, row[key].get<std::string>());
    for (const char* key : {"productive_time", "idle_time", "break_time", "duration"})
      (void)upsert->bind(++i, row[key].get<std::int64_t>());
    for (const char* key : {"project_id", "entry_type", "start_time", "end_time"})
      (void)upsert->bind(++i, row[key].get<std::string>());
    (void)upsert->bind(++i, row["duration_ms"].get<std::int64_t>());
    (void)upsert->bind(++i, row["is_active"].get<bool>() ? 1 : 0);
    (void)upsert->bind(++i, row["tags"].dump());
    for (const char* key : {"status", "created_at", "updated_at"}) (void)upsert->bind(++i, row[key].get<std::string>());
    bench::must(upsert->run(), "bare upsert");
  }
  bench::must(db.exec("COMMIT"), "commit");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ApplyAgainstBareUpsert(benchmark::State& state) {
  auto db = store();
  const json batch = rows();
  std::vector<double> ratios, applies, bares;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double apply_s = 0;
      double bare_s = 0;
      for (int turn = 0; turn < 2; ++turn) {
        reset(db);
        if ((turn == 0) == (round % 2 == 0)) apply_s = apply_seconds(db, batch);
        else bare_s = bare_seconds(db, batch);
      }
      ratios.push_back(apply_s / bare_s);
      applies.push_back(apply_s);
      bares.push_back(bare_s);
    }
  }
  const auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  ratio = median(ratios);
  lock_hold_ms = median(applies) * 1000;
  bare_ms = median(bares) * 1000;
  state.counters["rows"] = kRows;
  state.counters["ratio"] = ratio;
  state.counters["lock_hold_ms"] = lock_hold_ms;
}

BENCHMARK(BM_ApplyAgainstBareUpsert)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  bench::FigureReporter reporter([](const bench::FigureReporter&) {
    if (ratio <= 0) return;
    std::printf("apply_cloud_sync_batch of %d time entries over %d projects: %.1f ms (the lock hold), a bare "
                "INSERT ... ON CONFLICT %.1f ms, ratio %.2f (goal <= 2)\n",
                kRows, kProjects, lock_hold_ms, bare_ms, ratio);
    bench::figure("cloud apply of 10,000 time entries / bare upsert", ratio, 2);
  });
  bench::run_benchmarks(argc, argv, reporter);
  return 0;
}
