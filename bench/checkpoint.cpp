// Cost of one running checkpoint of a tracked session through the registry: the entry's seconds,
// the project roll-up with its hourly revenue and the counters, in one immediate transaction,
// change capture on. The peer is the bare write: an UPDATE of the same entry's seconds and
// updated_at in its own transaction, on the same schema.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "bench_support.hpp"
#include "commands/tracking_checkpoint_commands.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/shared_connection.hpp"
#include "lib/app_context.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// Calls in one benchmark iteration; at 25 s each they stand for 250,000 tracked seconds.
constexpr int kCheckpoints = 10000;

// The process id keeps parallel runs apart, and each benchmark passes its own file name, so the
// two stores never mix.
std::filesystem::path scratch_path(const char* name) {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  auto folder = base / ("zendaro-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder / name;
}

// A migrated profile store with one hourly project and one running entry on it.
db::SqliteConnection seeded_store(const char* name, std::string& owner) {
  const auto path = scratch_path(name);
  // The write-ahead log and shared-memory files go with the database, since SQLite would otherwise
  // pair an old log with the new file.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  auto db = db::DatabaseConnection::open_sqlite(path);
  if (!db) std::abort();
  {
    log::Capture quiet;
    if (!db::run_migrations_for(*db, false, false)) std::abort();
  }
  // The profile row is already there once the store is migrated; the seed takes its id from it and
  // `owner` passes it to the caller. The result is a status around an optional, hence the double
  // dereference.
  auto id = db->query_text("SELECT id FROM user_profile LIMIT 1");
  if (!id || !*id) std::abort();
  owner = **id;
  // 1714554000000 is 2024-05-01T09:00:00Z in milliseconds, the same instant as the text stamps.
  // The ids 't' and 'p' are the ones both benchmarks rely on.
  const char* seed =
      "INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) "
      "SELECT 'p', id, 'P', 'hourly', 80, '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z' FROM user_profile;"
      "INSERT INTO project_entries (id, project_id, created_at, updated_at) "
      "VALUES ('pe', 'p', '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z');"
      "INSERT INTO time_entries (id, user_id, project_id, start_time, start_at, created_at, updated_at) "
      "SELECT 't', id, 'p', '2024-05-01T09:00:00.000Z', 1714554000000, '2024-05-01T09:00:00.000Z', "
      "'2024-05-01T09:00:00.000Z' FROM user_profile;"
      "INSERT INTO activity_entries (id, user_id, time_entry_id, created_at) "
      "SELECT 'a', id, 't', 1714554000000 FROM user_profile;";
  if (!db->exec(seed)) std::abort();
  return std::move(*db);
}

// Puts the store behind an AppContext as its active profile, then dispatches by command name, so
// the figure includes argument parsing and the registry as well as the writes.
void BM_CheckpointCommand(benchmark::State& state) {
  std::string owner;
  // seeded_store fills `owner` here, which has to happen before cache_identity reads it below.
  auto shared = std::make_shared<db::SharedConnection>(seeded_store("command.db", owner));
  ManualExecutor main;
  ManualClock clock(time::Timestamp{std::chrono::milliseconds(1714554000000)});
  AppContext app(main, clock, 1, 1);
  if (!app.profiles().publish_active(shared)) std::abort();
  app.profiles().cache_identity({owner, "device", std::nullopt});
  if (!register_tracking_checkpoint_commands(app.registry())) std::abort();

  std::int64_t seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCheckpoints; ++i) {
      // The totals are cumulative: the calls send 25, 50, 75 and so on, and the clock moves by the
      // same step, so the claimed time never outruns the elapsed time.
      seconds += 25;
      clock.advance(std::chrono::seconds(25));
      const json args = {{"id", "t"},        {"productiveTime", seconds}, {"idleTime", 0},      {"breakTime", 0},
                         {"isActive", true}, {"leftClicks", 3},           {"totalClicks", 3},   {"intensity", 12.5}};
      // `ok` is read straight after dispatch, so the outcome has to arrive within the call;
      // nothing here drains the executor, and a later reply would count as a refusal.
      bool ok = false;
      app.registry().dispatch("checkpoint_tracking_local", args, CommandContext{"main", &app},
                              [&ok](Outcome outcome) { ok = outcome.has_value(); });
      if (!ok) state.SkipWithError("checkpoint refused");
    }
  }
  // Lets the table show a rate per checkpoint although an iteration is 10,000 of them.
  state.SetItemsProcessed(state.iterations() * kCheckpoints);
}

// Keeps the statement prepared across calls but opens and commits a transaction for each one, as a
// checkpoint does.
void BM_BareUpdate(benchmark::State& state) {
  std::string owner;
  auto db = seeded_store("bare.db", owner);
  auto update = db.prepare("UPDATE time_entries SET duration = ?1, productive_time = ?1, updated_at = ?2 WHERE id = 't'");
  if (!update) std::abort();
  std::int64_t seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCheckpoints; ++i) {
      seconds += 25;
      auto transaction = db::Transaction::begin(db);
      if (!transaction) std::abort();
      (void)update->reset();
      (void)update->bind(1, seconds);
      (void)update->bind(2, time::format_offset(time::from_epoch_ms(1714554000000 + seconds * 1000)));
      // The commit is tried only when the update ran. The first call writes 09:00:25, the base
      // plus 25 s.
      if (!update->run() || !transaction->commit()) state.SkipWithError("update failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kCheckpoints);
}

// One iteration is enough, as it already averages over kCheckpoints calls.
BENCHMARK(BM_CheckpointCommand)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);

// Turns each run's total into nanoseconds per call, and closes with the ratio once both are known.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Real time of one iteration, in nanoseconds, over kCheckpoints calls.
      const double per_call_ns = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e9 / kCheckpoints;
      // Matched by prefix because a fixed iteration count adds a suffix to the run's name. A total
      // of 0.5 s comes out as 50,000 ns a call.
      if (run.benchmark_name().rfind("BM_CheckpointCommand", 0) == 0) command_ = per_call_ns;
      if (run.benchmark_name().rfind("BM_BareUpdate", 0) == 0) bare_ = per_call_ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Zero means the run did not take place, for example under a filter; no ratio is printed then.
    if (command_ <= 0 || bare_ <= 0) return;
    // One checkpoint per 25 s is 144 per tracked hour.
    const double per_hour_us = command_ * 144.0 / 1000.0;
    // Times are held in nanoseconds: 50,000 ns prints as 50 us a call and, times 144, as 7,200 us
    // an hour.
    std::printf("checkpoint: %.1f us per call, bare update %.1f us, ratio %.2f (goal <= 4); %.0f us per tracked hour\n",
                command_ / 1000.0, bare_ / 1000.0, command_ / bare_, per_hour_us);
    bench::figure("checkpoint / bare update", command_ / bare_, 4);
  }

 private:
  double command_ = 0, bare_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  // The file name is a dummy; only its parent, the folder both stores live in, is removed.
  std::filesystem::remove_all(scratch_path("x").parent_path(), ignored);
  return 0;
}
