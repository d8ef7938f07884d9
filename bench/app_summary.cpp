// The per-app summary on three years of synthetic segments (about 110,000 rows over 4,400 time
// entries): one day and 90 days, scope "all" with both dates, through the use case and its
// reply, against the same GROUP BY statement stepped bare through the C API on the same
// connection. Goal: ratio <= 1.3 for both.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_support.hpp"
#include "database/sqlite.hpp"
#include "services/app_entries_service.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwner = "bench-owner";
constexpr int kDays = 3 * 365;
// 1,095 days of 4 entries of 25 segments make 4,380 entries and 109,500 segments.
constexpr int kEntriesPerDay = 4;
constexpr int kSegmentsPerEntry = 25;
constexpr const char* kApps[] = {"Code", "Figma", "Slack", "Firefox", "Terminal", "Mail", "Notion", "Zoom"};
// The last seeded day: day 0 is 2024-01-01, and day 1,094 lands on 2026-12-30, 2024 being a leap
// year. Changing kDays or the first date means moving this and the next constant too, or the
// ranges miss the rows.
constexpr const char* kLastDay = "2026-12-30";
// Counting both ends, 30 days of October, 30 of November and 30 of December.
constexpr const char* kNinetyDaysBefore = "2026-10-02";

struct Fixture {
  fs::path folder;
  db::SqliteConnection connection;
};

// Seeds on the first call and hands every benchmark the same store, so both sides of a ratio read
// identical rows over one connection. The seeding falls before the caller's timed loop.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    made.folder = bench::scratch_folder();
    made.connection = bench::seeding_store(made.folder / "summary.db", kOwner);
    auto& c = made.connection;
    // Only Figma and Code get a category, so the summary meets mapped and unmapped apps alike.
    bench::must(c.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES "
                                   "('p1', '{0}', 'One', 'c', 'u'), ('p2', '{0}', 'Two', 'c', 'u'), ('p3', '{0}', "
                                   "'Three', 'c', 'u'); "
                                   "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, "
                                   "updated_at) VALUES ('k1', '{0}', 'Figma', 'Design', 'c', 'u'), ('k2', '{0}', "
                                   "'Code', 'Development', 'c', 'u')",
                                   kOwner)),
                "projects");
    // ?4 fills start, end and both stamps; the hour an entry stands for is only in its duration.
    auto entry = c.prepare(
        "INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, status, duration, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4, 0, 'FINALIZED', 3600, ?4, ?4)");
    auto segment = c.prepare(
        "INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, window_title, icon_key, "
        "start_time, end_time, duration, productive_time, idle_time, break_time, avg_intensity, peak_intensity, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10, ?11, 0, ?12, ?13, ?8, ?8)");
    if (!entry || !segment) std::abort();
    const auto first = time::parse_rfc3339("2024-01-01T08:00:00Z").value();
    int n = 0;
    for (int day = 0; day < kDays; ++day) {
      for (int e = 0; e < kEntriesPerDay; ++e) {
        // Entries start at 08:00, 10:00, 12:00 and 14:00 UTC, so none crosses midnight and each
        // day holds exactly four.
        const auto start = first + std::chrono::hours(24 * day + 2 * e);
        const std::string entry_id = fmt::format("e{}-{}", day, e);
        const std::string project = fmt::format("p{}", 1 + (day + e) % 3);
        auto& s = *entry;
        // A statement that has been stepped must be reset before SQLite accepts new bindings.
        s.reset();
        s.bind(1, entry_id);
        s.bind(2, kOwner);
        s.bind(3, project);
        s.bind(4, time::format_millis_z(start));
        if (!s.run()) std::abort();
        // 25 segments of 144 s fill the entry's 3,600 s. n runs on across entries, which keeps the
        // segment ids unique.
        for (int k = 0; k < kSegmentsPerEntry; ++k, ++n) {
          // n and k rise together, so the index moves by 8 a segment and stays on one app within
          // an entry: entry 0 is all Code, entry 1 starts at n = 25, where 175 % 8 = 7 gives Zoom.
          // The last day therefore holds four apps.
          const char* app = kApps[(n * 7 + k) % std::size(kApps)];
          auto& g = *segment;
          g.reset();
          g.bind(1, fmt::format("a{}", n));
          g.bind(2, kOwner);
          g.bind(3, entry_id);
          g.bind(4, project);
          g.bind(5, app);
          g.bind(6, fmt::format("{} window {}", app, n % 5));
          g.bind(7, fmt::format("{:x}", 0xabc + (n % std::size(kApps))));
          g.bind(8, time::format_millis_z(start + std::chrono::seconds(144 * k)));
          g.bind(9, 144);
          // Productive and idle time add up to the 144 s duration for every n: n = 19 gives 139 +
          // 5.
          g.bind(10, 120 + n % 20);
          g.bind(11, 24 - n % 20);
          g.bind(12, static_cast<double>(n % 100));
          g.bind(13, static_cast<double>((n * 3) % 100));
          if (!g.run()) std::abort();
        }
      }
    }
    bench::finish_seeding(c);
    // Runs after the commit, over the full tables, so the query planner has statistics on the
    // seeded rows for both sides.
    bench::must(c.exec("ANALYZE"), "analyze");
    return made;
  }();
  return f;
}

AppEntriesSummaryRequest request_for(const char* start_day) {
  AppEntriesSummaryRequest request;
  request.scope = "all";
  request.start_day = start_day;
  request.end_day = kLastDay;
  return request;
}

// Times the use case together with the building of its JSON reply; the request is made once,
// outside the loop.
void ours(benchmark::State& state, const char* start_day) {
  auto& f = fixture();
  const auto request = request_for(start_day);
  for (auto _ : state) {
    auto groups = app_entries::summary(f.connection, std::string(kOwner), request);
    if (!groups) {
      state.SkipWithError(groups.error().display().c_str());
      return;
    }
    // The reply the command hands the bridge.
    nlohmann::ordered_json reply(*groups);
    benchmark::DoNotOptimize(reply.size());
  }
}

void bare(benchmark::State& state, const char* start_day) {
  auto& f = fixture();
  // The SQL text comes from the same request and filter as the use case, so both sides run the
  // same grouping. The values are bound by hand below and must follow the statement's order:
  // owner, first day, last day.
  const std::string sql = app_entry_repository::summary_sql(app_entries::summary_filter(request_for(start_day)));
  sqlite3_stmt* statement = nullptr;
  // Prepared once, outside the loop, so the floor holds no cost for compiling the statement.
  if (sqlite3_prepare_v2(f.connection.raw(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
  for (auto _ : state) {
    sqlite3_reset(statement);
    // SQLITE_STATIC makes SQLite keep the pointers without copying; all three texts are constants
    // that outlive the statement.
    sqlite3_bind_text(statement, 1, kOwner.data(), static_cast<int>(kOwner.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, start_day, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 3, kLastDay, -1, SQLITE_STATIC);
    // Reading and summing a column keeps the row loop from being an empty walk.
    std::int64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) sum += sqlite3_column_int64(statement, 4);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(statement);
}

void BM_SummaryOneDay(benchmark::State& state) { ours(state, kLastDay); }
void BM_BareOneDay(benchmark::State& state) { bare(state, kLastDay); }
void BM_SummaryNinetyDays(benchmark::State& state) { ours(state, kNinetyDaysBefore); }
void BM_BareNinetyDays(benchmark::State& state) { bare(state, kNinetyDaysBefore); }

BENCHMARK(BM_SummaryOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryNinetyDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNinetyDays)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TZ", "UTC", 0);
  bench::FigureReporter reporter([](const bench::FigureReporter& r) {
    const auto line = [&](const char* label, const char* ours_name, const char* bare_name) {
      const double mine = r.time_of(ours_name);
      const double peer = r.time_of(bare_name);
      // A run left out by a command line filter has time 0; the pair then gets no line and no
      // figure.
      if (mine <= 0 || peer <= 0) return;
      std::printf("app summary %s: %.2f ms vs bare GROUP BY %.2f ms, ratio %.2f (goal <= 1.3)\n", label, mine, peer,
                  mine / peer);
      bench::figure(std::string("app summary ") + label + " / bare GROUP BY", mine / peer, 1.3);
    };
    // The names must match the registered functions exactly, as time_of looks them up whole.
    line("one day", "BM_SummaryOneDay", "BM_BareOneDay");
    line("90 days", "BM_SummaryNinetyDays", "BM_BareNinetyDays");
  });
  bench::run_benchmarks(argc, argv, reporter);
  // With an error code, a failed clean-up does not throw or change the exit status.
  std::error_code ignored;
  fs::remove_all(bench::scratch_folder(), ignored);
  return 0;
}
