#include "services/local_identity.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <mutex>

#include "database/connection.hpp"
#include "util/time.hpp"

#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro {

Result<std::string> owner_for_request(std::string_view product_user_id, std::optional<std::string> requested) {
  std::string owner(text::trim_white_space(product_user_id));
  if (!requested) return owner;
  const std::string_view asked = text::trim_white_space(*requested);
  if (asked.empty() || asked == kLegacyLocalUserId || asked == owner) return owner;
  return fail(Error::validation(std::string(kRequestedUserIdMismatch)));
}

std::string new_profile_id() { return ids::new_uuid_v4(); }

std::string new_device_id() { return fmt::format("{}-{}", ids::new_uuid_v4(), ids::new_uuid_v4()); }


namespace {

using db::SqliteConnection;

std::mutex& cache_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<CanonicalIdentity>& cache() {
  static std::optional<CanonicalIdentity> identity;
  return identity;
}

std::optional<CanonicalIdentity> read_identity(db::Statement& stmt, int first) {
  auto profile_id = stmt.text(first);
  auto device_id = stmt.text(first + 1);
  if (!profile_id || !device_id) return std::nullopt;
  return CanonicalIdentity{std::move(*profile_id), std::move(*device_id), stmt.text(first + 2)};
}

Error null_identity_column() {
  return Error::database("Invalid column type Null for a local identity's profile_id or device_id");
}

Result<std::optional<CanonicalIdentity>> active_row(SqliteConnection& root) {
  auto stmt = root.prepare("SELECT profile_id, device_id, auth_user_id FROM canonical_identity WHERE is_active = 1 LIMIT 1");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<CanonicalIdentity>{};
  auto identity = read_identity(*stmt, 0);
  if (!identity) return fail(null_identity_column());
  return identity;
}

// No active row: the most recently updated identity becomes the active one.
Result<std::optional<CanonicalIdentity>> activate_newest(SqliteConnection& root) {
  std::int64_t id = 0;
  CanonicalIdentity identity;
  {
    auto stmt = root.prepare(
        "SELECT id, profile_id, device_id, auth_user_id FROM canonical_identity "
        "ORDER BY updated_at DESC, id DESC LIMIT 1");
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<CanonicalIdentity>{};
    id = stmt->int64(0);
    auto read = read_identity(*stmt, 1);
    if (!read) return fail(null_identity_column());
    identity = std::move(*read);
  }
  const std::string now = time::format_offset(time::now());
  auto tx = db::Transaction::begin(root);
  if (!tx) return fail(tx.error());
  if (auto off = root.exec("UPDATE canonical_identity SET is_active = 0"); !off) return fail(off.error());
  auto stmt = root.prepare("UPDATE canonical_identity SET is_active = 1, updated_at = ?2 WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  Status ran = stmt->bind(1, id);
  if (ran) ran = stmt->bind(2, now);
  if (ran) ran = stmt->run();
  if (!ran) return fail(ran.error());
  if (auto done = tx->commit(); !done) return fail(done.error());
  return std::optional<CanonicalIdentity>(std::move(identity));
}

// An empty identity table: adopt the oldest real profile, or make a first one.
Result<CanonicalIdentity> create_first_identity(SqliteConnection& root) {
  const std::string now = time::format_offset(time::now());
  auto tx = db::Transaction::begin(root);
  if (!tx) return fail(tx.error());
  auto oldest = root.query_text("SELECT id FROM user_profile WHERE id <> 'local-user' ORDER BY created_at ASC LIMIT 1");
  if (!oldest) return fail(oldest.error());
  const std::string profile_id = oldest->has_value() ? **oldest : new_profile_id();
  // The idle threshold holds seconds: 120 is the record's own default, where 10 would count
  // every pause to read as idle.
  auto profile = root.prepare(
      "INSERT OR IGNORE INTO user_profile (id, display_name, email, avatar_url, onboarding_step, "
      "onboarding_completed, work_schedule, timezone, daily_goal_hours, notifications_enabled, "
      "idle_reminder_enabled, idle_threshold_minutes, break_reminder_enabled, break_interval_minutes, "
      "data_retention_days, created_at, updated_at, synced, sync_version) "
      "VALUES (?1, ?2, NULL, NULL, NULL, 0, ?3, 'UTC', 8.0, 1, 1, 120, 0, 50, 90, ?4, ?4, 0, 1)");
  if (!profile) return fail(profile.error());
  Status ran = profile->bind(1, profile_id);
  if (ran) ran = profile->bind(2, kLocalUserDisplayName);
  if (ran) ran = profile->bind(3, default_work_schedule_json());
  if (ran) ran = profile->bind(4, now);
  if (ran) ran = profile->run();
  if (!ran) return fail(ran.error());
  CanonicalIdentity identity{profile_id, new_device_id(), std::nullopt};
  auto insert = root.prepare(
      "INSERT INTO canonical_identity (profile_id, device_id, auth_user_id, is_active, created_at, updated_at) "
      "VALUES (?1, ?2, NULL, 1, ?3, ?3)");
  if (!insert) return fail(insert.error());
  ran = insert->bind(1, identity.profile_id);
  if (ran) ran = insert->bind(2, identity.device_id);
  if (ran) ran = insert->bind(3, now);
  if (ran) ran = insert->run();
  if (!ran) return fail(ran.error());
  if (auto done = tx->commit(); !done) return fail(done.error());
  return identity;
}

}  // namespace

std::string default_work_schedule_json() {
  nlohmann::ordered_json week = nlohmann::ordered_json::object();
  for (const char* day : {"monday", "tuesday", "wednesday", "thursday", "friday"})
    week[day] = {{"enabled", true}, {"start", "09:00"}, {"end", "17:00"}};
  for (const char* day : {"saturday", "sunday"}) week[day] = {{"enabled", false}, {"start", nullptr}, {"end", nullptr}};
  return week.dump();
}

Result<CanonicalIdentity> LocalIdentity::resolve_on(SqliteConnection& root) {
  auto active = active_row(root);
  if (!active) return fail(active.error());
  if (*active) return std::move(**active);
  auto newest = activate_newest(root);
  if (!newest) return fail(newest.error());
  if (*newest) return std::move(**newest);
  return create_first_identity(root);
}

Result<CanonicalIdentity> LocalIdentity::resolve() {
  {
    std::lock_guard<std::mutex> lock(cache_mutex());
    if (cache()) return *cache();
  }
  // The root work runs without the cache lock, so the cache lock is never held while the
  // root lock is taken.
  Result<CanonicalIdentity> identity = [] () -> Result<CanonicalIdentity> {
    auto root = db::DatabaseConnection::root();
    if (!root) return fail(root.error());
    auto locked = (*root)->lock();
    if (!locked) return fail(Error::internal("Failed to lock database connection: " + locked.error().message()));
    auto resolved = resolve_on(**locked);
    if (!resolved) return resolved;
    // Stored while the root is still held, so a later clear cannot be undone by this store.
    if (auto stored = store_cache(*resolved); !stored) return fail(stored.error());
    return resolved;
  }();
  return identity;
}

Result<std::string> LocalIdentity::resolve_user_id(std::optional<std::string> requested) {
  auto identity = resolve();
  if (!identity) return fail(identity.error());
  return owner_for_request(identity->product_user_id(), std::move(requested));
}

Status LocalIdentity::store_cache(CanonicalIdentity identity) {
  std::lock_guard<std::mutex> lock(cache_mutex());
  cache() = std::move(identity);
  return {};
}

Status LocalIdentity::clear_cache() {
  std::lock_guard<std::mutex> lock(cache_mutex());
  cache().reset();
  return {};
}

std::expected<bool, std::string> LocalIdentity::device_has_linked_account() {
  auto root = db::DatabaseConnection::root();
  if (!root) return std::unexpected(root.error().display());
  auto locked = (*root)->lock();
  if (!locked) return std::unexpected(locked.error().message());
  auto linked = (*locked)->query_int(
      "SELECT EXISTS(SELECT 1 FROM canonical_identity WHERE auth_user_id IS NOT NULL OR last_auth_user_id IS NOT NULL)");
  if (!linked) return std::unexpected(linked.error().message());
  return linked->value_or(0) != 0;
}

}  // namespace zendaro
