// CSV export of 200,000 time entries, against the sqlite3 shell writing the same query to a
// file in the same run. Goal: our time / sqlite3's time <= 1.5.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_support.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/sqlite.hpp"
#include "services/table_export.hpp"
#include "util/log.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

// Fills a temporary database with generated time entries, then times two ways of writing them to
// CSV: the in-process table export and the sqlite3 command-line shell. Both benchmarks share one
// fixture, built on first use and before either timed loop. The custom reporter stores each
// benchmark's time in a file-level variable while the runs proceed, and main reads both afterwards
// to work out the ratio.
constexpr int kEntries = 200'000;
constexpr std::string_view kOwner = "bench-owner";

// The connection serves our export, while db_path lets the shell open the same database from its
// own process.
struct Fixture {
  fs::path folder;
  fs::path db_path;
  db::SqliteConnection connection;
};

// The static local is seeded once and then shared. Any failed step aborts, so no benchmark runs on
// a partly filled table.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    // tmpfs keeps the disk's flush latency out of both figures alike.
    const fs::path base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    // The process id keeps simultaneous runs out of each other's folders.
    made.folder = base / ("zendaro-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(made.folder);
    made.db_path = made.folder / "data.db";
    auto opened = db::DatabaseConnection::open_sqlite(made.db_path);
    if (!opened) std::abort();
    made.connection = std::move(*opened);
    {
      log::Capture quiet;
      if (!db::run_migrations_for(made.connection, false, false)) std::abort();
    }
    auto& c = made.connection;
    if (!c.exec(fmt::format("INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, "
                            "updated_at) VALUES ('{}', 'Bench', '{{}}', 'UTC', 'c', 'u')",
                            kOwner)))
      std::abort();
    // One transaction around all the inserts avoids a commit per row, and the shell's separate
    // connection sees the rows only after the COMMIT.
    if (!c.exec("BEGIN")) std::abort();
    for (int p = 0; p < 8; ++p)
      if (!c.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES "
                              "('project-{}', '{}', 'Project {}', 'c', 'u')",
                              p, kOwner, p)))
        std::abort();
    auto insert = c.prepare(
        "INSERT INTO time_entries (id, user_id, project_id, entry_type, start_time, end_time, duration, is_active, "
        "productive_time, idle_time, note, tags, created_at, updated_at, status, date_local, start_at, end_at, "
        "duration_ms, productive_ms, idle_ms) VALUES (?1, ?2, ?3, 'work', ?4, ?5, ?6, 0, ?7, ?8, ?9, "
        "'[\"deep\",\"client\"]', ?4, ?5, 'FINALIZED', ?10, ?11, ?12, ?13, ?14, ?15)");
    if (!insert) std::abort();
    for (int i = 0; i < kEntries; ++i) {
      const std::int64_t start_ms = 1'700'000'000'000 + std::int64_t{i} * 90'000;
      // Runs from 600 to 3599 seconds, so the productive time, 60 less, stays positive.
      const int duration = 600 + i % 3000;
      // The fields cycle independently: i = 30 gives day 03, hour 06, minute 30 and second 30.
      // Days stop at 28, which every month has.
      const std::string start = fmt::format("2023-11-{:02}T{:02}:{:02}:{:02}.000Z", 1 + i % 28, i % 24, i % 60, i % 60);
      const std::string end =
          fmt::format("2023-11-{:02}T{:02}:{:02}:{:02}.000Z", 1 + i % 28, (i + 1) % 24, i % 60, i % 60);
      auto& s = *insert;
      s.reset();
      // The unsigned product wraps at 32 bits and scatters the id prefixes, so ids do not arrive
      // in sorted order: i = 1 gives 9e3779b1. The trailing i keeps each id unique.
      s.bind(1, fmt::format("{:08x}-entry-{}", i * 2654435761u, i));
      s.bind(2, kOwner);
      s.bind(3, fmt::format("project-{}", i % 8));
      s.bind(4, start);
      s.bind(5, end);
      s.bind(6, duration);
      s.bind(7, duration - 60);
      s.bind(8, 60);
      // Every fifth note holds a comma and double quotes, so the CSV writer has to quote and
      // escape; the rest are NULL.
      if (i % 5 == 0) s.bind(9, "Call with client, \"weekly\" sync");
      else s.bind(9, nullptr);
      s.bind(10, start.substr(0, 10));
      s.bind(11, start_ms);
      s.bind(12, start_ms + duration * 1000);
      s.bind(13, std::int64_t{duration} * 1000);
      s.bind(14, std::int64_t{duration - 60} * 1000);
      s.bind(15, std::int64_t{60'000});
      if (!s.run()) std::abort();
    }
    if (!c.exec("COMMIT")) std::abort();
    return made;
  }();
  return f;
}

double g_ours_seconds = 0;
double g_sqlite_seconds = 0;

void BM_ExportCsv(benchmark::State& state) {
  auto& f = fixture();
  const ExportTable* table = find_export_table("time_entries");
  const fs::path out = f.folder / "ours.csv";
  std::int64_t rows = 0;
  for (auto _ : state) {
    auto written = export_table_rows(f.connection, *table, kOwner, ExportFormat::Csv, out);
    if (!written) state.SkipWithError(written.error().c_str());
    else rows = *written;
  }
  // kIsRate divides by the elapsed time, so the rows of one export are first multiplied by the
  // number of iterations.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_Sqlite3ShellCsv(benchmark::State& state) {
  auto& f = fixture();
  const fs::path out = f.folder / "shell.csv";
  // The command is built before the loop, but each iteration still pays for starting the shell and
  // sqlite3 and for opening the database. The redirect overwrites the previous output.
  const std::string command = fmt::format(
      "sqlite3 -csv -header '{}' \"SELECT * FROM time_entries WHERE user_id = '{}' ORDER BY start_time "
      "ASC\" > '{}'",
      f.db_path.string(), kOwner, out.string());
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 shell failed (package sqlite3)");
  state.counters["rows_per_s"] = benchmark::Counter(
      static_cast<double>(kEntries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Keeps the mean wall time of each run for the closing ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // The adjusted time comes in the benchmark's own unit, milliseconds for both registrations
      // below, so 250 becomes 0.25 s.
      const double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in ms
      // Matched by prefix because UseRealTime appends a suffix to the benchmark's name.
      if (run.benchmark_name().starts_with("BM_ExportCsv")) g_ours_seconds = seconds;
      if (run.benchmark_name().starts_with("BM_Sqlite3ShellCsv")) g_sqlite_seconds = seconds;
    }
    // The base class still has to be called, or the usual console table would not appear.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// Wall time is needed for a fair comparison: the shell's work happens in a child process, which
// this process's CPU time would leave out.
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3ShellCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_ours_seconds > 0 && g_sqlite_seconds > 0)
    std::printf("export of %d time entries: %.0f rows/s, %.2fx the sqlite3 shell's time (goal <= 1.5)\n", kEntries,
                kEntries / g_ours_seconds, g_ours_seconds / g_sqlite_seconds);
    bench::figure("export / sqlite3 shell", g_ours_seconds / g_sqlite_seconds, 1.5);
  std::error_code ignored;
  fs::remove_all(fixture().folder, ignored);
  benchmark::Shutdown();
  return 0;
}
