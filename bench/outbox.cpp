// The sync outbox protocol on a long-lived profile: 100,000 events of one owner, of which 95,000
// are acknowledged history ("synced", kept in the table) and 5,000 are open over 2,000 entities
// (older versions behind a newer event, due and waiting failures, fresh and expired leases, dead
// events), 300 of them held back behind the running session (its entry, its activity row, 298 app
// segments). Times a claim of 200, the acknowledgement of what it leased, and the status read,
// each against a bare SELECT of 200 pending events by the (local_profile_id, status, created_at)
// index on a copy of the store. Goal: the claim within 3x of that SELECT. Also times the claim's
// writes alone (its leased and superseded rows changed by rowid, and the commit), the floor of what
// any form of the claim must spend. Prints the plans of the claim and of its supersede.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "database/backup.hpp"
#include "database/connection.hpp"
#include "database/sqlite.hpp"
#include "repositories/sync_outbox_repository.hpp"
#include "services/sync_outbox.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwner = "bench-owner";
constexpr int kSynced = 95'000;
constexpr int kOpenEntities = 1'700;  // besides the 300 held-back ones
constexpr int kThreeEventEntities = 1'300;
constexpr int kSegments = 298;
constexpr std::int64_t kClaim = 200;

using bench::must;

struct Fixture {
  fs::path folder;
  db::SqliteConnection connection;
  db::SqliteConnection copy;
  time::Timestamp now;
};

// The history as the triggers leave it: most synced events are the one coalesced event of a row
// (a session, a segment, a project), 90,000 rows; the other 5,000 are earlier versions of the
// versioned entities that have open events now.
constexpr std::string_view kSeedSynced = R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?2 - 1)
INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json,
                         idempotency_key, status, attempt_count, last_attempt_at, created_at, synced_at)
SELECT printf('s%06d', i), ?1, 'bench-device',
       CASE WHEN i < 5000 THEN CASE (i % ?3) % 3 WHEN 0 THEN 'app_category' WHEN 1 THEN 'autostart_rule'
                               ELSE 'focus_template' END
            ELSE CASE i % 10 WHEN 0 THEN 'time_entry' WHEN 1 THEN 'activity_entry' WHEN 2 THEN 'project'
                 ELSE 'app_entry' END END,
       CASE WHEN i < 5000 THEN printf('o%04d', i % ?3) ELSE printf('h%05d', i) END,
       'upsert', '{"id":"x"}', 'synced-' || i, 'synced', 0, '2025-06-01T23:00:00+00:00',
       printf('2025-06-01T%02d:%02d:%02d.%03dZ', (i / 3600) % 24, (i / 60) % 60, i % 60, i % 1000),
       '2025-06-01T23:00:01+00:00'
FROM n
)sql";

// The open events: three versions each of 1,300 versioned entities, whose newest is pending, a due
// failure, a fresh lease or a dead event; and 400 coalesced rows, each with the event of a push run
// that died (an expired lease) and the follow-up of an edit made meanwhile.
constexpr std::string_view kSeedOpen = R"sql(
WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < ?2 - 1),
     j(x) AS (VALUES (0), (1), (2)),
     e(i, x, versioned, newest) AS (
       SELECT i, x, i < ?3, x = CASE WHEN i < ?3 THEN 2 ELSE 1 END
       FROM k, j WHERE x < CASE WHEN i < ?3 THEN 3 ELSE 2 END)
INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json,
                         idempotency_key, status, attempt_count, last_attempt_at, created_at)
SELECT printf('o%04d-%d', i, x), ?1, 'bench-device',
       CASE WHEN versioned THEN CASE i % 3 WHEN 0 THEN 'app_category' WHEN 1 THEN 'autostart_rule'
                                ELSE 'focus_template' END
            ELSE CASE i % 3 WHEN 0 THEN 'project' WHEN 1 THEN 'client' ELSE 'time_entry' END END,
       printf('o%04d', i), 'upsert', '{"id":"x"}', printf('open-%04d-%d', i, x),
       CASE WHEN NOT versioned AND NOT newest THEN 'syncing' WHEN NOT newest THEN 'pending'
            WHEN i % 50 = 2 THEN 'failed' WHEN i % 25 = 1 THEN 'syncing' WHEN i % 10 = 0 THEN 'failed'
            ELSE 'pending' END,
       CASE WHEN NOT newest THEN 0 WHEN i % 50 = 2 THEN 10 WHEN i % 10 = 0 THEN 1 ELSE 0 END,
       CASE WHEN NOT versioned AND NOT newest THEN '2025-06-02T11:50:00+00:00' WHEN NOT newest THEN NULL
            WHEN i % 50 = 2 THEN '2025-06-02T10:00:00+00:00' WHEN i % 25 = 1 THEN '2025-06-02T11:58:00+00:00'
            WHEN i % 10 = 0 THEN '2025-06-02T11:00:00+00:00' END,
       printf('2025-06-02T%02d:%02d:%02d.000Z', (i * 3 + x) / 3600, (i * 3 + x) / 60 % 60, (i * 3 + x) % 60)
FROM e
)sql";

// The running session, its activity row and its app segments, each with its pending upsert.
constexpr std::string_view kSeedHeld = R"sql(
INSERT INTO time_entries (id, user_id, start_time, end_time, is_active, status, created_at, updated_at)
VALUES ('run', ?1, '2025-06-02T09:00:00.000Z', NULL, 1, 'RUNNING', '2025-06-02T09:00:00.000Z',
        '2025-06-02T11:59:00.000Z');
INSERT INTO activity_entries (id, user_id, time_entry_id, created_at, updated_at)
VALUES ('act', ?1, 'run', 0, '2025-06-02T11:59:00.000Z');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?2 - 1)
INSERT INTO app_entries (id, user_id, time_entry_id, app_name, start_time, end_time, duration, created_at, updated_at)
SELECT printf('seg%03d', i), ?1, 'run', 'Editor', '2025-06-02T09:00:00.000Z', '2025-06-02T09:01:00.000Z', 60,
       '2025-06-02T10:00:00.000Z', '2025-06-02T10:00:00.000Z' FROM n;
INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json,
                         idempotency_key, status, created_at)
SELECT 'held-' || id, ?1, 'bench-device', 'app_entry', id, 'upsert', '{}', 'held-' || id, 'pending',
       '2025-06-02T10:00:00.' || substr(id, 4) || 'Z' FROM app_entries;
INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json,
                         idempotency_key, status, created_at)
VALUES ('held-run', ?1, 'bench-device', 'time_entry', 'run', 'upsert', '{}', 'held-run', 'pending',
        '2025-06-02T11:59:00.000Z'),
       ('held-act', ?1, 'bench-device', 'activity_entry', 'act', 'upsert', '{}', 'held-act', 'pending',
        '2025-06-02T11:59:00.000Z');
)sql";

// What the claim and the acknowledgement change, to put back between runs (not timed).
constexpr std::string_view kKeep =
    "CREATE TEMP TABLE kept AS SELECT id, status, attempt_count, last_attempt_at, last_error, synced_at "
    "FROM sync_outbox WHERE status <> 'synced'";
constexpr std::string_view kRestore =
    "UPDATE sync_outbox SET status = k.status, attempt_count = k.attempt_count, last_attempt_at = k.last_attempt_at, "
    "last_error = k.last_error, synced_at = k.synced_at FROM temp.kept AS k WHERE sync_outbox.id = k.id AND "
    "(sync_outbox.status IS NOT k.status OR sync_outbox.last_attempt_at IS NOT k.last_attempt_at OR "
    "sync_outbox.synced_at IS NOT k.synced_at)";

constexpr std::string_view kBare =
    "SELECT id, entity_type, entity_id, operation, created_at, attempt_count, last_error, payload_json "
    "FROM sync_outbox WHERE local_profile_id = ?1 AND status = 'pending' ORDER BY created_at LIMIT 200";

void run_seed(db::SqliteConnection& c, std::string_view sql, int count, int more = 0) {
  // A batch of statements, each taking the same parameters.
  const char* tail = nullptr;
  std::string text(sql);
  const char* at = text.c_str();
  while (at && *at) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(c.raw(), at, -1, &raw, &tail) != SQLITE_OK) {
      std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(c.raw()));
      std::abort();
    }
    if (raw) {
      const int params = sqlite3_bind_parameter_count(raw);
      if (params >= 1) sqlite3_bind_text(raw, 1, kOwner.data(), static_cast<int>(kOwner.size()), SQLITE_STATIC);
      if (params >= 2) sqlite3_bind_int(raw, 2, count);
      if (params >= 3) sqlite3_bind_int(raw, 3, more);
      const int rc = sqlite3_step(raw);
      if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(c.raw()));
        std::abort();
      }
      sqlite3_finalize(raw);
    }
    at = tail;
  }
}

Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    made.folder = bench::scratch_folder() / "outbox";
    fs::create_directories(made.folder);
    made.now = *time::parse_rfc3339("2025-06-02T12:00:00Z");
    // No identity row: the seeded rows queue no events of their own.
    made.connection = bench::seeding_store(made.folder / "data.db", kOwner);
    auto& c = made.connection;
    // The profile's own start-up event is not part of the picture.
    must(c.exec("DELETE FROM sync_outbox"), "outbox");
    run_seed(c, kSeedSynced, kSynced, kThreeEventEntities);
    run_seed(c, kSeedOpen, kOpenEntities, kThreeEventEntities);
    run_seed(c, kSeedHeld, kSegments);
    must(c.exec("COMMIT"), "commit");
    must(c.exec("ANALYZE"), "analyze");
    auto counted = c.query_int("SELECT COUNT(*) FROM sync_outbox");
    std::printf("outbox: %lld events\n", static_cast<long long>(counted.value_or(std::nullopt).value_or(0)));
    must(db::copy_live_database(c, made.folder / "copy.db"), "copy");
    auto copy = db::DatabaseConnection::open_sqlite(made.folder / "copy.db");
    if (!copy) std::abort();
    made.copy = std::move(*copy);
    must(c.exec(kKeep), "keep");
    return made;
  }();
  return f;
}

void restore(Fixture& f) { must(f.connection.exec(kRestore), "restore"); }

void BM_Claim(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto claimed = sync_outbox::claim_events(f.connection, std::string(kOwner), kClaim, f.now);
    state.PauseTiming();
    if (!claimed || claimed->size() != static_cast<std::size_t>(kClaim)) {
      state.SkipWithError(claimed ? "short claim" : claimed.error().display().c_str());
      return;
    }
    restore(f);
    state.ResumeTiming();
  }
}

// The claim's SELECT alone, in a transaction that is rolled back: what the choice costs before
// the supersede and lease writes.
void BM_ClaimSelect(benchmark::State& state) {
  auto& f = fixture();
  const sync_outbox_repository::ClaimRules rules{.limit = kClaim,
                                                 .now = sync_outbox::stamp(f.now),
                                                 .max_attempts = sync_outbox::kMaxSyncAttempts,
                                                 .lease_minutes = sync_outbox::kSyncingLeaseMinutes,
                                                 .backoff_minutes = sync_outbox::kRetryBackoffMinutes};
  for (auto _ : state) {
    auto transaction = db::Transaction::begin(f.connection, db::TransactionMode::Immediate);
    if (!transaction) {
      state.SkipWithError(transaction.error().display().c_str());
      return;
    }
    auto chosen = sync_outbox_repository::query_claimable_sync_outbox_events(f.connection, kOwner, rules);
    if (!chosen || chosen->size() != static_cast<std::size_t>(kClaim)) {
      state.SkipWithError(chosen ? "short claim" : chosen.error().display().c_str());
      return;
    }
  }
}

// What the claim must write, without finding it: the rows one claim leases and supersedes, each
// changed by its rowid with the claim's columns, then the commit. The floor of the claim's writes.
struct ClaimWrites {
  std::vector<std::int64_t> leased;
  std::vector<std::int64_t> superseded;
};

ClaimWrites claim_writes(Fixture& f) {
  ClaimWrites out;
  auto claimed = sync_outbox::claim_events(f.connection, std::string(kOwner), kClaim, f.now);
  if (!claimed) std::abort();
  const std::string at = sync_outbox::stamp(f.now);
  auto rows = f.connection.prepare(
      "SELECT rowid, status = 'syncing' FROM sync_outbox WHERE local_profile_id = ?1 AND "
      "(last_attempt_at = ?2 OR synced_at = ?2)");
  if (!rows || !rows->bind(1, kOwner) || !rows->bind(2, at)) std::abort();
  while (rows->step().value_or(false)) (rows->int64(1) ? out.leased : out.superseded).push_back(rows->int64(0));
  restore(f);
  return out;
}

void write_row(db::SqliteConnection& c, std::string_view sql, std::int64_t rowid, const std::string& at) {
  auto statement = c.cached(sql);
  if (!statement || !statement->bind(1, rowid) || !statement->bind(2, at)) std::abort();
  must(statement->run(), "write");
}

void BM_ClaimWrites(benchmark::State& state) {
  auto& f = fixture();
  static const ClaimWrites writes = claim_writes(f);
  const std::string at = sync_outbox::stamp(f.now);
  for (auto _ : state) {
    auto transaction = db::Transaction::begin(f.connection, db::TransactionMode::Immediate);
    if (!transaction) {
      state.SkipWithError(transaction.error().display().c_str());
      return;
    }
    for (const auto rowid : writes.superseded)
      write_row(f.connection, "UPDATE sync_outbox SET status = 'synced', synced_at = ?2, last_error = NULL WHERE rowid = ?1",
                rowid, at);
    for (const auto rowid : writes.leased)
      write_row(f.connection,
                "UPDATE sync_outbox SET status = 'syncing', last_attempt_at = ?2, last_error = NULL WHERE rowid = ?1",
                rowid, at);
    must(transaction->commit(), "commit");
    state.PauseTiming();
    restore(f);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(writes.leased.size() + writes.superseded.size());
}

void BM_Acknowledge(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    auto claimed = sync_outbox::claim_events(f.connection, std::string(kOwner), kClaim, f.now);
    if (!claimed) {
      state.SkipWithError(claimed.error().display().c_str());
      return;
    }
    std::vector<std::string> ids;
    for (const auto& event : *claimed) ids.push_back(event.id);
    state.ResumeTiming();
    auto marked = sync_outbox::mark_sync_outbox_events_synced_for_uid(f.connection, std::string(kOwner), ids, f.now);
    state.PauseTiming();
    if (!marked) {
      state.SkipWithError(marked.error().display().c_str());
      return;
    }
    restore(f);
    state.ResumeTiming();
  }
}

void BM_Status(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto counted = sync_outbox::query_sync_outbox_state(f.connection, std::string(kOwner));
    if (!counted) {
      state.SkipWithError(counted.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(counted->pending_count);
  }
}

void BM_BareSelect(benchmark::State& state) {
  auto& f = fixture();
  auto statement = f.copy.prepare(kBare);
  if (!statement) {
    state.SkipWithError("prepare");
    return;
  }
  for (auto _ : state) {
    // A reset clears the binding, as the repositories' cached statements are handed back.
    if (!statement->bind(1, kOwner)) {
      state.SkipWithError("bind");
      return;
    }
    std::size_t rows = 0;
    while (statement->step().value_or(false)) {
      for (int i = 0; i < 8; ++i) benchmark::DoNotOptimize(statement->cell(i));
      ++rows;
    }
    if (rows != static_cast<std::size_t>(kClaim) || !statement->reset()) {
      state.SkipWithError("bare select");
      return;
    }
  }
}

std::map<std::string, double> g_medians;  // microseconds

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string name = run.benchmark_name();
      g_medians[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void print_plan(db::SqliteConnection& c, const std::string& sql, const char* what) {
  auto plan = c.prepare("EXPLAIN QUERY PLAN " + sql);
  if (!plan) {
    std::printf("%s: no plan (%s)\n", what, plan.error().display().c_str());
    return;
  }
  std::printf("%s query plan:\n", what);
  std::map<std::int64_t, int> depth;
  while (plan->step().value_or(false)) {
    const int level = depth[plan->int64(1)] + 1;
    depth[plan->int64(0)] = level;
    std::printf("  %*s%s\n", (level - 1) * 2, "", plan->text(3).value_or("").c_str());
  }
}

}  // namespace

BENCHMARK(BM_Claim)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClaimSelect)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClaimWrites)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Acknowledge)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Status)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto& f = fixture();
  print_plan(f.connection, sync_outbox_repository::claim_statement(), "claim");
  print_plan(f.connection, sync_outbox_repository::supersede_statement(), "supersede");
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double bare = g_medians["BM_BareSelect"];
  struct Row {
    const char* what;
    const char* ours;
    double goal;  // 0: shown, no goal
  } rows[] = {
      {"claim_sync_outbox_events {\"limit\":200}", "BM_Claim", 3.0},
      {"  of which the claim's SELECT", "BM_ClaimSelect", 0},
      {"  its writes alone, by rowid, and the commit", "BM_ClaimWrites", 0},
      {"mark_sync_outbox_events_synced of the 200", "BM_Acknowledge", 0},
      {"get_sync_outbox_status", "BM_Status", 0},
  };
  std::printf("\n100,000 events (95,000 synced); medians against a bare SELECT of 200 pending events (%.1f us):\n",
              bare);
  for (const auto& row : rows) {
    const double ours = g_medians[row.ours];
    if (ours <= 0 || bare <= 0) {
      std::printf("  %-44s not measured\n", row.what);
      continue;
    }
    if (row.goal > 0) {
      std::printf("  %-44s %9.1f us  %6.2fx (goal <= %.1f)\n", row.what, ours, ours / bare, row.goal);
      bench::figure(std::string("outbox: ") + row.what + " / bare SELECT", ours / bare, row.goal);
    } else {
      std::printf("  %-44s %9.1f us  %6.2fx\n", row.what, ours, ours / bare);
    }
  }
  std::error_code ignored;
  fs::remove_all(f.folder.parent_path(), ignored);
  benchmark::Shutdown();
  return 0;
}
