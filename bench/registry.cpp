// Dispatch cost of one bridge call: the message text in, the reply text out, for a trivial
// synchronous command. The floor is parsing and dumping the same text with no dispatch at all.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  // The ratio of the two after the usual table.
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    const double dispatch = runs.time_of("BM_Dispatch");
    const double floor = runs.time_of("BM_ParseDumpFloor");
    if (dispatch > 0 && floor > 0)
      std::printf("registry dispatch: %.0f ns per call, floor %.0f ns, ratio %.2f (goal <= 2)\n", dispatch, floor,
                  dispatch / floor);
      bench::figure("registry dispatch / floor", dispatch / floor, 2);
  });
  bench::run_benchmarks(argc, argv, reporter);
  return 0;
}
