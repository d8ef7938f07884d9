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

constexpr std::string_view kOwner = "bench-owner";
constexpr int kDays = 3 * 365;
constexpr int kEntriesPerDay = 8;
constexpr int kSegmentsPerEntry = 12;
constexpr int kNotesPerDay = 2;
constexpr const char* kApps[] = {"Code", "Figma", "Slack", "Firefox", "Terminal", "Mail", "Notion", "Zoom"};
constexpr const char* kToday = "2026-12-31";
constexpr const char* kMonthStart = "2026-12-01";
constexpr const char* kLast28Start = "2026-12-04";
// The records' app rows reach a day either side, for sessions that cross midnight.
constexpr const char* kMonthRowsStart = "2026-11-30";
constexpr const char* kLast28RowsStart = "2026-12-03";
constexpr const char* kRowsEnd = "2027-01-01";

db::SqliteConnection seeded_store(const fs::path& file) {
  auto c = bench::seeding_store(file, kOwner);
  bench::must(c.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES "
                                 "('p1', '{0}', 'One', 'c', 'u'), ('p2', '{0}', 'Two', 'c', 'u'), ('p3', '{0}', 'Three', "
                                 "'c', 'u'); INSERT INTO app_category_map (id, user_id, app_name, category, created_at, "
                                 "updated_at) VALUES ('k1', '{0}', 'Figma', 'Design', 'c', 'u')",
                                 kOwner)),
              "projects");
  auto entry = c.prepare(
      "INSERT INTO time_entries (id, user_id, project_id, entry_type, date_local, start_time, end_time, duration, "
      "is_active, productive_time, idle_time, break_time, status, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'work', ?4, ?5, ?6, 2400, 0, 2100, 300, 0, 'FINALIZED', ?5, ?6)");
  auto segment = c.prepare(
      "INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, window_title, icon_key, start_time, "
      "end_time, duration, productive_time, idle_time, break_time, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 200, 175, 25, 0, ?8, ?8)");
  auto note = c.prepare(
      "INSERT INTO workbook_notes (id, user_id, note_time, date_local, body, source, time_entry_id, project_id, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Drafted the brief and sent it round', 'check_in', ?5, ?6, ?3, ?3)");
  if (!entry || !segment || !note) std::abort();
  const auto first = time::parse_rfc3339("2024-01-02T08:00:00Z").value();
  int n = 0;
  for (int day = 0; day < kDays; ++day) {
    for (int e = 0; e < kEntriesPerDay; ++e) {
      const auto start = first + std::chrono::hours(24 * day) + std::chrono::minutes(45 * e);
      const std::string id = fmt::format("e{}-{}", day, e);
      const std::string project = fmt::format("p{}", 1 + (day + e) % 3);
      auto& s = *entry;
      s.reset();
      s.bind(1, id);
      s.bind(2, kOwner);
      s.bind(3, project);
      s.bind(4, time::local_day_key(start));
      s.bind(5, time::format_millis_z(start));
      s.bind(6, time::format_millis_z(start + std::chrono::minutes(40)));
      if (!s.run()) std::abort();
      for (int k = 0; k < kSegmentsPerEntry; ++k, ++n) {
        const char* app = kApps[(n * 7 + k) % std::size(kApps)];
        const auto at = start + std::chrono::seconds(200 * k);
        auto& g = *segment;
        g.reset();
        g.bind(1, fmt::format("a{}", n));
        g.bind(2, kOwner);
        g.bind(3, id);
        g.bind(4, project);
        g.bind(5, app);
        g.bind(6, fmt::format("{} window {}", app, n % 5));
        g.bind(7, fmt::format("{:x}", 0xabc + (n % std::size(kApps))));
        g.bind(8, time::format_millis_z(at));
        g.bind(9, time::format_millis_z(at + std::chrono::seconds(200)));
        if (!g.run()) std::abort();
      }
      if (e < kNotesPerDay) {
        auto& w = *note;
        w.reset();
        w.bind(1, fmt::format("n{}-{}", day, e));
        w.bind(2, kOwner);
        w.bind(3, time::format_millis_z(start + std::chrono::minutes(30)));
        w.bind(4, time::local_day_key(start));
        w.bind(5, id);
        w.bind(6, project);
        if (!w.run()) std::abort();
      }
    }
  }
  bench::finish_seeding(c);
  bench::must(c.exec("ANALYZE"), "analyze");
  return c;
}

struct Fixture {
  std::shared_ptr<db::SharedConnection> shared;
  ManualExecutor main;
  ManualClock clock{time::parse_rfc3339("2026-12-31T18:00:00Z").value()};
  AppContext app{main, clock, 1, 1};
  Fixture() : shared(std::make_shared<db::SharedConnection>(seeded_store(bench::scratch_folder() / "home.db"))) {
    if (!app.profiles().publish_active(shared)) std::abort();
    app.profiles().cache_identity({std::string(kOwner), "device", std::nullopt});
    if (!register_time_entry_commands(app.registry()) || !register_app_entries_commands(app.registry()) ||
        !register_workbook_notes_commands(app.registry()))
      std::abort();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// One command as the page calls it, up to the text the bridge sends; a failure stops the run.
std::size_t call(AppContext& app, const char* name, const json& args) {
  std::promise<Outcome> answered;
  auto future = answered.get_future();
  app.registry().dispatch(name, args, CommandContext{"dashboard", &app},
                          [&answered](Outcome outcome) { answered.set_value(std::move(outcome)); });
  Outcome outcome = future.get();
  if (!outcome) {
    std::fprintf(stderr, "%s failed: %s\n", name, outcome.error().c_str());
    std::abort();
  }
  return outcome->dump().size();
}


struct Load {
  const char* entries_start;
  const char* rows_start;
  // The extra app rows: the shown day's for reports, the whole range's for focus.
  const char* extra_rows_start;
  bool notes;
};

constexpr Load kReports{kMonthStart, kMonthRowsStart, kToday, true};
constexpr Load kFocus{kLast28Start, kLast28RowsStart, kLast28Start, false};

std::size_t reports_bytes = 0;
std::size_t focus_bytes = 0;

std::size_t load_through_registry(AppContext& app, const Load& load) {
  auto range = [](const char* start, const char* end) { return json{{"userId", nullptr}, {"startDate", start}, {"endDate", end}}; };
  std::size_t bytes = call(app, "get_time_entries_range_local", range(load.entries_start, kToday));
  bytes += call(app, "get_app_entries_range_local", range(load.rows_start, kRowsEnd));
  bytes += call(app, "get_app_entries_range_local", range(load.extra_rows_start, kToday));
  if (load.notes) bytes += call(app, "get_workbook_notes_range_local", range(kToday, kToday));
  return bytes;
}

void BM_ReportsLoadThroughRegistry(benchmark::State& state) {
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
  sqlite3_reset(statement);
  for (std::size_t i = 0; i < values.size(); ++i) sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i], -1, SQLITE_STATIC);
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
    }
  }
  return bytes;
}

struct Bare {
  std::vector<sqlite3_stmt*> statements;
  explicit Bare(sqlite3* raw) {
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
  auto connection = f.shared->lock();
  if (!connection) std::abort();
  Bare bare((**connection).raw());
  for (auto _ : state) benchmark::DoNotOptimize(bare.load(load));
}

void BM_ReportsLoadBare(benchmark::State& state) { bare_run(state, kReports); }
void BM_FocusLoadBare(benchmark::State& state) { bare_run(state, kFocus); }

BENCHMARK(BM_ReportsLoadThroughRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportsLoadBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusLoadThroughRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusLoadBare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TZ", "UTC", 0);
  bench::FigureReporter reporter([](const bench::FigureReporter& runs) {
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
      if (ours <= 0 || bare <= 0) continue;
      std::printf("%s load: %.2f ms through the registry (goal < 100 ms), %.2f ms bare, ratio %.2f (goal <= 2); %.0f KiB of replies\n",
                  page.page, ours, bare, ours / bare, static_cast<double>(page.bytes) / 1024.0);
      bench::figure(fmt::format("{} load through the registry (ms)", page.page), ours, 100, "<");
      bench::figure(fmt::format("{} load / bare prepared queries", page.page), ours / bare, 2);
    }
  });
  bench::run_benchmarks(argc, argv, reporter);
  std::error_code ignored;
  fs::remove_all(bench::scratch_folder(), ignored);
  return 0;
}
