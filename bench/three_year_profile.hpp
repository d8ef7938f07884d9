// A synthetic three-year profile (about 8,800 entries over three projects, 105,000 app segments,
// two notes a day, today 2026-12-31) behind an app context with the time entry, app entry and
// workbook note commands registered, for the dashboard pages' load benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "bench_support.hpp"
#include "commands/app_entries_commands.hpp"
#include "commands/time_entry_commands.hpp"
#include "commands/workbook_notes_commands.hpp"
#include "database/shared_connection.hpp"
#include "database/sqlite.hpp"
#include "lib/app_context.hpp"
#include "util/clock.hpp"

namespace zendaro::three_year_profile {

using nlohmann::json;
namespace fs = std::filesystem;

// Fills an on-disk SQLite store with generated tracking rows and wraps it in an app context so
// benchmarks can call commands against it. The first use of the shared fixture seeds the store,
// publishes it as the active profile, caches the owner's identity and registers the commands;
// later uses get the same object. Requests then go through the registry and come back as a reply
// size. Setup problems abort the process, so no timing is taken on a half-built store.
inline constexpr std::string_view kOwner = "bench-owner";
inline constexpr int kDays = 3 * 365;
inline constexpr int kEntriesPerDay = 8;
inline constexpr int kSegmentsPerEntry = 12;
inline constexpr int kNotesPerDay = 2;
inline constexpr const char* kApps[] = {"Code", "Figma", "Slack", "Firefox", "Terminal", "Mail", "Notion", "Zoom"};
inline constexpr const char* kToday = "2026-12-31";

// Writes day by day with three prepared statements that are reused for each row. Each entry goes
// in before the segments and notes that carry its id.
inline db::SqliteConnection seeded_store(const fs::path& file) {
  auto c = bench::seeding_store(file, kOwner);
  // The ids p1 to p3 must stay in step with the entry loop, which formats its project ids as "p"
  // plus 1 to 3.
  bench::must(c.exec(fmt::format("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES "
                                 "('p1', '{0}', 'One', 'c', 'u'), ('p2', '{0}', 'Two', 'c', 'u'), ('p3', '{0}', 'Three', "
                                 "'c', 'u'); INSERT INTO app_category_map (id, user_id, app_name, category, created_at, "
                                 "updated_at) VALUES ('k1', '{0}', 'Figma', 'Design', 'c', 'u')",
                                 kOwner)),
              "projects");
  // The fixed durations must match the bound times: 2400 s is the 40 minutes between ?5 and ?6,
  // and 2100 productive plus 300 idle add up to it.
  auto entry = c.prepare(
      "INSERT INTO time_entries (id, user_id, project_id, entry_type, date_local, start_time, end_time, duration, "
      "is_active, productive_time, idle_time, break_time, status, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'work', ?4, ?5, ?6, 2400, 0, 2100, 300, 0, 'FINALIZED', ?5, ?6)");
  // Twelve segments add up to their entry: 12 × 200 = 2400 s, 12 × 175 = 2100 productive, 12 × 25
  // = 300 idle. Changing kSegmentsPerEntry alone breaks these sums.
  auto segment = c.prepare(
      "INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, window_title, icon_key, start_time, "
      "end_time, duration, productive_time, idle_time, break_time, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 200, 175, 25, 0, ?8, ?8)");
  auto note = c.prepare(
      "INSERT INTO workbook_notes (id, user_id, note_time, date_local, body, source, time_entry_id, project_id, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Drafted the brief and sent it round', 'check_in', ?5, ?6, ?3, ?3)");
  if (!entry || !segment || !note) std::abort();
  const auto first = time::parse_rfc3339("2024-01-02T08:00:00Z").value();
  // Runs on across entries and days, which keeps the segment ids unique: a0 up to a105119.
  int n = 0;
  for (int day = 0; day < kDays; ++day) {
    for (int e = 0; e < kEntriesPerDay; ++e) {
      // Starts lie 45 minutes apart and last 40, so entries of a day never overlap: 08:00 to
      // 08:40, then 08:45, with the eighth at 13:15 UTC. Day index 1094, the last, is 2026-12-31,
      // the same day as kToday.
      const auto start = first + std::chrono::hours(24 * day) + std::chrono::minutes(45 * e);
      const std::string id = fmt::format("e{}-{}", day, e);
      const std::string project = fmt::format("p{}", 1 + (day + e) % 3);
      auto& s = *entry;
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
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
        // Segments follow each other without gaps: k = 11 starts at 2200 s and ends at 2400 s,
        // where the entry ends.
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
      // The day's first two entries get a note 30 minutes in, at 08:30 and 09:15 UTC, inside the
      // entry it names.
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
  // Gathers the planner's statistics, so it has to come after the rows.
  bench::must(c.exec("ANALYZE"), "analyze");
  return c;
}

// Member order matters: app is built from main and clock, so both are declared before it. The
// clock stands at 18:00 UTC on the last seeded day, after that day's last entry has ended.
struct Fixture {
  std::shared_ptr<db::SharedConnection> shared;
  ManualExecutor main;
  ManualClock clock{time::parse_rfc3339("2026-12-31T18:00:00Z").value()};
  AppContext app{main, clock, 1, 1};
  Fixture() : shared(std::make_shared<db::SharedConnection>(seeded_store(bench::scratch_folder() / "home.db"))) {
    if (!app.profiles().publish_active(shared)) std::abort();
    // Must name kOwner, the user id on the seeded rows.
    app.profiles().cache_identity({std::string(kOwner), "device", std::nullopt});
    if (!register_time_entry_commands(app.registry()) || !register_app_entries_commands(app.registry()) ||
        !register_workbook_notes_commands(app.registry()))
      std::abort();
  }
};

// A function-local static in an inline function: one seeding per process, even when several source
// files include this header.
inline Fixture& fixture() {
  static Fixture f;
  return f;
}

// One command as the page calls it, up to the text the bridge sends; a failure stops the run.
inline std::size_t call(AppContext& app, const char* name, const json& args) {
  // The callback holds a reference to this local promise; get() keeps the frame alive until an
  // answer is set. A command that never answers would block here forever.
  std::promise<Outcome> answered;
  auto future = answered.get_future();
  app.registry().dispatch(name, args, CommandContext{"dashboard", &app},
                          [&answered](Outcome outcome) { answered.set_value(std::move(outcome)); });
  Outcome outcome = future.get();
  if (!outcome) {
    std::fprintf(stderr, "%s failed: %s\n", name, outcome.error().c_str());
    std::abort();
  }
  // Serialising is part of the call, so a caller's timing includes it.
  return outcome->dump().size();
}

}  // namespace zendaro::three_year_profile
