// The project store on a large profile: 500 projects (400 active, 50 of them never tracked) and
// 200,000 finished entries. Times the tray list, the totals read, a rate change on the largest
// project (alternating 50 and 60) and a rebuild of all 500 totals, each against the same SQL run
// bare by the sqlite3 shell (.timer on) on a copy of the store made in the same run; both sides
// commit their writes. Goals: <= 1.5x for the tray list and the rebuilds, <= 2x for the totals read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "database/backup.hpp"
#include "database/sqlite.hpp"
#include "services/project_rollups.hpp"
#include "services/project_service.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

constexpr int kProjects = 500;
constexpr int kActive = 400;
constexpr int kNeverTracked = 50;  // the last 50 active ones
constexpr int kEntries = 200'000;
constexpr int kLargestEntries = 20'000;  // all on p000
constexpr std::string_view kOwner = "bench-owner";
constexpr std::string_view kLargest = "p000";

// Three digits keep text order equal to number order, so the std::set of ids runs from p000 to
// p499 in sequence.
std::string project_id(int i) { return fmt::format("p{:03}", i); }

using bench::must;

// all_ids is kept beside the store because the full rebuild needs it on both sides: as the
// argument of recompute_project_rollups and as the source of the shell's statements.
struct Fixture {
  fs::path folder;
  fs::path db_path;
  fs::path copy_path;
  db::SqliteConnection connection;
  std::set<std::string> all_ids;
};

// Builds the store once, on the first call. Projects come before the entries that refer to them,
// the totals are computed after the entries they sum, and the copy is made last, so both sides
// start with identical rows and finished totals.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    // tmpfs keeps the disk's flush latency out of both figures alike.
    const fs::path base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    // The process id in the name keeps runs at the same time out of each other's folders.
    made.folder = base / ("zendaro-projects-bench-" + std::to_string(::getpid()));
    fs::create_directories(made.folder);
    made.db_path = made.folder / "data.db";
    made.copy_path = made.folder / "copy.db";
    made.connection = bench::seeding_store(made.db_path, kOwner);
    auto& c = made.connection;
    must(c.exec(fmt::format("INSERT OR IGNORE INTO canonical_identity (profile_id, device_id, is_active, created_at, "
                            "updated_at) VALUES ('{0}', 'bench-device', 0, 'c', 'u')",
                            kOwner)),
         "identity");
    for (int p = 0; p < kProjects; ++p) {
      // p000 to p399 are active, p400 to p449 archived and p450 to p499 completed.
      const char* status = p < kActive ? "active" : p < kActive + 50 ? "archived" : "completed";
      // Even projects are hourly at 40 and odd ones fixed at 1000, so a full rebuild takes both
      // branches of the revenue CASE. p000 is even, so a change of its rate changes its revenue.
      const bool hourly = p % 2 == 0;
      // The seconds and milliseconds of created_at are both derived from p, so later projects have
      // later times: p = 125 gives 00:00:02.125. That leaves no ties when the statements sort by
      // created_at.
      must(c.exec(fmt::format("INSERT INTO projects (id, user_id, name, billing_method, rate, status, created_at, "
                              "updated_at) VALUES ('{0}', '{1}', 'Project {0}', '{2}', {3}, '{4}', "
                              "'2023-01-01T00:00:{5:02}.{6:03}Z', '2023-01-01T00:00:00.000Z')",
                              project_id(p), kOwner, hourly ? "hourly" : "fixed", hourly ? 40 : 1000, status, p / 60,
                              p % 1000)),
           "project");
      made.all_ids.insert(project_id(p));
    }
    // Tracked: p000 (the largest), p001..p349 and the 100 archived or completed ones.
    std::vector<int> tracked;
    // Leaves out p000, which gets its own share of entries, and p350 to p399, which stay without
    // any. 449 projects remain.
    for (int p = 1; p < kProjects; ++p)
      if (p < kActive - kNeverTracked || p >= kActive) tracked.push_back(p);
    auto insert = c.prepare(
        "INSERT INTO time_entries (id, user_id, project_id, entry_type, start_time, end_time, duration, is_active, "
        "productive_time, idle_time, break_time, created_at, updated_at, status, date_local) VALUES (?1, ?2, ?3, "
        "'work', ?4, ?5, ?6, 0, ?7, ?8, 0, ?4, ?5, 'FINALIZED', ?9)");
    if (!insert) std::abort();
    for (int i = 0; i < kEntries; ++i) {
      // The first 20,000 entries go to p000. The other 180,000 are dealt out in turn over the 449
      // tracked projects, 400 or 401 to each.
      const int p = i < kLargestEntries ? 0 : tracked[static_cast<std::size_t>(i) % tracked.size()];
      // Durations run from 600 to 3,599 seconds, so the productive part, 60 less, stays positive,
      // and productive plus idle time adds up to the duration.
      const int duration = 600 + i % 3000;
      // Stopping at 28 gives a valid date in each month, February included.
      const int day = 1 + i % 28;
      const std::string start = fmt::format("2024-{:02}-{:02}T{:02}:{:02}:{:02}.000Z", 1 + i % 12, day, i % 24,
                                            i % 60, (i / 60) % 60);
      const std::string end = fmt::format("2024-{:02}-{:02}T{:02}:{:02}:{:02}.000Z", 1 + i % 12, day, (i + 1) % 24,
                                          i % 60, (i / 60) % 60);
      auto& s = *insert;
      s.reset();
      s.bind(1, fmt::format("entry-{:06}", i));
      s.bind(2, kOwner);
      s.bind(3, project_id(p));
      s.bind(4, start);
      s.bind(5, end);
      s.bind(6, duration);
      s.bind(7, duration - 60);
      s.bind(8, 60);
      // The local date is taken from the UTC start, whose first ten characters are the date.
      s.bind(9, start.substr(0, 10));
      if (!s.run()) std::abort();
    }
    // Each project gets a totals row, including the 50 without entries. The rows start with keys
    // and stamps alone; the recompute that follows fills in the figures.
    must(c.exec("INSERT INTO project_entries (id, project_id, created_at, updated_at) SELECT 't-' || id, id, 'c', 'u' "
                "FROM projects"),
         "totals");
    must(recompute_project_rollups(c, made.all_ids, time::now()), "rollups");
    bench::finish_seeding(c);
    must(db::copy_live_database(c, made.copy_path), "copy");
    return made;
  }();
  return f;
}

// ---- our side --------------------------------------------------------------------------

std::map<std::string, double> g_ours;  // median milliseconds per operation

template <class F>
void timed(benchmark::State& state, F&& op) {
  // op reports failure through a non-empty text, which ends this benchmark and appears in its
  // output in place of a time.
  for (auto _ : state) {
    if (auto error = op(); !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}

void BM_TrayProjects(benchmark::State& state) {
  auto& f = fixture();
  // The limit of 6 must stay equal to the LIMIT in tray_sql, or the two sides do different work.
  // The success path returns std::string() because the lambda declares no return type and its
  // returns must all have the same one.
  timed(state, [&] {
    auto rows = project_store::get_tray_projects(f.connection, std::string(kOwner), 6);
    if (!rows) return rows.error().display();
    benchmark::DoNotOptimize(rows->size());
    return std::string();
  });
}

void BM_ProjectEntries(benchmark::State& state) {
  auto& f = fixture();
  timed(state, [&] {
    auto rows = project_store::get_project_entries(f.connection, std::string(kOwner));
    if (!rows) return rows.error().display();
    benchmark::DoNotOptimize(rows->size());
    return std::string();
  });
}

void BM_RateChangeOnLargest(benchmark::State& state) {
  auto& f = fixture();
  // Alternating means that consecutive calls within a run store different rates, so the revenue
  // has to change with each: first from the seeded 40 to 50, then to 60, then back to 50.
  bool fifty = true;
  timed(state, [&] {
    ProjectPatch patch;
    patch.rate = fifty ? 50.0 : 60.0;
    fifty = !fifty;
    auto updated =
        project_store::update_project(f.connection, std::string(kOwner), std::string(kLargest), patch, time::now());
    return updated ? std::string() : updated.error().display();
  });
}

void BM_RecomputeAll(benchmark::State& state) {
  auto& f = fixture();
  timed(state, [&] {
    // One Immediate transaction spans all 500 projects, and its commit lies inside the timed
    // operation, as BEGIN IMMEDIATE and COMMIT do in recompute_all_sql. Without it the two sides
    // could differ in the number of commits.
    auto transaction = db::Transaction::begin(f.connection, db::TransactionMode::Immediate);
    if (!transaction) return transaction.error().display();
    if (auto done = recompute_project_rollups(f.connection, f.all_ids, time::now()); !done) return done.error().display();
    if (auto done = transaction->commit(); !done) return done.error().display();
    return std::string();
  });
}

// Picks the median out of the aggregates and stores it under the function's name, the part before
// the first slash, because the library appends the options to it. The figure is in milliseconds as
// long as the registrations below keep that unit.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string name = run.benchmark_name();
      g_ours[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();  // reported in ms
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// ---- the bare side: the same statements in the sqlite3 shell ------------------------------

// Mirrors project_repository's tray statement with the values inlined.
std::string tray_sql() {
  // The LEFT JOIN keeps active projects without entries; their MAX is NULL, so the IS NULL term
  // sorts them last. The unary plus on te.user_id stops SQLite from using an index for that term,
  // which leaves the project_id match to drive the lookup.
  return fmt::format(
      "SELECT p.id, p.name FROM projects p LEFT JOIN time_entries te ON te.project_id = p.id AND +te.user_id = "
      "p.user_id WHERE p.user_id = '{}' AND p.status = 'active' GROUP BY p.id ORDER BY MAX(te.start_time) IS NULL, "
      "MAX(te.start_time) DESC, p.created_at DESC LIMIT 6;",
      kOwner);
}

// Totals rows carry no owner in this query, so the join to projects does the filtering as well as
// supplying the sort key.
std::string totals_sql() {
  return fmt::format(
      "SELECT pe.id, pe.project_id, pe.duration, pe.productive_time, pe.idle_time, pe.break_time, pe.revenue, "
      "pe.effective_hourly, pe.created_at, pe.updated_at FROM project_entries pe JOIN projects p ON p.id = "
      "pe.project_id WHERE p.user_id = '{}' ORDER BY p.created_at DESC;",
      kOwner);
}

// The rebuild's statements for one project, as project_totals_repository runs them.
std::string rebuild_sql(std::string_view id) {
  // The order matters: the sums are stored first, because revenue and effective_hourly are
  // computed from the stored duration. At 7,200 seconds an hourly rate of 50 gives revenue 100 and
  // a fixed price of 1000 gives 500 an hour; a fixed project with no time gets NULL. Dividing by
  // 3600.0 keeps fractions, so 5,400 seconds count as 1.5 hours. The last UPDATE copies each
  // entry's figures into its rollup columns, which for p000 means 20,000 rows.
  return fmt::format(
      "INSERT OR IGNORE INTO project_entries (id, project_id, duration, productive_time, idle_time, break_time, "
      "revenue, effective_hourly, created_at, updated_at) SELECT lower(hex(randomblob(16))), id, 0, 0, 0, 0, NULL, "
      "NULL, strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now'), strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now') FROM projects "
      "WHERE id = '{0}'; "
      "UPDATE project_entries SET duration = (SELECT COALESCE(SUM(duration), 0) FROM time_entries WHERE project_id = "
      "'{0}'), productive_time = (SELECT COALESCE(SUM(productive_time), 0) FROM time_entries WHERE project_id = "
      "'{0}'), idle_time = (SELECT COALESCE(SUM(idle_time), 0) FROM time_entries WHERE project_id = '{0}'), "
      "break_time = (SELECT COALESCE(SUM(break_time), 0) FROM time_entries WHERE project_id = '{0}'), updated_at = "
      "strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now') WHERE project_id = '{0}'; "
      "SELECT projects.billing_method, projects.rate, project_entries.duration FROM projects JOIN project_entries ON "
      "project_entries.project_id = projects.id WHERE projects.id = '{0}'; "
      "UPDATE project_entries SET revenue = (SELECT CASE p.billing_method WHEN 'hourly' THEN duration / 3600.0 * "
      "p.rate WHEN 'fixed' THEN p.rate END FROM projects p WHERE p.id = '{0}'), effective_hourly = (SELECT CASE "
      "p.billing_method WHEN 'hourly' THEN p.rate WHEN 'fixed' THEN CASE WHEN duration > 0 THEN p.rate / (duration / "
      "3600.0) END END FROM projects p WHERE p.id = '{0}') WHERE project_id = '{0}'; "
      "UPDATE time_entries SET rollup_duration = COALESCE(duration, 0), rollup_productive_time = "
      "COALESCE(productive_time, 0), rollup_idle_time = COALESCE(idle_time, 0), rollup_break_time = "
      "COALESCE(break_time, 0) WHERE project_id = '{0}'; ",
      id);
}

// The read, the project update and the rebuild share one transaction. The values written besides
// the rate and updated_at match p000's seeded name, status and billing method. rebuild_sql ends in
// a semicolon and a space, so COMMIT can follow it directly.
std::string rate_change_sql(int rate) {
  return fmt::format(
      "BEGIN IMMEDIATE; "
      "SELECT id, user_id, name, color, description, icon, billing_method, rate, status, archived_at, created_at, "
      "updated_at, synced, sync_version, client_id FROM projects WHERE id = '{0}' AND user_id = '{1}'; "
      "UPDATE projects SET name = 'Project {0}', color = '#C77D4C', description = NULL, icon = NULL, status = "
      "'active', archived_at = NULL, billing_method = 'hourly', rate = {2}, updated_at = "
      "strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now') WHERE id = '{0}' AND user_id = '{1}'; "
      "{3}COMMIT;",
      kLargest, kOwner, rate, rebuild_sql(kLargest));
}

std::string recompute_all_sql(const std::set<std::string>& ids) {
  // The text stays on one line, so the shell times the whole rebuild as one figure.
  std::string sql = "BEGIN IMMEDIATE; ";
  for (const auto& id : ids) sql += rebuild_sql(id);
  return sql + "COMMIT;";
}

// Runs each line `per_line` operations long through the shell; the median per operation in ms.
double shell_median_ms(const fs::path& db, const std::vector<std::string>& lines, int per_line) {
  const auto& f = fixture();
  const fs::path script = f.folder / "bare.sql";
  {
    std::ofstream out(script);
    // As the app's connection is opened.
    out << ".output /dev/null\nPRAGMA foreign_keys = ON;\nPRAGMA journal_mode = WAL;\n.timer on\n";
    // Each line yields one timing, and the median is taken over the lines, so a caller chooses the
    // sample count by how many lines it passes: nine for the reads and the rate change, five for
    // the rebuild.
    for (const auto& line : lines) out << line << "\n";
  }
  // Errors are sent into the same pipe as the timings, so a failed run can print what the shell
  // said. -bail makes it stop at the first failing statement instead of timing the rest.
  const std::string command = fmt::format("sqlite3 -bail '{}' < '{}' 2>&1", db.string(), script.string());
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // A non-zero status also covers a machine without the sqlite3 program, where the command itself
  // fails.
  if (::pclose(pipe) != 0) {
    std::fprintf(stderr, "sqlite3 shell failed (package sqlite3):\n%s\n", output.c_str());
    return -1;
  }
  std::vector<double> times;
  static const std::regex kRunTime(R"(Run Time: real ([0-9.]+))");
  for (std::sregex_iterator it(output.begin(), output.end(), kRunTime), end; it != end; ++it)
    times.push_back(std::stod((*it)[1]) * 1000.0 / per_line);
  // The pragmas' lines come before the timer: every timed line is one of ours.
  if (times.size() != lines.size()) {
    std::fprintf(stderr, "sqlite3 shell printed %zu timings for %zu lines\n", times.size(), lines.size());
    return -1;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Joins the copies with spaces, not line breaks, since a break would split them into separate
// timings.
std::string repeated(const std::string& statement, int times) {
  std::string line;
  for (int i = 0; i < times; ++i) line += statement + " ";
  return line;
}

void print_tray_plan() {
  auto& f = fixture();
  auto plan = f.connection.prepare("EXPLAIN QUERY PLAN " + tray_sql());
  if (!plan) return;
  std::printf("tray query plan:\n");
  while (plan->step().value_or(false)) std::printf("  %s\n", plan->text(3).value_or("").c_str());
}

}  // namespace

BENCHMARK(BM_TrayProjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProjectEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RateChangeOnLargest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// A fixed count of three iterations replaces the library's own search for one, so five repetitions
// time 15 full rebuilds. Five repetitions still give the aggregates that MedianReporter needs.
BENCHMARK(BM_RecomputeAll)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The first call seeds the store, which keeps that work out of the benchmarks.
  auto& f = fixture();
  print_tray_plan();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Several operations per line keep each timing well above the shell's millisecond resolution.
  std::vector<std::string> tray(9, repeated(tray_sql(), 10));
  std::vector<std::string> totals(9, repeated(totals_sql(), 50));
  // Each line sets 50 and then 60, two operations, which is why its per_line is 2. A line starts
  // from the 60 left by the one before, or from the seeded 40, so each UPDATE changes the rate.
  std::vector<std::string> rates;
  for (int i = 0; i < 9; ++i) rates.push_back(rate_change_sql(50) + " " + rate_change_sql(60));
  std::vector<std::string> rebuilds(5, recompute_all_sql(f.all_ids));
  struct Row {
    const char* what;
    const char* ours;
    // Measured while the array is initialised, after our side has finished. The rows run in order
    // on the same copy: the two reads come first and see it before the rate changes and rebuilds
    // write to it.
    double bare;
    double goal;
  } rows[] = {
      {"get_tray_projects_local {\"limit\":6}", "BM_TrayProjects", shell_median_ms(f.copy_path, tray, 10), 1.5},
      {"get_project_entries_local", "BM_ProjectEntries", shell_median_ms(f.copy_path, totals, 50), 2.0},
      {"rate change on the largest project", "BM_RateChangeOnLargest", shell_median_ms(f.copy_path, rates, 2), 1.5},
      {"recompute_project_rollups of all 500", "BM_RecomputeAll", shell_median_ms(f.copy_path, rebuilds, 1), 1.5},
  };
  std::printf("\n%d projects, %d entries; medians, ours against the sqlite3 shell on a copy:\n", kProjects, kEntries);
  for (const auto& row : rows) {
    const double ours = g_ours[row.ours];
    // Either side may be missing: ours is 0 when a filter left the benchmark out, bare is -1 when
    // the shell run failed. Skipping the row also avoids a division by zero.
    if (ours <= 0 || row.bare <= 0) {
      std::printf("  %-40s ours %.3f ms, sqlite3 unavailable\n", row.what, ours);
      continue;
    }
    std::printf("  %-40s ours %8.3f ms  sqlite3 %8.3f ms  %.2fx (goal <= %.1f)\n", row.what, ours, row.bare,
                ours / row.bare, row.goal);
    bench::figure(std::string("projects: ") + row.what + " / sqlite3", ours / row.bare, row.goal);
  }
  std::error_code ignored;
  fs::remove_all(f.folder, ignored);
  benchmark::Shutdown();
  return 0;
}
