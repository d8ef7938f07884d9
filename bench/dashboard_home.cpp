// The dashboard home's load on a synthetic three-year profile (about 8,800 entries and 105,000
// app segments): the last seven days of entries, today's app rows, today's per-app summary and
// today's notes, each through the registry to the reply text the bridge sends, against the same
// rows stepped bare through prepared statements on the same connection. Goals: ratio <= 2, the
// whole load < 100 ms.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "three_year_profile.hpp"
#include "commands/app_entries_commands.hpp"
#include "commands/time_entry_commands.hpp"
#include "commands/workbook_notes_commands.hpp"
#include "database/shared_connection.hpp"
#include "database/sqlite.hpp"
#include <sqlite3.h>
#include "lib/app_context.hpp"
#include "models/app_entry.hpp"
#include "models/record_fields.hpp"
#include "models/time_entry_row.hpp"
#include "models/workbook_note.hpp"
#include "repositories/app_entry_repository.hpp"
#include "services/app_entries_service.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using namespace three_year_profile;

// Measures one dashboard load in two ways and reports how they compare. One benchmark sends four
// commands with JSON arguments through the registry and adds up the reply sizes; the other steps
// four prepared statements for the same days on the fixture's shared connection. Both prepare
// their inputs before the timed loop, so only the load itself is measured. The last reply total
// stays in a file-level variable, which the closing report in main reads together with the two
// times.
constexpr const char* kWeekStart = "2026-12-25";


// Overwritten on each registry iteration, so the report shows the size of one load and not a sum
// over iterations.
std::size_t reply_bytes = 0;

void BM_HomeLoadThroughRegistry(benchmark::State& state) {
  auto& f = fixture();
  const json week = {{"userId", nullptr}, {"startDate", kWeekStart}, {"endDate", kToday}};
  const json today = {{"userId", nullptr}, {"startDate", kToday}, {"endDate", kToday}};
  const json summary = {{"userId", nullptr}, {"scope", "all"}, {"groupByWindow", false}, {"startDate", kToday}, {"endDate", kToday}};
  for (auto _ : state) {
    // The four calls run one after another, so the figure is their combined time and not that of
    // the slowest.
    std::size_t bytes = call(f.app, "get_time_entries_range_local", week);
    bytes += call(f.app, "get_app_entries_range_local", today);
    bytes += call(f.app, "get_app_entries_summary_local", summary);
    bytes += call(f.app, "get_workbook_notes_range_local", today);
    reply_bytes = bytes;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}

// Every row stepped and every column read, as the replies carry them.
std::size_t step_all(sqlite3_stmt* statement, const std::vector<const char*>& values) {
  // The statements are reused on each iteration, and SQLite refuses to bind to one that has been
  // stepped and not reset.
  sqlite3_reset(statement);
  // SQLite numbers parameters from 1, so values[0] goes to ?1. SQLITE_STATIC keeps the pointer
  // without copying, so the strings must outlive the stepping below, and length -1 reads up to the
  // terminating zero.
  for (std::size_t i = 0; i < values.size(); ++i) sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i], -1, SQLITE_STATIC);
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      // The text is fetched before its length because this call may convert the value, an integer
      // for example, and the byte count then refers to the converted text.
      benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
    }
  }
  return bytes;
}

void BM_HomeLoadBare(benchmark::State& state) {
  auto& f = fixture();
  // The lock is held until the function returns, so it covers every use of the raw handle,
  // including the finalizing at the end.
  auto connection = f.shared->lock();
  if (!connection) std::abort();
  sqlite3* raw = (**connection).raw();
  AppEntriesSummaryRequest request;
  request.scope = "all";
  request.start_day = kToday;
  request.end_day = kToday;
  // The order here fixes the indexes used in the timed loop. The app row query first narrows on
  // the plain start_time column, then tests the exact local day: for 2026-12-25 it scans from
  // 2026-12-23 up to but not including 2026-12-28, which leaves room for any time zone offset.
  const std::vector<std::string> sql = {
      fmt::format("SELECT {} FROM time_entries WHERE user_id = ?1 AND COALESCE(date_local, date(start_time, 'localtime')) "
                  ">= ?2 AND COALESCE(date_local, date(start_time, 'localtime')) <= ?3 ORDER BY start_time DESC",
                  time_entry_select_list()),
      fmt::format("SELECT {} FROM app_entries ae WHERE ae.user_id = ?1 AND ae.start_time >= date(?2, '-2 day') "
                    "AND ae.start_time < date(?3, '+3 day') AND date(ae.start_time, 'localtime') BETWEEN ?2 "
                  "AND ?3 ORDER BY ae.start_time ASC",
                  record_fields::select_list<AppEntryRangeRow>("ae.")),
      app_entry_repository::summary_sql(app_entries::summary_filter(request)),
      fmt::format("SELECT {} FROM workbook_notes WHERE user_id = ?1 AND date_local BETWEEN ?2 AND ?3 "
                  "ORDER BY note_time ASC, created_at ASC, id ASC",
                  record_fields::select_list<WorkbookNoteRow>()),
  };
  std::vector<sqlite3_stmt*> statements;
  for (const auto& text : sql) {
    sqlite3_stmt* statement = nullptr;
    // Preparing once, outside the loop, keeps parsing and planning out of the bare figure.
    if (sqlite3_prepare_v2(raw, text.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(raw));
      std::abort();
    }
    statements.push_back(statement);
  }
  const char* owner = kOwner.data();
  for (auto _ : state) {
    std::size_t bytes = step_all(statements[0], {owner, kWeekStart, kToday});
    bytes += step_all(statements[1], {owner, kToday, kToday});
    bytes += step_all(statements[2], {owner, kToday, kToday});
    bytes += step_all(statements[3], {owner, kToday, kToday});
    benchmark::DoNotOptimize(bytes);
  }
  for (auto* statement : statements) sqlite3_finalize(statement);
}

BENCHMARK(BM_HomeLoadThroughRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeLoadBare)->Unit(benchmark::kMillisecond);

}  // namespace

// TZ is set before any query runs because the 'localtime' conversions depend on it; the final 0
// keeps a value the caller has already set.
int main(int argc, char** argv) {
  ::setenv("TZ", "UTC", 0);
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    const double ours = runs.time_of("BM_HomeLoadThroughRegistry");
    const double bare = runs.time_of("BM_HomeLoadBare");
    // Both times are needed for a ratio, so nothing is printed or recorded if either is not
    // positive.
    if (ours <= 0 || bare <= 0) return;
    std::printf("dashboard home load: %.2f ms through the registry (goal < 100 ms), %.2f ms bare, ratio %.2f (goal <= 2); "
                "%.0f KiB of replies\n",
                ours, bare, ours / bare, static_cast<double>(reply_bytes) / 1024.0);
    bench::figure("dashboard home load through the registry (ms)", ours, 100, "<");
    bench::figure("dashboard home load / bare prepared queries", ours / bare, 2);
  });
  bench::run_benchmarks(argc, argv, reporter);
  std::error_code ignored;
  fs::remove_all(bench::scratch_folder(), ignored);
  return 0;
}
