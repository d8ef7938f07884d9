#include "repositories/sync_outbox_repository.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "repositories/bound_statement.hpp"

namespace zendaro::sync_outbox_repository {

namespace {

// Open statuses spelled as comparisons: inside a correlated sub-query an IN list of three or
// more constants builds an ephemeral b-tree on every evaluation. The open-entity index's WHERE is
// this same text: a query reaches that index only with this term among its own.
std::string open_status(std::string_view alias) {
  return fmt::format("({0}status = 'pending' OR {0}status = 'syncing' OR {0}status = 'failed')", alias);
}

// A running time entry by the time-entry store's own test.
constexpr std::string_view kRunning = "(COALESCE(t.is_active, 0) != 0 OR t.status = 'RUNNING' OR t.end_time IS NULL)";

// An upsert whose row belongs to a session still running waits for it: the entry itself, its
// activity row, and its app segments (which other devices could not place before the entry).
// A CASE, not AND/OR: in a value (the counters' sums) SQLite evaluates both sides of an AND, and
// every pending event would run all three sub-queries.
std::string held_back(std::string_view e) {
  return fmt::format(
      "(CASE WHEN {e}.operation <> 'upsert' THEN 0 "
      "WHEN {e}.entity_type = 'time_entry' THEN EXISTS (SELECT 1 FROM time_entries t "
      "WHERE t.id = {e}.entity_id AND t.user_id = {e}.local_profile_id AND {running}) "
      "WHEN {e}.entity_type = 'activity_entry' THEN EXISTS (SELECT 1 FROM activity_entries a "
      "JOIN time_entries t ON t.id = a.time_entry_id AND t.user_id = a.user_id "
      "WHERE a.id = {e}.entity_id AND a.user_id = {e}.local_profile_id AND {running}) "
      "WHEN {e}.entity_type = 'app_entry' THEN EXISTS (SELECT 1 FROM app_entries a "
      "JOIN time_entries t ON t.id = a.time_entry_id AND t.user_id = a.user_id "
      "WHERE a.id = {e}.entity_id AND a.user_id = {e}.local_profile_id AND {running}) "
      "ELSE 0 END)",
      fmt::arg("e", e), fmt::arg("running", kRunning));
}

// Whether event `a` is newer than event `b` of the same entity. An open delete is always the
// newest: its `created_at` is the time of the delete, which a clock set back between an edit
// and the delete would put before the edit's own stamp, and the row would come back in the
// cloud. Otherwise the greater `created_at` as text (NULL as empty), then the greater id.
std::string newer(std::string_view a_delete, std::string_view a_created, std::string_view a_id,
                  std::string_view b_delete, std::string_view b_created, std::string_view b_id) {
  return fmt::format("({ad} > {bd} OR ({ad} = {bd} AND ({ac} > {bc} OR ({ac} = {bc} AND {ai} > {bi}))))",
                     fmt::arg("ad", a_delete), fmt::arg("bd", b_delete), fmt::arg("ac", a_created),
                     fmt::arg("bc", b_created), fmt::arg("ai", a_id), fmt::arg("bi", b_id));
}

std::string is_delete(std::string_view alias) { return fmt::format("({}operation = 'delete')", alias); }
std::string created(std::string_view alias) { return fmt::format("COALESCE({}created_at, '')", alias); }

// Not a fresh lease: a "syncing" event stamped before `now` less the lease, or never stamped.
std::string expired_lease(std::string_view alias, std::string_view now, std::string_view minutes) {
  return fmt::format("({0}status = 'syncing' AND ({0}last_attempt_at IS NULL OR julianday({0}last_attempt_at) < "
                     "julianday({1}, '-' || {2} || ' minutes')))",
                     alias, now, minutes);
}

// ?1 owner, ?2 now, ?3 attempt cap, ?4 lease minutes, ?5..?9 back-off minutes, ?10 limit.
// The outer IN and the order by status name ('failed' < 'pending' < 'syncing', the claim's
// order) let the status index yield the batch in order and stop at the limit: the outer scan
// never walks the synced history, which only the per-entity test reads, by the entity index.
const std::string& claim_sql() {
  static const std::string sql = fmt::format(
      "SELECT e.id, e.entity_type, e.entity_id, e.operation, e.created_at, "
      "CAST(COALESCE(e.attempt_count, 0) AS INTEGER), e.last_error, e.payload_json "
      "FROM sync_outbox e "
      "WHERE e.local_profile_id = ?1 AND e.status IN ('failed', 'pending', 'syncing') "
      "AND (e.status = 'pending' "
      "OR (e.status = 'failed' AND COALESCE(e.attempt_count, 0) < ?3 AND (e.last_attempt_at IS NULL "
      "OR julianday(e.last_attempt_at) <= julianday(?2, '-' || CASE WHEN COALESCE(e.attempt_count, 0) <= 1 THEN ?5 "
      "WHEN e.attempt_count = 2 THEN ?6 WHEN e.attempt_count = 3 THEN ?7 WHEN e.attempt_count = 4 THEN ?8 "
      "ELSE ?9 END || ' minutes'))) "
      "OR {expired}) "
      "AND NOT {held} "
      "AND NOT EXISTS (SELECT 1 FROM sync_outbox n WHERE n.entity_type = e.entity_type "
      "AND n.entity_id = e.entity_id AND n.local_profile_id = e.local_profile_id AND {open} AND {newer}) "
      "ORDER BY e.status, e.created_at, e.id LIMIT ?10",
      fmt::arg("expired", expired_lease("e.", "?2", "?4")), fmt::arg("held", held_back("e")),
      fmt::arg("open", open_status("n.")),
      fmt::arg("newer", newer(is_delete("n."), created("n."), "n.id", is_delete("e."), created("e."), "e.id")));
  return sql;
}

// ?1 owner, ?2 type, ?3 entity id, ?4 the chosen event is a delete, ?5 its created_at (NULL as
// empty), ?6 its id, ?7 now, ?8 lease minutes. The open test adds nothing to the status test
// after it, but lets the open-entity index find the few open events of the entity instead of
// walking its synced history through the table.
const std::string& supersede_sql() {
  static const std::string sql =
      fmt::format("UPDATE sync_outbox SET status = 'synced', synced_at = ?7, last_error = NULL "
                  "WHERE entity_type = ?2 AND entity_id = ?3 AND local_profile_id = ?1 AND {open} AND {newer} "
                  "AND (status = 'pending' OR status = 'failed' OR {expired})",
                  fmt::arg("open", open_status("")),
                  fmt::arg("newer", newer("?4", "?5", "?6", is_delete(""), created(""), "id")),
                  fmt::arg("expired", expired_lease("", "?7", "?8")));
  return sql;
}

const std::string& lease_sql() {
  static const std::string sql =
      fmt::format("UPDATE sync_outbox SET status = 'syncing', last_attempt_at = ?3, last_error = NULL "
                  "WHERE id = ?1 AND local_profile_id = ?2 AND {}",
                  open_status(""));
  return sql;
}

constexpr std::string_view kFindTarget =
    "SELECT entity_type, entity_id, operation FROM sync_outbox WHERE id = ?1 AND local_profile_id = ?2";

const std::string& other_open_sql() {
  static const std::string sql =
      fmt::format("SELECT EXISTS (SELECT 1 FROM sync_outbox WHERE entity_type = ?2 AND entity_id = ?3 "
                  "AND local_profile_id = ?1 AND id <> ?4 AND {})",
                  open_status(""));
  return sql;
}

constexpr std::string_view kTombstoneSynced =
    "UPDATE sync_tombstones SET synced = 1 WHERE entity_type = ?2 AND entity_id = ?3 AND local_profile_id = ?1";

constexpr std::string_view kEventSynced =
    "UPDATE sync_outbox SET status = 'synced', synced_at = ?3, last_error = NULL WHERE id = ?1 AND local_profile_id = ?2";

constexpr std::string_view kEventFailed =
    "UPDATE sync_outbox SET status = 'failed', attempt_count = COALESCE(attempt_count, 0) + ?3, "
    "last_attempt_at = ?4, last_error = ?5 WHERE id = ?1 AND local_profile_id = ?2";

// ?1 owner, ?2 attempt cap. Only pending and failed events are read, through the status index.
const std::string& count_sql() {
  static const std::string sql = fmt::format(
      "SELECT COALESCE(SUM(e.status = 'pending'), 0), "
      "COALESCE(SUM(CASE WHEN e.status = 'pending' THEN {held} ELSE 0 END), 0), "
      "COALESCE(SUM(e.status = 'failed' AND COALESCE(e.attempt_count, 0) < ?2), 0), "
      "COALESCE(SUM(e.status = 'failed' AND COALESCE(e.attempt_count, 0) >= ?2), 0), "
      "MIN(CASE WHEN e.status = 'pending' THEN e.created_at END) "
      "FROM sync_outbox e WHERE e.local_profile_id = ?1 AND e.status IN ('pending', 'failed')",
      fmt::arg("held", held_back("e")));
  return sql;
}

const std::string& all_syncing_sql() {
  static const std::string sql = "UPDATE sync_outbox SET status = 'syncing', last_attempt_at = ?2, last_error = NULL "
                                 "WHERE local_profile_id = ?1 AND (status = 'pending' OR status = 'failed')";
  return sql;
}

const std::string& all_synced_sql() {
  static const std::string sql = fmt::format(
      "UPDATE sync_outbox SET status = 'synced', synced_at = ?2, last_error = NULL WHERE local_profile_id = ?1 AND {}",
      open_status(""));
  return sql;
}

const std::string& all_failed_sql() {
  static const std::string sql =
      fmt::format("UPDATE sync_outbox SET status = 'failed', attempt_count = COALESCE(attempt_count, 0) + 1, "
                  "last_attempt_at = ?2, last_error = ?3 WHERE local_profile_id = ?1 AND {}",
                  open_status(""));
  return sql;
}

// The synced tables and how an acknowledgement finds an entity's row. The table names come from
// here only, never from an event or a request.
struct EntityTable {
  std::string_view entity_type;
  std::string_view table;
  // The profile is its own owner: its row is found by id alone.
  bool owner_column;
};
constexpr std::array<EntityTable, 12> kEntityTables = {{
    {"profile", "user_profile", false},
    {"onboarding_response", "onboarding_responses_local", true},
    {"privacy_consent", "privacy_consents_local", true},
    {"client", "clients", true},
    {"project", "projects", true},
    {"time_entry", "time_entries", true},
    {"activity_entry", "activity_entries", true},
    {"app_entry", "app_entries", true},
    {"app_icon", "app_icons", true},
    {"app_category", "app_category_map", true},
    {"focus_template", "focus_templates", true},
    {"autostart_rule", "autostart_rules", true},
}};

// ?1 entity id, then ?2 owner where the table has an owner column.
const std::string& row_synced_sql(std::size_t index) {
  static const std::array<std::string, kEntityTables.size()> sql = [] {
    std::array<std::string, kEntityTables.size()> out;
    for (std::size_t i = 0; i < kEntityTables.size(); ++i) {
      const auto& t = kEntityTables[i];
      out[i] = t.owner_column ? fmt::format("UPDATE {} SET synced = 1 WHERE id = ?1 AND user_id = ?2", t.table)
                              : fmt::format("UPDATE {} SET synced = 1 WHERE id = ?1", t.table);
    }
    return out;
  }();
  return sql[index];
}

// The whole account's rows, in the order the snapshot mark writes them: the profile, then the
// other synced tables. ?1 owner.
const std::vector<std::string>& account_rows_sql() {
  static const std::vector<std::string> sql = [] {
    constexpr std::string_view kOrder[] = {
        "projects",        "clients",         "time_entries",    "activity_entries",
        "app_entries",     "app_icons",       "app_category_map", "focus_templates",
        "autostart_rules", "onboarding_responses_local", "privacy_consents_local"};
    std::vector<std::string> out{"UPDATE user_profile SET synced = 1 WHERE id = ?1"};
    for (const auto table : kOrder) out.push_back(fmt::format("UPDATE {} SET synced = 1 WHERE user_id = ?1", table));
    return out;
  }();
  return sql;
}

template <class... Values>
Status run_cached(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = cached_bound(connection, sql, values...);
  if (!statement) return fail(statement.error());
  return statement->run();
}

std::optional<std::size_t> entity_table_index(std::string_view entity_type) {
  const auto found = std::ranges::find(kEntityTables, entity_type, &EntityTable::entity_type);
  if (found == kEntityTables.end()) return std::nullopt;
  return static_cast<std::size_t>(found - kEntityTables.begin());
}

}  // namespace

const std::string& claim_statement() { return claim_sql(); }
const std::string& supersede_statement() { return supersede_sql(); }

Result<std::vector<SyncOutboxEvent>> query_claimable_sync_outbox_events(db::SqliteConnection& connection,
                                                                        std::string_view owner,
                                                                        const ClaimRules& rules) {
  const auto& b = rules.backoff_minutes;
  auto statement = cached_bound(connection, claim_sql(), owner, rules.now, rules.max_attempts, rules.lease_minutes,
                                b[0], b[1], b[2], b[3], b[4], rules.limit);
  if (!statement) return fail(statement.error());
  return collect_rows<SyncOutboxEvent>(*statement);
}

Status supersede_older(db::SqliteConnection& connection, std::string_view owner, const SyncOutboxEvent& event,
                       std::string_view now, std::int64_t lease_minutes) {
  const std::int64_t deleting = event.operation == "delete" ? 1 : 0;
  return run_cached(connection, supersede_sql(), owner, event.entity_type, event.entity_id, deleting,
                    event.created_at.value_or(""), event.id, now, lease_minutes);
}

Status lease(db::SqliteConnection& connection, std::string_view owner, std::string_view id, std::string_view now) {
  return run_cached(connection, lease_sql(), id, owner, now);
}

Result<std::optional<EventTarget>> find_target(db::SqliteConnection& connection, std::string_view owner,
                                               std::string_view id) {
  auto statement = cached_bound(connection, kFindTarget, id, owner);
  if (!statement) return fail(statement.error());
  return find_one<EventTarget>(*statement, [](const db::Statement& row) -> Result<EventTarget> {
    return EventTarget{row.text(0).value_or(""), row.text(1).value_or(""), row.text(2).value_or("")};
  });
}

Result<bool> has_other_open_event(db::SqliteConnection& connection, std::string_view owner, const EventTarget& target,
                                  std::string_view id) {
  auto statement = cached_bound(connection, other_open_sql(), owner, target.entity_type, target.entity_id, id);
  if (!statement) return fail(statement.error());
  auto found = find_one<bool>(*statement, [](const db::Statement& row) -> Result<bool> { return row.int64(0) != 0; });
  if (!found) return fail(found.error());
  return found->value_or(false);
}

Status mark_tombstone_synced(db::SqliteConnection& connection, std::string_view owner, const EventTarget& target) {
  return run_cached(connection, kTombstoneSynced, owner, target.entity_type, target.entity_id);
}

bool is_synced_entity_type(std::string_view entity_type) { return entity_table_index(entity_type).has_value(); }

Status mark_entity_row_synced(db::SqliteConnection& connection, std::string_view owner, const EventTarget& target) {
  const auto index = entity_table_index(target.entity_type);
  if (!index) return fail(Error::internal(fmt::format("no synced table for entity type {}", target.entity_type)));
  if (!kEntityTables[*index].owner_column) return run_cached(connection, row_synced_sql(*index), target.entity_id);
  return run_cached(connection, row_synced_sql(*index), target.entity_id, owner);
}

Status mark_event_synced(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                         std::string_view now) {
  return run_cached(connection, kEventSynced, id, owner, now);
}

Status mark_event_failed(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                         std::int64_t attempt_step, std::string_view now, std::string_view error) {
  return run_cached(connection, kEventFailed, id, owner, attempt_step, now, error);
}

Result<SyncOutboxState> count_events(db::SqliteConnection& connection, std::string_view owner,
                                     std::int64_t max_attempts) {
  auto statement = cached_bound(connection, count_sql(), owner, max_attempts);
  if (!statement) return fail(statement.error());
  auto found = find_one<SyncOutboxState>(*statement);
  if (!found) return fail(found.error());
  return found->value_or(SyncOutboxState{});
}

Status mark_all_syncing(db::SqliteConnection& connection, std::string_view owner, std::string_view now) {
  return done(run_bound(connection, all_syncing_sql(), owner, now));
}

Status mark_all_rows_synced(db::SqliteConnection& connection, std::string_view owner) {
  for (const auto& sql : account_rows_sql())
    if (auto ran = run_bound(connection, sql, owner); !ran) return fail(ran.error());
  return {};
}

Status mark_all_open_synced(db::SqliteConnection& connection, std::string_view owner, std::string_view now) {
  return done(run_bound(connection, all_synced_sql(), owner, now));
}

Status mark_all_open_failed(db::SqliteConnection& connection, std::string_view owner, std::string_view now,
                            std::string_view error) {
  return done(run_bound(connection, all_failed_sql(), owner, now, error));
}

}  // namespace zendaro::sync_outbox_repository
