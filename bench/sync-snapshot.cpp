// The push engine's snapshot of an account with a year of use: 3,000 sessions with their activity
// rows, 35,000 app segments, 500 projects, 40 clients, app icons and categories, templates, rules,
// answers and a consent, and 2,000 outbox events. Times get_sync_snapshot_local through the
// registry and its blocking pool up to the JSON text the page receives, against the sqlite3
// shell's `.mode json` output of the same twelve queries on a copy of the store (goal: within 2x),
// and the time the body holds the profile connection's lock, which every other command waits for.
// The two take turns in rounds; the figure is the median of the rounds' ratios.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "commands/sync_commands.hpp"
#include "database/shared_connection.hpp"
#include "lib/app_context.hpp"
#include "repositories/sync_snapshot_repository.hpp"
#include "services/sync_snapshot.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Bound as ?1 in the seed scripts, but pasted between single quotes in the identity insert and the
// shell script, so it must not contain a single quote.
constexpr const char* kOwner = "bench-owner";
// An odd count, so the median is a measured value with as many rounds below it as above.
constexpr int kRounds = 5;

// The benchmark fills these and the reporter callback in main prints them, since they are worked
// out from the rounds rather than taken from the library's own timing.
double ratio = 0;
double command_ms = 0;
double lock_ms = 0;
double shell_ms = 0;
std::size_t answer_bytes = 0;
std::size_t shell_bytes = 0;

// A year of sessions on 250 working days: 12 a day, each with its activity row and about 12 app
// segments, spread over 500 projects.
constexpr std::string_view kSeed = R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499)
INSERT INTO projects (id, user_id, name, color, description, billing_method, rate, status, created_at, updated_at)
SELECT printf('project-%04d', i), ?1, printf('Project %d', i), '#C77D4C', 'A client project with a description',
       CASE i % 3 WHEN 0 THEN 'hourly' WHEN 1 THEN 'fixed' ELSE 'none' END, 40 + i % 60, 'active',
       printf('2025-01-01T%02d:00:00.000Z', i % 24), printf('2025-01-02T%02d:%02d:00.000Z', i % 24, i % 60) FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39)
INSERT INTO clients (id, user_id, name, contact_name, email, status, created_at, updated_at)
SELECT printf('client-%02d', i), ?1, printf('Client %d', i), 'Contact', 'contact@example.com', 'active',
       '2025-01-01T00:00:00.000Z', printf('2025-01-01T00:%02d:00.000Z', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999)
INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, start_at, end_at, duration, duration_ms,
                          productive_time, idle_time, break_time, productive_ms, is_active, status, entry_type,
                          date_local, note, tags, created_at, updated_at)
SELECT printf('entry-%05d', i), ?1, printf('project-%04d', i % 500),
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + i * 7200, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + i * 7200 + 3000, 'unixepoch'),
       (1735722000 + i * 7200) * 1000, (1735722000 + i * 7200 + 3000) * 1000, 3000, 3000000, 2700, 200, 100,
       2700000, 0, 'FINALIZED', 'work', date(1735722000 + i * 7200, 'unixepoch'),
       CASE WHEN i % 4 = 0 THEN 'Wrote the quarterly report' END, '["deep-work"]',
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + i * 7200, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + i * 7200 + 3001, 'unixepoch') FROM n;
INSERT INTO activity_entries (id, user_id, time_entry_id, left_clicks, right_clicks, total_clicks, keystrokes,
                              scroll_count, mouse_distance, avg_intensity, created_at, updated_at)
SELECT 'activity-' || substr(id, 7), user_id, id, 420, 12, 440, 5100, 300, 98765.25, 0.42,
       start_at, updated_at FROM time_entries;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 34999)
INSERT INTO app_entries (id, user_id, time_entry_id, app_name, window_title, start_time, end_time, duration,
                         productive_time, idle_time, break_time, created_at, updated_at)
SELECT printf('segment-%06d', i), ?1, printf('entry-%05d', i % 3000),
       CASE i % 8 WHEN 0 THEN 'Code' WHEN 1 THEN 'Firefox' WHEN 2 THEN 'Terminal' WHEN 3 THEN 'Slack'
                  WHEN 4 THEN 'Figma' WHEN 5 THEN 'Mail' WHEN 6 THEN 'Notes' ELSE 'Calendar' END,
       printf('Window title of segment %d - Project notes', i),
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + (i % 3000) * 7200 + (i / 3000) * 250, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + (i % 3000) * 7200 + (i / 3000) * 250 + 240, 'unixepoch'),
       240, 220, 20, 0,
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + (i % 3000) * 7200, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%fZ', 1735722000 + (i % 3000) * 7200 + (i / 3000) * 250 + 241, 'unixepoch') FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39)
INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at)
SELECT printf('icon-%02d', i), ?1, printf('App %d', i), printf('app-%d.png', i), '2025-01-01T00:00:00.000Z',
       '2025-01-01T00:00:00.000Z' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39)
INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at)
SELECT printf('category-%02d', i), ?1, printf('App %d', i), 'Development', '2025-01-01T00:00:00.000Z',
       '2025-01-01T00:00:00.000Z' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4)
INSERT INTO focus_templates (id, user_id, name, template_type, work_minutes, break_minutes, created_at, updated_at)
SELECT printf('template-%d', i), ?1, printf('Focus %d', i), 'pomodoro', 25, 5, '2025-01-01T00:00:00.000Z',
       '2025-01-01T00:00:00.000Z' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT INTO autostart_rules (id, user_id, app_name, exe_path, created_at, updated_at)
SELECT printf('rule-%d', i), ?1, printf('App %d', i), '/usr/bin/app', '2025-01-01T00:00:00.000Z',
       '2025-01-01T00:00:00.000Z' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19)
INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at)
SELECT printf('answer-%02d', i), ?1, printf('onboarding-v3:%d', i), '{"choice":"a","notes":"some text"}',
       printf('2025-01-01T00:00:%02d.000Z', i) FROM n;
INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash)
VALUES ('consent-1', ?1, '2025-01', '2025-01-01T00:00:00.000Z', 'hash');
)sql";

// 2,000 open events after the seeding's own were cleared: the week not yet uploaded.
constexpr std::string_view kSeedOutbox = R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json,
                         idempotency_key, status, attempt_count, created_at)
SELECT printf('event-%04d', i), ?1, 'bench-device', 'app_entry', printf('segment-%06d', 33000 + i), 'upsert',
       '{"id":"x"}', printf('key-%04d', i), CASE WHEN i % 20 = 0 THEN 'failed' ELSE 'pending' END,
       CASE WHEN i % 20 = 0 THEN 1 ELSE 0 END, printf('2025-12-30T10:%02d:%02d.000Z', i / 60 % 60, i % 60) FROM n;
)sql";

fs::path store_path() { return bench::scratch_folder() / "sync-snapshot.db"; }
// The shell reads its own copy, so it never competes with the app's open connection for the same
// file.
fs::path copy_path() { return bench::scratch_folder() / "sync-snapshot-copy.db"; }

// Splits at each semicolon that ends a line. A script must therefore close every statement that
// way, the last one included, and must not hold that pair of characters inside a literal. Text
// after the last such pair is not run.
void run_bound(db::SqliteConnection& db, std::string_view sql, const char* what) {
  // Each statement of the script with the owner bound to ?1.
  std::string_view rest = sql;
  while (true) {
    const auto end = rest.find(";\n");
    if (end == std::string_view::npos) break;
    // Keeps the semicolon and drops the newline. For "A;\nB;\n" end is 1, so one becomes "A;" and
    // three characters are removed, which leaves "B;\n".
    const std::string_view one = rest.substr(0, end + 1);
    rest.remove_prefix(end + 2);
    if (one.find_first_not_of(" \n") == std::string_view::npos) continue;
    auto statement = db.prepare(one);
    if (!statement) bench::must(fail(statement.error()), what);
    // The activity_entries insert has no ?1, as it copies user_id from time_entries, and binding a
    // parameter that does not exist is an error in SQLite.
    if (statement->parameter_count() > 0) bench::must(statement->bind(1, kOwner), what);
    // Run before the next statement is prepared, because later ones build on earlier rows:
    // activity_entries selects from time_entries, turning 'entry-00042' into 'activity-00042'.
    bench::must(statement->run(), what);
  }
}

// Builds the store the command reads and the copy the shell reads, and returns the first with its
// connection still open.
db::SqliteConnection seeded_store() {
  const auto path = store_path();
  // The -wal and -shm files go too. A log left from an earlier run does not belong to the new
  // database that takes the same name.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  auto db = bench::seeding_store(path, kOwner);
  // The device id is the one used by the outbox rows, the cached identity and run_locked_read, so
  // they all speak of the same device.
  bench::must(db.exec(std::string("INSERT INTO canonical_identity (profile_id, device_id, is_active, created_at, "
                                  "updated_at) VALUES ('") + kOwner + "', 'bench-device', 0, 'c', 'u')"),
              "identity");
  // Sessions start 7,200 seconds apart, 12 a day, and last 3,000. Segment i belongs to session i %
  // 3000 at position i / 3000, each position 250 seconds after the one before. The last starts at
  // 2,750 and ends at 2,990, still inside its session. With 35,000 segments, sessions 0 to 1999
  // get 12 and the rest 11.
  run_bound(db, kSeed, "seed");
  bench::finish_seeding(db);
  // SQLite rejects BEGIN inside an open transaction, so finish_seeding must have left none open.
  // One transaction around the insert also makes it a single commit.
  bench::must(db.exec("BEGIN"), "begin");
  // The events point at segments 33000 to 34999, the last 2,000 seeded. Every twentieth is
  // 'failed' with one attempt, which gives 100 failed and 1,900 pending.
  run_bound(db, kSeedOutbox, "outbox");
  bench::must(db.exec("COMMIT"), "commit");
  // Moves what is still in the write-ahead log into the main file. Only that file is copied below,
  // so rows left in the log would be missing from the shell's side.
  bench::must(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  // copy_file without an overwrite option fails when the target exists, so an old copy has to go
  // first.
  fs::remove(copy_path());
  fs::copy_file(path, copy_path());
  return db;
}

// The twelve queries as the shell runs them, the owner as its parameter.
std::string shell_script() {
  // The dot commands come first, as they set the parameter and output format for the queries after
  // them.
  std::string script = std::string(".parameter set ?1 '") + kOwner + "'\n.mode json\n";
  // The SQL is taken from the repository's own list, so a changed query reaches the shell without
  // an edit here. The semicolon is added because the shell runs a statement only once it is
  // terminated.
  for (const auto& query : sync_snapshot_repository::kSnapshotQueries) script += std::string(query.sql) + ";\n";
  return script;
}

// Returns the milliseconds from starting the shell to its exit and puts the size of its output in
// bytes. The script is written before the clock starts, but process start and opening the database
// are part of the time.
double run_shell(std::size_t& bytes) {
  const auto script_path = bench::scratch_folder() / "sync-snapshot.sql";
  if (std::FILE* out = std::fopen(script_path.c_str(), "w")) {
    const std::string script = shell_script();
    std::fwrite(script.data(), 1, script.size(), out);
    std::fclose(out);
  }
  // popen hands this to a command shell. The single quotes let the paths contain spaces, though
  // not a single quote.
  const std::string command = "sqlite3 '" + copy_path().string() + "' < '" + script_path.string() + "'";
  const auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) std::abort();
  std::array<char, 1 << 16> buffer{};
  // The read loop adds to this, so it is cleared for each run.
  bytes = 0;
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) bytes += got;
  // The output has been read to its end by now, so the shell is not cut off while writing. pclose
  // waits for the exit and returns its status, which is also nonzero when sqlite3 is not
  // installed. Stopping here keeps a failed run from passing as a fast one.
  if (::pclose(pipe) != 0) {
    std::fprintf(stderr, "sqlite3 shell failed\n");
    std::abort();
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The command as the page calls it, up to the text the bridge sends.
double run_command(AppContext& app, std::size_t& bytes) {
  const auto start = std::chrono::steady_clock::now();
  // Turns the callback into a blocking wait. The callback refers to this local promise, which
  // stays alive because get does not return before the value is set. It may be called only once,
  // as a second set_value throws.
  std::promise<Outcome> answered;
  auto future = answered.get_future();
  app.registry().dispatch("get_sync_snapshot_local", json::object(), CommandContext{"main", &app},
                          [&answered](Outcome outcome) { answered.set_value(std::move(outcome)); });
  // Nothing in this benchmark drives the ManualExecutor, so the answer has to arrive without it,
  // or this would wait forever.
  Outcome outcome = future.get();
  if (!outcome) {
    std::fprintf(stderr, "snapshot failed: %s\n", outcome.error().c_str());
    std::abort();
  }
  // Dumped inside the timed span, because the shell's time includes producing its JSON text too.
  const std::string text = outcome->dump();
  bytes = text.size();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The body's locked part alone: the counters and the twelve tables.
double run_locked_read(db::SqliteConnection& connection) {
  // The same owner and device as in the cached identity, so this reads the account that the
  // command reads.
  const db::ActiveIdentityRow identity{kOwner, "bench-device", std::nullopt};
  const auto start = std::chrono::steady_clock::now();
  auto snapshot = sync_snapshot::read_snapshot(connection, identity, [] { return time::now(); });
  // Taken before the result is checked and destroyed, so freeing the snapshot is not counted.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!snapshot) std::abort();
  return ms;
}

// Takes a copy, so sorting leaves the caller's order alone. Five values give index 2, the middle
// one; an even count would give the upper of the two middle values. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_SnapshotAgainstShellJson(benchmark::State& state) {
  // Seeding, setup and registration all happen before the loop. The order matters: the store must
  // be complete before the app and the reader below use it.
  auto shared = std::make_shared<db::SharedConnection>(seeded_store());
  ManualExecutor main;
  ManualClock clock(time::now());
  AppContext app(main, clock, 1, 1);
  if (!app.profiles().publish_active(shared)) std::abort();
  // The seeded identity row has is_active 0, and the identity is given to the cache directly.
  app.profiles().cache_identity({kOwner, "bench-device", std::nullopt});
  if (!register_sync_commands(app.registry())) std::abort();
  // A second connection to the same file, so the locked part is timed without waiting for the lock
  // on the shared one.
  auto reader = db::DatabaseConnection::open_sqlite(store_path());
  if (!reader) std::abort();

  std::vector<double> ratios, commands, locks, shells;
  for (auto _ : state) {
    // A warm-up of each, so both read from a warm page cache.
    run_command(app, answer_bytes);
    run_shell(shell_bytes);
    for (int round = 0; round < kRounds; ++round) {
      double command = 0, shell = 0;
      // The two swap places each round: the command goes first in rounds 0, 2 and 4, the shell in
      // 1 and 3. Otherwise any effect of running second would fall on the same side each time.
      if (round % 2 == 0) {
        command = run_command(app, answer_bytes);
        shell = run_shell(shell_bytes);
      } else {
        shell = run_shell(shell_bytes);
        command = run_command(app, answer_bytes);
      }
      commands.push_back(command);
      shells.push_back(shell);
      // Each ratio pairs two runs made close together, so a slow spell of the machine tends to
      // affect both halves. The median of these can differ from the ratio of the medians: command
      // and shell pairs of 10/10, 20/40 and 30/15 give 1, while their medians, 20 and 15, give
      // 1.33.
      ratios.push_back(command / shell);
      // Runs after both timed sides, so it adds to neither of them.
      locks.push_back(run_locked_read(*reader));
    }
  }
  ratio = median(ratios);
  command_ms = median(commands);
  lock_ms = median(locks);
  shell_ms = median(shells);
  state.counters["ratio"] = ratio;
  state.counters["command_ms"] = command_ms;
  state.counters["locked_ms"] = lock_ms;
  state.counters["shell_ms"] = shell_ms;
  // Decimal megabytes, from the size seen in the last round.
  state.counters["answer_MB"] = static_cast<double>(answer_bytes) / 1e6;
  state.counters["shell_MB"] = static_cast<double>(shell_bytes) / 1e6;
}
// One iteration is fixed because the loop body already repeats the work in rounds. Left to choose,
// the library may call the function several times to find a count, and each call would seed the
// store again.
BENCHMARK(BM_SnapshotAgainstShellJson)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The argument goes unused: the library's time for this benchmark covers the warm-up and all
  // rounds together, so the figures come from the variables above.
  bench::FigureReporter reporter([](const bench::FigureReporter&) {
    std::printf("sync snapshot: command %.1f ms (connection locked %.1f ms), %.1f MB; sqlite3 .mode json %.1f ms, "
                "%.1f MB; ratio %.2f (goal <= 2)\n",
                command_ms, lock_ms, static_cast<double>(answer_bytes) / 1e6, shell_ms,
                static_cast<double>(shell_bytes) / 1e6, ratio);
    bench::figure("sync snapshot of a year's account / sqlite3 .mode json", ratio, 2);
  });
  bench::run_benchmarks(argc, argv, reporter);
  // Comes after the run, when the connections local to the benchmark have gone out of scope.
  fs::remove_all(bench::scratch_folder());
  return 0;
}
