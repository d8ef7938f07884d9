#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zendaro::bench {

// tmpfs keeps the disk's fsync latency out of the figures.
inline std::filesystem::path scratch_folder() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  auto folder = base / ("zendaro-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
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
