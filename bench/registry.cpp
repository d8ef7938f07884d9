// Dispatch cost of one bridge call: the message text in, the reply text out, for a trivial
// synchronous command. The floor is parsing and dumping the same text with no dispatch at all.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// 200 bytes of arguments, shaped like a real call.
std::string message_text() {
  json args = {{"userId", nullptr},
               {"projectId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
               {"startDate", "2026-12-01T00:00:00.000Z"},
               {"endDate", "2026-12-15T23:59:59.999Z"},
               {"scope", "project"},
               {"groupByWindow", false},
               {"note", "abcdefgh"}};
  std::string text = json{{"kind", "invoke"}, {"id", 1}, {"cmd", "append_widget_log"}, {"args", args}}.dump();
  return text;
}

struct Fixture {
  ManualExecutor main;
  ManualClock clock;
  AppContext app{main, clock, 1, 1};
  Bridge bridge{app};
  Fixture() {
    (void)app.registry().add("append_widget_log", [](ArgReader& r) -> CommandBody {
      // Read like a real command would, then answer nothing.
      (void)r.opt_text("projectId");
      (void)r.text("startDate");
      (void)r.boolean("groupByWindow");
      return [](CommandContext&) -> Outcome { return answer_null(); };
    });
  }
};

void BM_Dispatch(benchmark::State& state) {
  Fixture f;
  const std::string text = message_text();
  std::string reply;
  Bridge::Send send = [&reply](std::string t) { reply = std::move(t); };
  for (auto _ : state) {
    f.bridge.handle("main", text, send);
    benchmark::DoNotOptimize(reply);
  }
  state.counters["args_bytes"] = static_cast<double>(json::parse(text).at("args").dump().size());
}

void BM_ParseDumpFloor(benchmark::State& state) {
  const std::string text = message_text();
  for (auto _ : state) {
    auto parsed = json::parse(text);
    std::string out = parsed.dump();
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_Dispatch);
BENCHMARK(BM_ParseDumpFloor);

// Prints the ratio of the two after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const double ns = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_Dispatch") dispatch_ = ns;
      if (run.benchmark_name() == "BM_ParseDumpFloor") floor_ = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (dispatch_ > 0 && floor_ > 0)
      std::printf("registry dispatch: %.0f ns per call, floor %.0f ns, ratio %.2f (goal <= 2)\n", dispatch_, floor_,
                  dispatch_ / floor_);
  }

 private:
  double dispatch_ = 0, floor_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
