// Cost of bringing the root store up: a fresh file taken through every migration, and the
// second open of an up-to-date file. The second open should be dominated by opening the file
// and its quick check, so it is compared with a bare open + quick_check of the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace zendaro::db;

namespace {

// tmpfs keeps the disk's fsync latency out of the figures.
std::filesystem::path scratch_folder() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  auto folder = base / ("zendaro-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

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
  const auto folder = scratch_folder();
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
  const auto folder = scratch_folder();
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  const auto path = folder / "Zendaro" / "zendaro.db";
  log::Capture quiet;
  open_root(path);
  for (auto _ : state) open_root(path);
  std::filesystem::remove_all(folder);
}

void BM_BareOpenQuickCheck(benchmark::State& state) {
  const auto folder = scratch_folder();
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

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const double ns = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_FreshRoot") fresh_ = ns;
      if (run.benchmark_name() == "BM_SecondOpen") second_ = ns;
      if (run.benchmark_name() == "BM_BareOpenQuickCheck") bare_ = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (fresh_ > 0) std::printf("fresh root to current schema: %.2f ms\n", fresh_);
    if (second_ > 0 && bare_ > 0)
      std::printf("second open: %.2f ms, bare open + quick_check %.2f ms, ratio %.2f (goal <= 3)\n", second_, bare_,
                  second_ / bare_);
  }

 private:
  double fresh_ = 0, second_ = 0, bare_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
