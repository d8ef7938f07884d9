// The planner on a year of planning: 5,000 tasks (a third done over the year, two thirds with a
// day, half of those with a slot) and 2,000 one-hour blocks with three checklist tasks each. Times
// the task list, the block range read of one week and of the whole year (one checklist query per
// block) and a schedule change (a slot and done, then back to an unscheduled todo), each against
// the same SQL run bare by the sqlite3 shell (.timer on) on a copy of the store made in the same
// run; the schedule's bare side commits its write in the same Immediate transaction with its
// read-back. Goals: <= 1.5x for the task list and the schedule, <= 2x for the range reads, and
// under 100 ms for each read of the whole year.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "database/backup.hpp"
#include "database/sqlite.hpp"
#include "services/planner.hpp"

using namespace zendaro;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kTasks = 5000;
constexpr int kBlocks = 2000;
constexpr int kChecklist = 3;
constexpr std::string_view kOwner = "bench-owner";
// Task 42 is seeded as done with a day and a slot, since 42 divides by both 3 and 2. The schedule
// calls and the bare UPDATE address it by this id, so it must stay below kTasks and keep the
// five-digit form used in seeding.
constexpr std::string_view kScheduled = "task-00042";
const time::Timestamp kNow = *time::parse_rfc3339("2025-12-31T12:00:00Z");

using bench::must;

// Our side works on the open connection while the shell opens copy_path, so the writes of one side
// don't reach the other.
struct Fixture {
  fs::path folder;
  fs::path db_path;
  fs::path copy_path;
  db::SqliteConnection connection;
};

// Counts from zero: 0 gives 2025-01-01 and 364 gives 2025-12-31. Callers append a time of day to
// the ten characters of the date.
std::string day_of_year(int day) {
  const auto date = std::chrono::sys_days{std::chrono::year{2025} / std::chrono::January / 1} + std::chrono::days{day};
  return time::format_millis_z(time::Timestamp{date}).substr(0, 10);
}

// Seeds on the first call and returns the same object afterwards. The copy comes last, after
// ANALYZE, so the shell gets the same rows and the same planner statistics; a row added later
// would be seen by our side alone. A failed prepare or insert aborts, as timings on a partly
// filled store would mean nothing.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    made.folder = bench::scratch_folder();
    made.db_path = made.folder / "planner.db";
    made.copy_path = made.folder / "planner-copy.db";
    made.connection = bench::seeding_store(made.db_path, kOwner);
    auto& c = made.connection;
    for (int p = 0; p < 20; ++p)
      must(c.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p{0:02}', "
                              "'{1}', 'Project {0}', 'c', 'u')",
                              p, kOwner)),
           "project");
    auto task = c.prepare(
        "INSERT INTO tasks (id, user_id, project_id, title, done_at, estimate_minutes, created_at, updated_at, "
        "planned_date, start_time, end_time, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9, ?10, ?11)");
    if (!task) std::abort();
    for (int i = 0; i < kTasks; ++i) {
      // 7 and 365 share no factor, so 365 tasks in a row land on 365 different days: 0, 7, 14, up
      // to 364 at i = 52, then 6 at i = 53.
      const int day = (i * 7) % 365;
      // The added seconds give tasks of one day different created_at values; at most 4,999 of them
      // (1 h 23 min) keep the time within that day.
      const auto created = time::parse_rfc3339(day_of_year(day) + "T08:00:00Z").value() + std::chrono::seconds(i);
      // The remainder by 3 sets the kind: 0 is done and dated, 1 is open without a day, 2 is open
      // and dated. Dated tasks with an even i also get a slot, so i = 2 is open with a slot and i
      // = 3 is done without one.
      const bool done = i % 3 == 0;
      const bool dated = i % 3 != 1;
      const bool slotted = dated && i % 2 == 0;
      const std::string start = day_of_year(day) + fmt::format("T{:02}:00:00.000Z", 8 + i % 9);
      const std::string end = day_of_year(day) + fmt::format("T{:02}:30:00.000Z", 8 + i % 9);
      auto& s = *task;
      s.reset();
      s.bind(1, fmt::format("task-{:05}", i));
      s.bind(2, kOwner);
      s.bind(3, fmt::format("p{:02}", i % 20));
      s.bind(4, fmt::format("Task {} of the year", i));
      // Absent values are bound to null rather than skipped, here and below, so nothing of the
      // previous row can carry over into this one.
      if (done) s.bind(5, time::format_millis_z(created + 36h));
      else s.bind(5, nullptr);
      s.bind(6, 15 + i % 120);
      s.bind(7, time::format_millis_z(created));
      if (dated) s.bind(8, day_of_year(day));
      else s.bind(8, nullptr);
      if (slotted) {
        s.bind(9, start);
        s.bind(10, end);
      } else {
        s.bind(9, nullptr);
        s.bind(10, nullptr);
      }
      s.bind(11, done ? "done" : "todo");
      if (!s.run()) std::abort();
    }
    auto block = c.prepare(
        "INSERT INTO plan_blocks (id, user_id, project_id, title, start_time, end_time, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
    auto link = c.prepare("INSERT INTO plan_block_tasks (block_id, task_id, position) VALUES (?1, ?2, ?3)");
    if (!block || !link) std::abort();
    for (int b = 0; b < kBlocks; ++b) {
      // Integer division spreads the blocks in order over days 0 to 364, five or six to a day.
      // With at most six in a row on one day, b % 6 gives each its own hour between 08:00 and
      // 14:00, so blocks don't overlap.
      const int day = b * 365 / kBlocks;
      const std::string id = fmt::format("block-{:04}", b);
      auto& s = *block;
      s.reset();
      s.bind(1, id);
      s.bind(2, kOwner);
      s.bind(3, fmt::format("p{:02}", b % 20));
      s.bind(4, fmt::format("Block {}", b));
      s.bind(5, day_of_year(day) + fmt::format("T{:02}:00:00.000Z", 8 + b % 6));
      s.bind(6, day_of_year(day) + fmt::format("T{:02}:00:00.000Z", 9 + b % 6));
      s.bind(7, day_of_year(day) + "T07:00:00.000Z");
      if (!s.run()) std::abort();
      for (int k = 0; k < kChecklist; ++k) {
        auto& l = *link;
        l.reset();
        l.bind(1, id);
        // The offsets 0, 1667 and 3334 differ modulo 5,000, so a block doesn't list a task twice.
        // Block 1999 gets tasks 997, 2664 and 4331.
        l.bind(2, fmt::format("task-{:05}", (b * kChecklist + k * 1667) % kTasks));
        l.bind(3, k);
        if (!l.run()) std::abort();
      }
    }
    bench::finish_seeding(c);
    must(c.exec("ANALYZE"), "analyze");
    must(db::copy_live_database(c, made.copy_path), "copy");
    return made;
  }();
  return f;
}

// ---- our side: the use cases on the store's connection ---------------------------------------

std::map<std::string, double> g_ours;  // median milliseconds per operation

template <class F>
void timed(benchmark::State& state, F&& op) {
  // An empty text from op means success. After SkipWithError the loop has to be left at once,
  // hence the return.
  for (auto _ : state) {
    if (auto error = op(); !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}

// Each operation once; the empty text when it succeeded.
std::string read_tasks_once() {
  auto rows = planner::read_tasks(fixture().connection, std::string(kOwner), kNow);
  if (!rows) return rows.error().display();
  benchmark::DoNotOptimize(rows->size());
  return std::string();
}

std::string read_range_once(const char* first, const char* last) {
  auto rows = planner::read_blocks_range(fixture().connection, std::string(kOwner), first, last);
  if (!rows) return rows.error().display();
  benchmark::DoNotOptimize(rows->size());
  return std::string();
}
std::string read_week_once() { return read_range_once("2025-06-02", "2025-06-08"); }
std::string read_year_once() { return read_range_once("2025-01-01", "2025-12-31"); }

// Plans the task and takes it back in turn, so every call writes.
std::string schedule_once() {
  // Kept across calls, so the repetitions and the later in_turn rounds go on alternating from
  // where the last call stopped. It flips before the result is known, so a failed call moves it on
  // too.
  static bool done = true;
  TaskScheduleRequest request{.id = std::string(kScheduled), .status = done ? "done" : "todo"};
  if (done) {
    request.planned_date = "2025-12-30";
    request.start_time = "2025-12-30T09:00:00Z";
    request.end_time = "2025-12-30T10:00:00Z";
  }
  done = !done;
  auto row = planner::schedule_task(fixture().connection, std::string(kOwner), request, kNow);
  return row ? std::string() : row.error().display();
}

void BM_Tasks(benchmark::State& state) { timed(state, read_tasks_once); }
void BM_RangeWeek(benchmark::State& state) { timed(state, read_week_once); }
void BM_RangeYear(benchmark::State& state) { timed(state, read_year_once); }
void BM_Schedule(benchmark::State& state) { timed(state, schedule_once); }

// Saves each benchmark's median in g_ours for the closing table, then passes the runs on to the
// normal console output. The library reports names such as BM_Tasks/repeats:9/real_time_median;
// cutting at the first slash leaves BM_Tasks, the key used by the rows in main.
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

// ---- the bare side: the repositories' statements with the values inlined ---------------------

const char* const kTaskColumns =
    "t.id, t.user_id, t.project_id, t.title, t.done_at, t.estimate_minutes, t.archived_at, t.created_at, "
    "t.updated_at, t.planned_date, t.start_time, t.end_time, t.status, t.position";

// The cut-off lies 1,209,600 seconds, or 14 days, before kNow: 2025-12-17T12:00:00.000Z. In the
// seeded store all 3,333 open tasks pass, and of the done ones those created from 16 December on.
// An IS NULL term sorts as 0 or 1, so tasks with a day come before those without.
std::string tasks_sql() {
  return fmt::format(
      "SELECT {} FROM tasks t WHERE t.user_id = '{}' AND t.archived_at IS NULL AND (t.done_at IS NULL OR t.done_at >= "
      "'{}') ORDER BY t.planned_date IS NULL, t.planned_date, t.start_time IS NULL, t.start_time, t.position, "
      "t.created_at, t.id;",
      kTaskColumns, kOwner, time::format_millis_z(kNow - std::chrono::seconds(1209600)));
}

// Selects blocks that overlap the range: one ending exactly at `from` or starting exactly at `to`
// is left out. Comparing times as text works because the seeded values and the bounds share one
// fixed-width UTC form.
std::string blocks_sql(const std::string& from, const std::string& to) {
  return fmt::format(
      "SELECT id, user_id, project_id, title, start_time, end_time, source, feed_id, external_id, created_at, "
      "updated_at FROM plan_blocks WHERE user_id = '{}' AND start_time < '{}' AND end_time > '{}' ORDER BY "
      "start_time, created_at, id;",
      kOwner, to, from);
}

std::string checklist_sql(std::string_view block) {
  return fmt::format(
      "SELECT {} FROM plan_block_tasks l JOIN tasks t ON t.id = l.task_id WHERE l.block_id = '{}' AND t.archived_at "
      "IS NULL ORDER BY l.position, t.created_at, t.id;",
      kTaskColumns, block);
}

// The range read as the use case runs it: the blocks, then each block's checklist.
std::string range_sql(const char* first, const char* last) {
  auto& f = fixture();
  const auto from = time::format_millis_z(*time::local_day_start(first));
  // The bound is the midnight after the last day, so that day counts in full: the benchmark's week
  // runs from 2025-06-02T00:00 to 2025-06-09T00:00.
  const auto to = time::format_millis_z(*time::local_day_start(last) + 24h);
  std::string sql = blocks_sql(from, to);
  // The ids are read while the text is being built, outside the timing, and hold in the copy as
  // well. Each block adds one checklist statement, so the week's 39 blocks make 40 statements and
  // the year's 2,000 make 2,001.
  auto ids = f.connection.prepare(
      fmt::format("SELECT id FROM plan_blocks WHERE user_id = '{}' AND start_time < '{}' AND end_time > '{}' ORDER BY "
                  "start_time, created_at, id",
                  kOwner, to, from));
  if (!ids) std::abort();
  while (ids->step().value_or(false)) sql += " " + checklist_sql(ids->text(0).value_or(""));
  return sql;
}

// The row is read once before the transaction and again after the UPDATE inside it, so COMMIT
// follows the read-back.
std::string schedule_sql(bool done) {
  const std::string find =
      fmt::format("SELECT {} FROM tasks t WHERE t.id = '{}' AND t.user_id = '{}';", kTaskColumns, kScheduled, kOwner);
  const std::string stamp = time::format_millis_z(kNow);
  const std::string update =
      done ? fmt::format("UPDATE tasks SET planned_date = '2025-12-30', start_time = '2025-12-30T09:00:00.000Z', "
                         "end_time = '2025-12-30T10:00:00.000Z', status = 'done', done_at = '{0}', updated_at = '{0}' "
                         "WHERE id = '{1}' AND user_id = '{2}';",
                         stamp, kScheduled, kOwner)
           : fmt::format("UPDATE tasks SET planned_date = NULL, start_time = NULL, end_time = NULL, status = 'todo', "
                         "done_at = NULL, updated_at = '{0}' WHERE id = '{1}' AND user_id = '{2}';",
                         stamp, kScheduled, kOwner);
  return find + " BEGIN IMMEDIATE; " + update + " " + find + " COMMIT;";
}

// Runs each line `per_line` operations long through the shell; the median per operation in ms.
double shell_median_ms(const fs::path& db, const std::vector<std::string>& lines, int per_line) {
  const auto& f = fixture();
  // The name is fixed, so each call overwrites the last script. The inner block closes the stream,
  // which flushes it before the shell reads the file.
  const fs::path script = f.folder / "bare.sql";
  {
    std::ofstream out(script);
    // As the app's connection is opened.
    out << ".output /dev/null\nPRAGMA foreign_keys = ON;\nPRAGMA journal_mode = WAL;\n.timer on\n";
    // The shell gives one timing per input line, however many statements it holds, so a line must
    // not contain a line break.
    for (const auto& line : lines) out << line << "\n";
  }
  const std::string command = fmt::format("sqlite3 -bail '{}' < '{}' 2>&1", db.string(), script.string());
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (::pclose(pipe) != 0) {
    std::fprintf(stderr, "sqlite3 shell failed (package sqlite3):\n%s\n", output.c_str());
    return -1;
  }
  std::vector<double> times;
  // The shell reports seconds for the whole line: 0.030 for 20 operations becomes 0.030 * 1000 /
  // 20 = 1.5 ms each. per_line must therefore match what the caller put in the line.
  static const std::regex kRunTime(R"(Run Time: real ([0-9.]+))");
  for (std::sregex_iterator it(output.begin(), output.end(), kRunTime), end; it != end; ++it)
    times.push_back(std::stod((*it)[1]) * 1000.0 / per_line);
  if (times.size() != lines.size()) {
    std::fprintf(stderr, "sqlite3 shell printed %zu timings for %zu lines\n", times.size(), lines.size());
    return -1;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Ours and the shell's, one line of each per round for nine rounds: a moment when the shared
// machine is slow falls on both sides of a round, so the ratio is taken round by round.
struct InTurn {
  // -1 stands for no result, which main recognises by ratio <= 0.
  double ours = -1;
  double bare = -1;
  double ratio = -1;
};

template <class Op>
InTurn in_turn(const std::string& line, int per_line, Op&& op) {
  std::vector<double> ours, bare, ratios;
  for (int round = 0; round < 9; ++round) {
    const double shell = shell_median_ms(fixture().copy_path, {line}, per_line);
    // Covers the -1 of a failed run and a timing printed as zero, which would otherwise become the
    // divisor below.
    if (shell <= 0) return {};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < per_line; ++i)
      if (auto error = op(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
      }
    const double mine = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / per_line;
    ours.push_back(mine);
    bare.push_back(shell);
    ratios.push_back(mine / shell);
  }
  // The median of the ratios isn't the ratio of the medians: ours 2, 3, 8 against bare 1, 3, 5
  // have medians 3 and 3, but the ratios 2, 1 and 1.6 have the median 1.6.
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return {median(ours), median(bare), median(ratios)};
}

std::string repeated(const std::string& statement, int times) {
  std::string line;
  for (int i = 0; i < times; ++i) line += statement + " ";
  return line;
}

void print_plan(const char* what, const std::string& sql) {
  auto& f = fixture();
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail, after the id, the parent and an unused
  // column.
  auto plan = f.connection.prepare("EXPLAIN QUERY PLAN " + sql);
  if (!plan) return;
  std::printf("%s query plan:\n", what);
  while (plan->step().value_or(false)) std::printf("  %s\n", plan->text(3).value_or("").c_str());
}

}  // namespace

// Repetitions make the library compute aggregates, among them the median that MedianReporter looks
// for; without them g_ours would stay empty.
BENCHMARK(BM_Tasks)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RangeWeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RangeYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Schedule)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  // Day bounds are local midnights: one zone for every run.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  benchmark::Initialize(&argc, argv);
  // Seeding happens here, before the benchmarks run, so the first one's time doesn't include it.
  auto& f = fixture();
  print_plan("task list", tasks_sql());
  print_plan("block range", blocks_sql("2025-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"));
  print_plan("checklist", checklist_sql("block-0001"));
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Several operations per line keep each timing well above the shell's millisecond resolution.
  struct Row {
    const char* what;
    const char* ours;
    // Filled while the array is initialised, row after row, once the library's benchmarks are
    // over. For the schedule, ten pairs of planning and clearing make up the 20 operations of a
    // line.
    InTurn turns;
    double goal;
    bool year;
  } rows[] = {
      {"get_tasks_local", "BM_Tasks", in_turn(repeated(tasks_sql(), 20), 20, read_tasks_once), 1.5, true},
      {"get_plan_blocks_range_local, a week", "BM_RangeWeek",
       in_turn(repeated(range_sql("2025-06-02", "2025-06-08"), 20), 20, read_week_once), 2.0, false},
      {"get_plan_blocks_range_local, the year", "BM_RangeYear",
       in_turn(range_sql("2025-01-01", "2025-12-31"), 1, read_year_once), 2.0, true},
      {"schedule_task_local", "BM_Schedule",
       in_turn(repeated(schedule_sql(true) + " " + schedule_sql(false), 10), 20, schedule_once), 1.5, false},
  };
  std::printf("\n%d tasks, %d blocks of %d checklist tasks; ours (medians above) and, in turn with the sqlite3 shell "
              "on a copy, the median of nine rounds' ratios:\n",
              kTasks, kBlocks, kChecklist);
  for (const auto& row : rows) {
    // A benchmark left out by a command-line filter reads as 0 here, and its 100 ms check is
    // passed over.
    const double ours = g_ours[row.ours];
    if (row.year && ours > 0) {
      std::printf("  %-40s ours %8.3f ms (goal < 100 ms)\n", row.what, ours);
      bench::figure(std::string("planner: ") + row.what + " ms", ours, 100.0, "<");
    }
    if (row.turns.ratio <= 0) {
      std::printf("  %-40s ours %.3f ms, sqlite3 unavailable\n", row.what, ours);
      continue;
    }
    std::printf("  %-40s in turn: ours %8.3f ms  sqlite3 %8.3f ms  %.2fx (goal <= %.1f)\n", row.what, row.turns.ours,
                row.turns.bare, row.turns.ratio, row.goal);
    bench::figure(std::string("planner: ") + row.what + " / sqlite3", row.turns.ratio, row.goal);
  }
  std::error_code ignored;
  // The error_code overload keeps a failed clean-up from throwing after the results are printed.
  fs::remove_all(f.folder, ignored);
  benchmark::Shutdown();
  return 0;
}
