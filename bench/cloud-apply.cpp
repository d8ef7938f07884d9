// The cloud pull's apply of one whole type against a bare INSERT ... ON CONFLICT of the same rows
// in one transaction with the triggers installed:
// - 10,000 time entries over 50 projects (merge read, tombstone look-up, project look-ups, the
//   upsert with its change-capture trigger, the echo clean-up, one roll-up of the 50 projects,
//   the cursor);
// - 30,000 app segments over 300 sessions (the same, with each segment's session looked up first
//   and its project kept when it is here, no roll-up).
// The two take turns in rounds, the order flipping each round, and the figure is the median of
// the rounds' ratios. The apply's time is also the time it holds the profile connection's lock.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "services/cloud_apply.hpp"
#include "util/time.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// 200 entries for each project, so the one roll-up covers many rows a project.
constexpr int kRows = 10000;
constexpr int kProjects = 50;
// 100 segments for each session, so each session is looked up for many rows.
constexpr int kSegments = 30000;
constexpr int kSessions = 300;
// Odd, so the median is a round that was really measured. Four rounds start with the apply and
// three with the bare upsert.
constexpr int kRounds = 7;
constexpr const char* kOwner = "bench-owner";

// The medians of one comparison.
struct Figures {
  // The median of the rounds' own ratios, which need not equal lock_hold_ms / bare_ms, as those
  // medians may come from different rounds. It stays 0 when the benchmark did not run.
  double ratio = 0;
  double lock_hold_ms = 0;
  double bare_ms = 0;
};
// Kept outside the benchmarks because the reporter's closing callback prints them after the
// benchmark functions have returned.
Figures entries_figures;
Figures segments_figures;

// The owner's projects and, for the segments, `sessions` ended time entries.
db::SqliteConnection store(int sessions) {
  const auto path = bench::scratch_folder() / "cloud-apply.db";
  // Both benchmarks use this path one after the other, so the earlier store goes with its log and
  // shared-memory files. Each starts from a newly migrated file.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  auto db = bench::seeding_store(path, kOwner);
  // The owner's identity row, so the triggers queue events as they do in the app.
  bench::must(db.exec(std::string("INSERT INTO canonical_identity (profile_id, device_id, is_active, created_at, "
                                  "updated_at) VALUES ('") + kOwner + "', 'bench-device', 0, 'c', 'u')"),
              "identity");
  // Ids p0 to p49, the range that both row builders reach with `% kProjects`.
  for (int p = 0; p < kProjects; ++p) {
    bench::must(db.exec("INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) "
                        "VALUES ('p" + std::to_string(p) + "', '" + kOwner + "', 'P', 'hourly', 40, "
                        "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')"),
                "project");
  }
  // The sessions the segments belong to, ended, each booked to a project in turn.
  for (int e = 0; e < sessions; ++e) {
    // Session e belongs to project e % 50, so session-57 is booked to p7. segment_rows uses the
    // same rule, and the two must stay in step for a segment's project to agree with its
    // session's.
    bench::must(db.exec("INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, status, "
                        "created_at, updated_at) VALUES ('session-" + std::to_string(e) + "', '" + kOwner + "', 'p" +
                        std::to_string(e % kProjects) + "', '2026-01-01T08:00:00Z', '2026-01-01T09:00:00Z', 0, "
                        "'FINALIZED', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')"),
                "session");
  }
  // Must be last: it also clears the events that the identity row let the triggers queue for the
  // projects and sessions.
  bench::finish_seeding(db);
  return db;
}

// Builds the batch in the shape of pulled rows, once, before any clock starts. Ids are unique, so
// each row is an insert into the emptied table.
json rows() {
  json out = json::array();
  for (int i = 0; i < kRows; ++i) {
    char start[32];
    // One entry a minute: row 1,500 is 1,500 / 1,440 = 1 day and 60 minutes on, so
    // 2026-01-02T01:00:00Z. The 10,000 rows end on 7 January, well before `% 28` wraps. The text
    // is 20 characters, which the buffer holds with its terminator.
    std::snprintf(start, sizeof start, "2026-01-%02dT%02d:%02d:00Z", 1 + i / 1440 % 28, i / 60 % 24, i % 60);
    // server_xid and updated_at are the same throughout; server_seq alone puts the rows in order.
    out.push_back({{"id", "entry-" + std::to_string(i)}, {"user_id", kOwner},
                   {"project_id", "p" + std::to_string(i % kProjects)}, {"entry_type", "work"},
                   {"start_time", start}, {"end_time", start}, {"productive_time", 600}, {"idle_time", 60},
                   {"break_time", 0}, {"duration", 660}, {"duration_ms", 660000}, {"is_active", false},
                   {"tags", json::array({"bench"})}, {"status", "FINALIZED"}, {"created_at", start},
                   {"updated_at", "2026-01-05T09:30:00.123+00:00"}, {"server_xid", "900"}, {"server_seq", i}});
  }
  return out;
}

json segment_rows() {
  static constexpr const char* kApps[] = {"Editor", "Browser", "Terminal", "Mail", "Chat", "Music"};
  json out = json::array();
  for (int i = 0; i < kSegments; ++i) {
    // Sessions take turns, so neighbouring segments belong to different sessions and a look-up
    // that remembers just the previous session would not help. As 300 is a multiple of 6, a
    // session's segments all name the same app.
    const int session = i % kSessions;
    char start[32];
    // The minute steps once per 300 rows and wraps after 60: segment 307 starts at 08:01:07, and
    // segment 18,007 is back at 08:00:07. Starts may repeat, ids do not, and all fall within the
    // session's hour.
    std::snprintf(start, sizeof start, "2026-01-01T08:%02d:%02dZ", i / kSessions % 60, i % 60);
    out.push_back({{"id", "segment-" + std::to_string(i)}, {"user_id", kOwner},
                   {"time_entry_id", "session-" + std::to_string(session)},
                   {"project_id", "p" + std::to_string(session % kProjects)}, {"app_name", kApps[i % 6]},
                   {"window_title", std::string(kApps[i % 6]) + " window"}, {"icon_key", "1f"},
                   {"start_time", start}, {"end_time", start}, {"productive_time", 30}, {"idle_time", 5},
                   {"break_time", 0}, {"duration", 35}, {"avg_intensity", 0.5}, {"peak_intensity", 0.9},
                   {"created_at", start}, {"updated_at", "2026-01-05T09:30:00.123+00:00"}, {"server_xid", "901"},
                   {"server_seq", i}});
  }
  return out;
}

// Back to a store without the pulled rows; the deletes' tombstones and events go too, so every
// round writes the same rows into the same state.
void reset_entries(db::SqliteConnection& db) {
  // The order matters: deleting the entries is what writes tombstones and events, so those tables
  // are emptied afterwards. A tombstone left behind would carry an id the next apply is about to
  // write. The rolled-up durations go back to 0 so the roll-up has a change to make.
  bench::must(db.exec("BEGIN; DELETE FROM time_entries; DELETE FROM sync_tombstones; DELETE FROM sync_outbox; "
                      "UPDATE project_entries SET duration = 0; COMMIT"),
              "reset");
}
void reset_segments(db::SqliteConnection& db) {
  // The sessions stay, as the segments need them. Clearing pull_waits puts the type's sync state
  // back as well.
  bench::must(db.exec("BEGIN; DELETE FROM app_entries; DELETE FROM sync_tombstones; DELETE FROM sync_outbox; "
                      "UPDATE sync_state SET pull_waits = 0; COMMIT"),
              "reset");
}

// ?1 to ?16 are bound by position in bare_seconds, so a column added here needs its key at the
// same place there. The table is empty before each round, so the conflict branch is compiled but
// not taken.
constexpr const char* kBareUpsert =
    "INSERT INTO time_entries (id, user_id, productive_time, idle_time, break_time, duration, project_id, "
    "entry_type, start_time, end_time, duration_ms, is_active, tags, status, created_at, updated_at, synced, "
    "sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET productive_time = excluded.productive_time, idle_time = excluded.idle_time, "
    "break_time = excluded.break_time, duration = excluded.duration, project_id = excluded.project_id, "
    "entry_type = excluded.entry_type, start_time = excluded.start_time, end_time = excluded.end_time, "
    "duration_ms = excluded.duration_ms, is_active = excluded.is_active, tags = excluded.tags, "
    "status = excluded.status, created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

// ?1 to ?17 follow the order of the keys in bare_segment_seconds: nine texts, four integers, two
// reals, two texts.
constexpr const char* kBareSegmentUpsert =
    "INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, window_title, icon_key, start_time, "
    "end_time, productive_time, idle_time, break_time, duration, avg_intensity, peak_intensity, created_at, "
    "updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
    "?17, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET time_entry_id = excluded.time_entry_id, project_id = excluded.project_id, "
    "app_name = excluded.app_name, window_title = excluded.window_title, icon_key = excluded.icon_key, "
    "start_time = excluded.start_time, end_time = excluded.end_time, productive_time = excluded.productive_time, "
    "idle_time = excluded.idle_time, break_time = excluded.break_time, duration = excluded.duration, "
    "avg_intensity = excluded.avg_intensity, peak_intensity = excluded.peak_intensity, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

// Times the call alone; the request, with a cursor at the very start, is built before the clock
// starts.
double apply_seconds(db::SqliteConnection& db, std::string_view type, const json& batch) {
  const cloud_apply::BatchRequest request{type, batch, CloudCursor{std::nullopt, std::nullopt, ServerCursor{"0", 0}}};
  const auto start = std::chrono::steady_clock::now();
  auto applied = cloud_apply::apply_cloud_sync_batch(db, kOwner, request, time::now());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every row has to be applied. A skipped row costs less than a written one and would flatter the
  // ratio, so a short count ends the program rather than giving a figure.
  if (!applied || applied->applied_count != batch.size()) {
    std::fprintf(stderr, "apply: %s\n", applied ? "rows skipped" : applied.error().display().c_str());
    std::abort();
  }
  return seconds;
}

// The clock covers the transaction, the compiling of the statement, the reading of each value from
// the JSON batch and the commit. The apply also starts from JSON, so that cost is on both sides.
double bare_segment_seconds(db::SqliteConnection& db, const json& batch) {
  const auto start = std::chrono::steady_clock::now();
  bench::must(db.exec("BEGIN"), "begin");
  auto upsert = db.prepare(kBareSegmentUpsert);
  if (!upsert) std::abort();
  for (const auto& row : batch) {
    (void)upsert->reset();
    // SQLite numbers parameters from 1, so i is raised before each bind. The key lists below must
    // keep the statement's order and types.
    int i = 0;
    for (const char* key : {"id", "user_id", "time_entry_id", "project_id", "app_name", "window_title", "icon_key",
                            "start_time", "end_time"})
      (void)upsert->bind(++i, row[key].get<std::string>());
    for (const char* key : {"productive_time", "idle_time", "break_time", "duration"})
      (void)upsert->bind(++i, row[key].get<std::int64_t>());
    for (const char* key : {"avg_intensity", "peak_intensity"}) (void)upsert->bind(++i, row[key].get<double>());
    for (const char* key : {"created_at", "updated_at"}) (void)upsert->bind(++i, row[key].get<std::string>());
    // A failed row aborts, so a bare time always stands for the whole batch.
    bench::must(upsert->run(), "bare segment upsert");
  }
  bench::must(db.exec("COMMIT"), "commit");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same measure for time entries. Their columns mix types, so the keys are bound in short runs,
// with is_active turned into 0 or 1 and tags written as JSON text.
double bare_seconds(db::SqliteConnection& db, const json& batch) {
  const auto start = std::chrono::steady_clock::now();
  bench::must(db.exec("BEGIN"), "begin");
  auto upsert = db.prepare(kBareUpsert);
  if (!upsert) std::abort();
  for (const auto& row : batch) {
    (void)upsert->reset();
    int i = 0;
    for (const char* key : {"id", "user_id"}) (void)upsert->bind(++i, row[key].get<std::string>());
    for (const char* key : {"productive_time", "idle_time", "break_time", "duration"})
      (void)upsert->bind(++i, row[key].get<std::int64_t>());
    for (const char* key : {"project_id", "entry_type", "start_time", "end_time"})
      (void)upsert->bind(++i, row[key].get<std::string>());
    (void)upsert->bind(++i, row["duration_ms"].get<std::int64_t>());
    (void)upsert->bind(++i, row["is_active"].get<bool>() ? 1 : 0);
    (void)upsert->bind(++i, row["tags"].dump());
    // Brings the count to 16: two ids, four times, four texts, three single values and these
    // three.
    for (const char* key : {"status", "created_at", "updated_at"}) (void)upsert->bind(++i, row[key].get<std::string>());
    bench::must(upsert->run(), "bare upsert");
  }
  bench::must(db.exec("COMMIT"), "commit");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Rounds of the apply and the bare upsert in turns, the order flipping each round.
template <class Reset, class Bare>
Figures compare(db::SqliteConnection& db, std::string_view type, const json& batch, Reset reset, Bare bare) {
  std::vector<double> ratios, applies, bares;
  for (int round = 0; round < kRounds; ++round) {
    double apply_s = 0;
    double bare_s = 0;
    for (int turn = 0; turn < 2; ++turn) {
      // Runs before each turn and outside both clocks, so the second turn does not find the first
      // one's rows and its cost is in neither time.
      reset(db);
      // In even rounds turn 0 is the apply; in odd rounds turn 0 is the bare upsert and turn 1 the
      // apply. Each side so runs exactly once a round, and neither always gains from caches warmed
      // by the other.
      if ((turn == 0) == (round % 2 == 0)) apply_s = apply_seconds(db, type, batch);
      else bare_s = bare(db, batch);
    }
    // Divides two times taken back to back, so a slow spell of the machine that covers a whole
    // round mostly cancels out.
    ratios.push_back(apply_s / bare_s);
    applies.push_back(apply_s);
    bares.push_back(bare_s);
  }
  // Takes a copy, as nth_element reorders what it works on. With 7 values it returns index 3, so
  // one or two disturbed rounds do not move the figure.
  const auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  // In the order of the fields of Figures; the times turn from seconds into milliseconds.
  return {median(ratios), median(applies) * 1000, median(bares) * 1000};
}

// The time the library itself reports spans all rounds, resets included, so the result worth
// reading is in the counters and the closing line.
void BM_ApplyAgainstBareUpsert(benchmark::State& state) {
  auto db = store(0);
  const json batch = rows();
  for (auto _ : state) entries_figures = compare(db, "time_entry", batch, reset_entries, bare_seconds);
  state.counters["rows"] = kRows;
  state.counters["ratio"] = entries_figures.ratio;
  state.counters["lock_hold_ms"] = entries_figures.lock_hold_ms;
}

void BM_ApplySegmentsAgainstBareUpsert(benchmark::State& state) {
  // The sessions must exist before the first apply, which looks each one up for its segments.
  auto db = store(kSessions);
  const json batch = segment_rows();
  for (auto _ : state) segments_figures = compare(db, "app_entry", batch, reset_segments, bare_segment_seconds);
  state.counters["rows"] = kSegments;
  state.counters["ratio"] = segments_figures.ratio;
  state.counters["lock_hold_ms"] = segments_figures.lock_hold_ms;
}

// A single iteration, since compare already repeats the measurement kRounds times.
BENCHMARK(BM_ApplyAgainstBareUpsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ApplySegmentsAgainstBareUpsert)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Ignores the times the reporter collected and reads the figures that compare stored.
  bench::FigureReporter reporter([](const bench::FigureReporter&) {
    // A benchmark left out by a filter keeps its ratio at 0 and gets neither a line nor a goal
    // entry.
    if (entries_figures.ratio > 0) {
      std::printf("apply_cloud_sync_batch of %d time entries over %d projects: %.1f ms (the lock hold), a bare "
                  "INSERT ... ON CONFLICT %.1f ms, ratio %.2f (goal <= 2)\n",
                  kRows, kProjects, entries_figures.lock_hold_ms, entries_figures.bare_ms, entries_figures.ratio);
      bench::figure("cloud apply of 10,000 time entries / bare upsert", entries_figures.ratio, 2);
    }
    if (segments_figures.ratio > 0) {
      std::printf("apply_cloud_sync_batch of %d app entries over %d sessions: %.1f ms (the lock hold), a bare "
                  "INSERT ... ON CONFLICT %.1f ms, ratio %.2f (goal <= 2)\n",
                  kSegments, kSessions, segments_figures.lock_hold_ms, segments_figures.bare_ms,
                  segments_figures.ratio);
      bench::figure("cloud apply of 30,000 app entries / bare upsert", segments_figures.ratio, 2);
    }
  });
  bench::run_benchmarks(argc, argv, reporter);
  return 0;
}
