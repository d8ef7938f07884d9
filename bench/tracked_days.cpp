// The dashboard's tracked-days feed reads every time entry since 2000-01-01 every 120 s while a
// session runs. On a synthetic three-year profile (about 9,000 entries): that read through the
// registry, to the reply text the bridge sends, with the reply's bytes per poll, against the same
// SELECT stepped bare through the C API on the same connection, every column read.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/time_entry_commands.hpp"
#include "database/shared_connection.hpp"
#include "database/sqlite.hpp"
#include <sqlite3.h>
#include "lib/app_context.hpp"
#include "models/time_entry_row.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// Measures one large range read in two ways over the same seeded store: as a registry command with
// its JSON reply, and as a plain SQLite statement. Both benchmarks share a fixture that is seeded
// on first use, and the range covers three years of entries. The registry run leaves its reply
// size in a global, from which the closing summary in main works out the traffic per poll next to
// the ratio of the two times.
constexpr std::string_view kOwner = "bench-owner";
constexpr int kDays = 3 * 365;
constexpr int kEntriesPerDay = 8;
constexpr const char* kFirstDay = "2000-01-01";
constexpr const char* kLastDay = "2026-12-31";
// Used only for the printed traffic figure: at 120 s a reply of 3,000 KiB counts as 1,500 KiB per
// minute.
constexpr double kPollSeconds = 120.0;

// Inserts 1095 × 8 = 8,760 finished entries without a project. The literal 1800 s matches the 30
// minutes between ?4 and ?5, split into 1500 productive and 300 idle.
db::SqliteConnection seeded_store(const std::filesystem::path& file) {
  auto connection = bench::seeding_store(file, kOwner);
  auto entry = connection.prepare(
      "INSERT INTO time_entries (id, user_id, project_id, entry_type, date_local, start_time, end_time, duration, "
      "is_active, productive_time, idle_time, break_time, note, status, created_at, updated_at) "
      "VALUES (?1, ?2, NULL, 'work', ?3, ?4, ?5, 1800, 0, 1500, 300, 0, ?6, 'FINALIZED', ?4, ?5)");
  if (!entry) std::abort();
  const auto first = time::parse_rfc3339("2024-01-02T08:00:00Z").value();
  for (int day = 0; day < kDays; ++day) {
    for (int e = 0; e < kEntriesPerDay; ++e) {
      // With 50 minutes between starts and 30 minutes of work, entries of a day never overlap; the
      // last starts at 13:50 UTC.
      const auto start = first + std::chrono::hours(24 * day) + std::chrono::minutes(50 * e);
      auto& s = *entry;
      s.reset();
      s.bind(1, fmt::format("e{}-{}", day, e));
      s.bind(2, kOwner);
      s.bind(3, time::local_day_key(start));
      s.bind(4, time::format_millis_z(start));
      s.bind(5, time::format_millis_z(start + std::chrono::minutes(30)));
      // Entries 0 and 4 of each day get a note, the other six NULL. The NULL is bound explicitly
      // because sqlite3_reset keeps earlier bindings, and the previous note would otherwise carry
      // over.
      if (e % 4 == 0) s.bind(6, "Planning the week");
      else s.bind(6, nullptr);
      if (!s.run()) std::abort();
    }
  }
  bench::finish_seeding(connection);
  bench::must(connection.exec("ANALYZE"), "analyze");
  return connection;
}

// app is built from main and clock, so they must stay declared above it.
struct Fixture {
  std::shared_ptr<db::SharedConnection> shared;
  ManualExecutor main;
  ManualClock clock{time::parse_rfc3339("2026-12-31T12:00:00Z").value()};
  AppContext app{main, clock, 1, 1};
  Fixture() : shared(std::make_shared<db::SharedConnection>(seeded_store(bench::scratch_folder() / "days.db"))) {
    if (!app.profiles().publish_active(shared)) std::abort();
    app.profiles().cache_identity({std::string(kOwner), "device", std::nullopt});
    if (!register_time_entry_commands(app.registry())) std::abort();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Global because the summary callback in main reads it after the benchmark function has returned.
double reply_bytes = 0;

void BM_AllTimeThroughRegistry(benchmark::State& state) {
  auto& f = fixture();
  const json args = {{"userId", nullptr}, {"startDate", kFirstDay}, {"endDate", kLastDay}};
  for (auto _ : state) {
    std::string text;
    // The callback writes to a local of this iteration and text is read right after dispatch, so
    // the benchmark relies on the answer arriving before dispatch returns. A failed command and a
    // late answer both leave text empty and end the run with an error.
    f.app.registry().dispatch("get_time_entries_range_local", args, CommandContext{"dashboard", &f.app},
                              [&text](Outcome outcome) {
                                if (outcome) text = outcome->dump();
                              });
    if (text.empty()) {
      state.SkipWithError("the range read failed");
      return;
    }
    reply_bytes = static_cast<double>(text.size());
    benchmark::DoNotOptimize(text);
  }
  state.counters["reply_bytes"] = reply_bytes;
}

void BM_BarePreparedQuery(benchmark::State& state) {
  auto& f = fixture();
  // Held until the function returns, thus past sqlite3_finalize, so the raw handle is used under
  // the lock throughout.
  auto connection = f.shared->lock();
  if (!connection) std::abort();
  // Days are compared as text, which works because YYYY-MM-DD sorts in date order.
  const std::string sql = fmt::format(
      "SELECT {} FROM time_entries WHERE user_id = ?1 AND COALESCE(date_local, date(start_time, 'localtime')) >= ?2 "
      "AND COALESCE(date_local, date(start_time, 'localtime')) <= ?3 ORDER BY start_time DESC",
      time_entry_select_list());
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2((**connection).raw(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) std::abort();
  for (auto _ : state) {
    sqlite3_reset(raw);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, which fits constants that live
    // as long as the program. The owner is a string_view, so its length is passed.
    sqlite3_bind_text(raw, 1, kOwner.data(), static_cast<int>(kOwner.size()), SQLITE_STATIC);
    sqlite3_bind_text(raw, 2, kFirstDay, -1, SQLITE_STATIC);
    sqlite3_bind_text(raw, 3, kLastDay, -1, SQLITE_STATIC);
    std::size_t bytes = 0;
    int rows = 0;
    while (sqlite3_step(raw) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(raw); ++c) {
        // Asking for text first converts numbers, so the byte count below is that of the text
        // form: 1800 counts as 4 bytes, NULL as 0.
        benchmark::DoNotOptimize(sqlite3_column_text(raw, c));
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(raw, c));
      }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = rows;
  }
  sqlite3_finalize(raw);
}

// The summary prints these times as milliseconds, so the unit here and the "ms" in main belong
// together.
BENCHMARK(BM_AllTimeThroughRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePreparedQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The lookup strings must equal the benchmark function names. If either time is not positive the
  // summary is left out, which also keeps the ratio from dividing by zero.
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    const double ours = runs.time_of("BM_AllTimeThroughRegistry");
    const double bare = runs.time_of("BM_BarePreparedQuery");
    if (ours <= 0 || bare <= 0) return;
    std::printf(
        "tracked days' all-time read: %.2f ms through the registry, %.2f ms bare, ratio %.2f; %.0f KiB per %.0f s "
        "poll (%.1f KiB/min while tracking)\n",
        ours, bare, ours / bare, reply_bytes / 1024.0, kPollSeconds, reply_bytes / 1024.0 * 60.0 / kPollSeconds);
  });
  bench::run_benchmarks(argc, argv, reporter);
  return 0;
}
