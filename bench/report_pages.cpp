// The Time reports and Focus & productivity pages' loads on a synthetic three-year profile (about
// 8,800 entries and 105,000 app segments), each through the registry to the reply text the bridge
// sends, against the same rows stepped bare through prepared statements on the same connection:
// reports over "This month" (the month's entries with their app rows, and the shown day's app rows
// and notes), focus over "Last 28 days" (the entries with their app rows, and the range's app rows
// for the visits). Goals: ratio <= 2, each load < 100 ms.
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
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using namespace three_year_profile;

constexpr const char* kMonthStart = "2026-12-01";
// Both ends of a range are counted, so December 4 through December 31 makes 28 days.
constexpr const char* kLast28Start = "2026-12-04";
// The records' app rows reach a day either side, for sessions that cross midnight.
constexpr const char* kMonthRowsStart = "2026-11-30";
// One day before kLast28Start. A session that began late on December 3 and ran into the 4th has
// app rows dated the 3rd, which a range starting on the 4th would lose.
constexpr const char* kLast28RowsStart = "2026-12-03";
// An inclusive bound shared by both pages, since the SQL below compares it with BETWEEN.
constexpr const char* kRowsEnd = "2027-01-01";



// One page's date ranges, as local dates in YYYY-MM-DD form. The registry path and the bare path
// both take their ranges from here, so a change to a page reaches both sides and the ratio still
// compares the same rows.
struct Load {
  const char* entries_start;
  const char* rows_start;
  // The extra app rows: the shown day's for reports, the whole range's for focus.
  const char* extra_rows_start;
  // Adds the notes query for the shown day, which makes four queries instead of three.
  bool notes;
};

// The extra range starts and ends on kToday, so it covers a single day.
constexpr Load kReports{kMonthStart, kMonthRowsStart, kToday, true};
// The extra range lies inside the wider one that starts a day earlier, so this page reads most of
// its app rows twice, on both paths.
constexpr Load kFocus{kLast28Start, kLast28RowsStart, kLast28Start, false};

// Kept outside the benchmark functions because the reporter callback in main needs the sizes too.
// Each iteration overwrites them, so they hold the size from the last load, not a sum.
std::size_t reports_bytes = 0;
std::size_t focus_bytes = 0;

// Makes the page's calls one after another and adds up what they return. The ranges and their
// order must match Bare::load, or the two times stop measuring the same work.
std::size_t load_through_registry(AppContext& app, const Load& load) {
  auto range = [](const char* start, const char* end) { return json{{"userId", nullptr}, {"startDate", start}, {"endDate", end}}; };
  std::size_t bytes = call(app, "get_time_entries_range_local", range(load.entries_start, kToday));
  bytes += call(app, "get_app_entries_range_local", range(load.rows_start, kRowsEnd));
  bytes += call(app, "get_app_entries_range_local", range(load.extra_rows_start, kToday));
  if (load.notes) bytes += call(app, "get_workbook_notes_range_local", range(kToday, kToday));
  return bytes;
}

void BM_ReportsLoadThroughRegistry(benchmark::State& state) {
  // Fetched before the loop, so whatever the fixture costs to build stays out of the timing.
  auto& f = fixture();
  for (auto _ : state) {
    reports_bytes = load_through_registry(f.app, kReports);
    benchmark::DoNotOptimize(reports_bytes);
  }
  state.counters["reply_bytes"] = static_cast<double>(reports_bytes);
}

void BM_FocusLoadThroughRegistry(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    focus_bytes = load_through_registry(f.app, kFocus);
    benchmark::DoNotOptimize(focus_bytes);
  }
  state.counters["reply_bytes"] = static_cast<double>(focus_bytes);
}

// Every row stepped and every column read, as the replies carry them.
std::size_t step_all(sqlite3_stmt* statement, const std::vector<const char*>& values) {
  // The same prepared statement runs many times, twice within one load for the app rows. SQLite
  // refuses new bindings on a statement that has been stepped and not reset.
  sqlite3_reset(statement);
  // SQLite numbers parameters from 1, hence i + 1. SQLITE_STATIC makes it keep the pointer instead
  // of copying the text, so the strings must stay alive and unchanged while the rows are stepped.
  for (std::size_t i = 0; i < values.size(); ++i) sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i], -1, SQLITE_STATIC);
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      // The text is asked for before its length: this call converts numbers to text, and
      // sqlite3_column_bytes then gives the length of that text. A NULL column adds 0.
      benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
    }
  }
  return bytes;
}

// Owns the prepared statements. They belong to the connection passed in, so a Bare has to be
// destroyed before that connection is closed.
struct Bare {
  std::vector<sqlite3_stmt*> statements;
  explicit Bare(sqlite3* raw) {
    // load picks statements by position: 0 is entries, 1 app rows, 2 notes. The app query first
    // compares start_time itself against a wide window, then checks the exact local date. For ?2 =
    // 2026-12-03 and ?3 = 2027-01-01 the window runs from 2026-12-01 up to, but not including,
    // 2027-01-04, a margin larger than any time zone offset.
    const std::vector<std::string> sql = {
        fmt::format("SELECT {} FROM time_entries WHERE user_id = ?1 AND COALESCE(date_local, date(start_time, 'localtime')) "
                    ">= ?2 AND COALESCE(date_local, date(start_time, 'localtime')) <= ?3 ORDER BY start_time DESC",
                    time_entry_select_list()),
        fmt::format("SELECT {} FROM app_entries ae WHERE ae.user_id = ?1 AND ae.start_time >= date(?2, '-2 day') "
                    "AND ae.start_time < date(?3, '+3 day') AND date(ae.start_time, 'localtime') BETWEEN ?2 "
                    "AND ?3 ORDER BY ae.start_time ASC",
                    record_fields::select_list<AppEntryRangeRow>("ae.")),
        fmt::format("SELECT {} FROM workbook_notes WHERE user_id = ?1 AND date_local BETWEEN ?2 AND ?3 "
                    "ORDER BY note_time ASC, created_at ASC, id ASC",
                    record_fields::select_list<WorkbookNoteRow>()),
    };
    for (const auto& text : sql) {
      sqlite3_stmt* statement = nullptr;
      // Prepared once, outside the timed loop, so the bare figure holds binding, stepping and
      // reading but no SQL parsing or planning.
      if (sqlite3_prepare_v2(raw, text.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(raw));
        std::abort();
      }
      statements.push_back(statement);
    }
  }
  ~Bare() {
    for (auto* statement : statements) sqlite3_finalize(statement);
  }
  std::size_t load(const Load& load) {
    const char* owner = kOwner.data();
    std::size_t bytes = step_all(statements[0], {owner, load.entries_start, kToday});
    bytes += step_all(statements[1], {owner, load.rows_start, kRowsEnd});
    bytes += step_all(statements[1], {owner, load.extra_rows_start, kToday});
    if (load.notes) bytes += step_all(statements[2], {owner, kToday, kToday});
    return bytes;
  }
};

void bare_run(benchmark::State& state, const Load& load) {
  auto& f = fixture();
  // The lock is held for the whole run and taken before timing starts. Because bare is declared
  // after connection, it is destroyed first, so the statements are finalized while the lock is
  // still held.
  auto connection = f.shared->lock();
  if (!connection) std::abort();
  Bare bare((**connection).raw());
  for (auto _ : state) benchmark::DoNotOptimize(bare.load(load));
}

void BM_ReportsLoadBare(benchmark::State& state) { bare_run(state, kReports); }
void BM_FocusLoadBare(benchmark::State& state) { bare_run(state, kFocus); }

// main looks these benchmarks up by function name and labels their times as milliseconds, so a
// rename or a change of unit has to be made there as well.
BENCHMARK(BM_ReportsLoadThroughRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportsLoadBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusLoadThroughRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusLoadBare)->Unit(benchmark::kMillisecond);

}  // namespace

// The time zone is set before any benchmark runs because the queries turn times into dates with
// 'localtime'. The last argument, 0, leaves a TZ already present in the environment as it is.
int main(int argc, char** argv) {
  ::setenv("TZ", "UTC", 0);
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
    // Built inside the callback so that the byte counts are copied when the callback runs. Built
    // next to the reporter, they would still be 0.
    const struct {
      const char* page;
      const char* ours;
      const char* bare;
      std::size_t bytes;
    } pages[] = {{"time reports (month)", "BM_ReportsLoadThroughRegistry", "BM_ReportsLoadBare", reports_bytes},
                 {"focus & productivity (last 28 days)", "BM_FocusLoadThroughRegistry", "BM_FocusLoadBare", focus_bytes}};
    for (const auto& page : pages) {
      const double ours = runs.time_of(page.ours);
      const double bare = runs.time_of(page.bare);
      // A page needs both times for a ratio. This also keeps a zero out of the division.
      if (ours <= 0 || bare <= 0) continue;
      std::printf("%s load: %.2f ms through the registry (goal < 100 ms), %.2f ms bare, ratio %.2f (goal <= 2); %.0f KiB of replies\n",
                  page.page, ours, bare, ours / bare, static_cast<double>(page.bytes) / 1024.0);
      bench::figure(fmt::format("{} load through the registry (ms)", page.page), ours, 100, "<");
      bench::figure(fmt::format("{} load / bare prepared queries", page.page), ours / bare, 2);
    }
  });
  bench::run_benchmarks(argc, argv, reporter);
  // The error_code overload keeps a failed cleanup from throwing after the figures are out.
  std::error_code ignored;
  fs::remove_all(bench::scratch_folder(), ignored);
  return 0;
}
