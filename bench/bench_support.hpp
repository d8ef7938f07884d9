#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/sqlite.hpp"
#include "util/log.hpp"

namespace zendaro::bench {

// One figure with a goal for the table `make bench` prints at its end: a JSON line appended to
// the file named by ZENDARO_BENCH_FIGURES (bench/figures.py reads it); nothing without it.
inline void figure(const std::string& name, double value, double goal, const char* op = "<=") {
  const char* path = std::getenv("ZENDARO_BENCH_FIGURES");
  if (!path || !*path) return;
  std::FILE* out = std::fopen(path, "a");
  if (!out) return;
  std::string escaped;
  for (char c : name) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // A figure that could not be measured (no time for the floor) is written as none: a miss.
  const std::string shown = std::isfinite(value) ? std::to_string(value) : "null";
  std::fprintf(out, "{\"name\": \"%s\", \"value\": %s, \"unit\": \"\", \"goal\": %g, \"op\": \"%s\"}\n", escaped.c_str(),
               shown.c_str(), goal, op);
  std::fclose(out);
}

// tmpfs keeps the disk's fsync latency out of the figures.
inline std::filesystem::path scratch_folder() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  auto folder = base / ("zendaro-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// A seeding step that cannot fail on a fresh scratch store: a failure ends the benchmark loudly.
inline void must(const Status& status, const char* what) {
  if (!status) {
    std::fprintf(stderr, "%s: %s\n", what, status.error().display().c_str());
    std::abort();
  }
}

// A fully migrated store at `file` holding the owner's profile row, inside an open transaction:
// the benchmark adds its rows, then calls finish_seeding.
inline db::SqliteConnection seeding_store(const std::filesystem::path& file, std::string_view owner) {
  auto opened = db::DatabaseConnection::open_sqlite(file);
  if (!opened) std::abort();
  db::SqliteConnection connection = std::move(*opened);
  {
    log::Capture quiet;
    if (!db::run_migrations_for(connection, false, false)) std::abort();
  }
  must(connection.exec("BEGIN"), "begin");
  auto profile = connection.prepare(
      "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
      "VALUES (?1, 'Bench', '{}', 'UTC', 'c', 'u')");
  if (!profile) std::abort();
  must(profile->bind(1, owner), "owner");
  must(profile->run(), "owner");
  return connection;
}

// Commits the seeded rows without the sync outbox rows their triggers queued: the figures are of
// a profile at rest, not one with a large upload pending.
inline void finish_seeding(db::SqliteConnection& connection) {
  must(connection.exec("DELETE FROM sync_outbox"), "outbox");
  must(connection.exec("COMMIT"), "commit");
}

// The usual table, then the closing line the benchmark compares its runs by, from the real time
// of each run by name (in the run's unit; 0 for a run that did not take place).
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  using Closing = std::function<void(const FigureReporter&)>;
  explicit FigureReporter(Closing closing) : closing_(std::move(closing)) {}

  double time_of(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    closing_(*this);
  }

 private:
  Closing closing_;
  std::map<std::string, double> times_;
};

// The benchmarks the command line selects, reported through `reporter`.
inline void run_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace zendaro::bench
