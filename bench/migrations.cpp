// Cost of bringing the root store up: a fresh file taken through every migration, and the
// second open of an up-to-date file. The second open should be dominated by opening the file
// and its quick check, so it is compared with a bare open + quick_check of the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bench_support.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace zendaro::db;

namespace {

void remove_database(const std::filesystem::path& path) {
  for (const char* suffix : {"", "-wal", "-shm", ".bak"}) std::filesystem::remove(path.string() + suffix);
}

// The open sequence of the root store, without a ProfileStore to hold it.
void open_root(const std::filesystem::path& path) {
  auto db = DatabaseConnection::open_sqlite(path);
  if (!db) std::abort();
  DatabaseConnection::snapshot_database_file(*db, path);
  if (!run_migrations_for(*db, false, true)) std::abort();
}

void BM_FreshRoot(benchmark::State& state) {
  const auto folder = bench::scratch_folder();
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  const auto path = folder / "Zendaro" / "zendaro.db";
  log::Capture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    remove_database(path);
    std::filesystem::remove(folder / "Zendaro" / "zendaro.db.pre-canonical.bak");
    state.ResumeTiming();
    open_root(path);
  }
  std::filesystem::remove_all(folder);
}

void BM_SecondOpen(benchmark::State& state) {
  const auto folder = bench::scratch_folder();
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  const auto path = folder / "Zendaro" / "zendaro.db";
  log::Capture quiet;
  open_root(path);
  for (auto _ : state) open_root(path);
  std::filesystem::remove_all(folder);
}

void BM_BareOpenQuickCheck(benchmark::State& state) {
  const auto folder = bench::scratch_folder();
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  const auto path = folder / "Zendaro" / "zendaro.db";
  {
    log::Capture quiet;
    open_root(path);
  }
  for (auto _ : state) {
    auto db = DatabaseConnection::open_sqlite(path);
    if (!db) std::abort();
    auto check = db->query_text("PRAGMA quick_check(1)");
    benchmark::DoNotOptimize(check);
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_FreshRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenQuickCheck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    const double fresh = runs.time_of("BM_FreshRoot");
    const double second = runs.time_of("BM_SecondOpen");
    const double bare = runs.time_of("BM_BareOpenQuickCheck");
    if (fresh > 0) std::printf("fresh root to current schema: %.2f ms\n", fresh);
    if (second > 0 && bare > 0)
      std::printf("second open: %.2f ms, bare open + quick_check %.2f ms, ratio %.2f (goal <= 3)\n", second, bare,
                  second / bare);
      bench::figure("second open / bare open + quick_check", second / bare, 3);
  });
  bench::run_benchmarks(argc, argv, reporter);
  return 0;
}
