/*
 * Decides which local identity owns the data in a store's root database, creating one when there
 * is none, and holds requested owner ids against it. A lookup goes to the store's cache first; on
 * a miss it locks the root connection, resolves the identity there and caches it before the lock
 * is released. Resolving tries the active row, then the newest row, then a first profile and
 * identity, and both fallbacks write in a transaction of their own. The linked-account check reads
 * the root directly and leaves the cache alone.
 */
#include "services/local_identity.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "repositories/identity_repository.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"
#include "util/text.hpp"

namespace zendaro {

Result<std::string> owner_for_request(std::string_view product_user_id, std::optional<std::string> requested) {
  std::string owner(text::trim_white_space(product_user_id));
  if (!requested) return owner;
  // The match is exact after trimming: with owner "u1", a request for " u1 " passes and "U1" is
  // refused.
  const std::string_view asked = text::trim_white_space(*requested);
  if (asked.empty() || asked == kLegacyLocalUserId || asked == owner) return owner;
  return fail(Error::validation(std::string(kRequestedUserIdMismatch)));
}

std::string new_profile_id() { return ids::new_uuid_v4(); }

std::string new_device_id() { return fmt::format("{}-{}", ids::new_uuid_v4(), ids::new_uuid_v4()); }


namespace {

using db::SqliteConnection;

// No active row: the most recently updated identity becomes the active one.
Result<std::optional<CanonicalIdentity>> activate_newest(SqliteConnection& root) {
  auto newest = identity_repository::find_newest(root);
  if (!newest) return fail(newest.error());
  // The empty optional is no error: it tells resolve_on that there is no row to activate, so a
  // first identity has to be made.
  if (!*newest) return std::optional<CanonicalIdentity>{};
  const std::string now = time::format_offset(time::now());
  auto tx = db::Transaction::begin(root);
  if (!tx) return fail(tx.error());
  if (auto activated = identity_repository::activate(root, (*newest)->row_id, now); !activated)
    return fail(activated.error());
  if (auto done = tx->commit(); !done) return fail(done.error());
  // This is the row as read before the activation; it is not read again.
  return std::optional<CanonicalIdentity>(std::move((*newest)->identity));
}

// An empty identity table: adopt the oldest real profile, or make a first one.
Result<CanonicalIdentity> create_first_identity(SqliteConnection& root) {
  const std::string now = time::format_offset(time::now());
  auto tx = db::Transaction::begin(root);
  if (!tx) return fail(tx.error());
  auto oldest = identity_repository::oldest_profile_id(root);
  if (!oldest) return fail(oldest.error());
  // An adopted id goes through the insert below as well, so that call relies on the repository
  // accepting an id that already has a profile.
  const std::string profile_id = oldest->has_value() ? **oldest : new_profile_id();
  identity_repository::NewProfile profile;
  profile.id = profile_id;
  profile.display_name = kLocalUserDisplayName;
  profile.work_schedule = default_work_schedule_json();
  if (auto made = identity_repository::insert_profile(root, profile, now); !made) return fail(made.error());
  // The device id is new even when the profile is an adopted one.
  CanonicalIdentity identity{profile_id, new_device_id(), std::nullopt};
  if (auto inserted = identity_repository::insert_active(root, identity, now); !inserted)
    return fail(inserted.error());
  // Profile and identity share this commit, so neither is committed without the other.
  if (auto done = tx->commit(); !done) return fail(done.error());
  return identity;
}

}  // namespace

std::string default_work_schedule_json() {
  // The ordered type keeps insertion order, so the text runs from monday to sunday; plain
  // nlohmann::json would sort the days by name.
  nlohmann::ordered_json week = nlohmann::ordered_json::object();
  for (const char* day : {"monday", "tuesday", "wednesday", "thursday", "friday"})
    week[day] = {{"enabled", true}, {"start", "09:00"}, {"end", "17:00"}};
  for (const char* day : {"saturday", "sunday"}) week[day] = {{"enabled", false}, {"start", nullptr}, {"end", nullptr}};
  return week.dump();
}

// An error at one step ends the search instead of falling through, so a failed read cannot lead to
// a second identity being created.
Result<CanonicalIdentity> LocalIdentity::resolve_on(SqliteConnection& root) {
  auto active = identity_repository::find_active(root);
  if (!active) return fail(active.error());
  if (*active) return std::move(**active);
  auto newest = activate_newest(root);
  if (!newest) return fail(newest.error());
  if (*newest) return std::move(**newest);
  return create_first_identity(root);
}

Result<CanonicalIdentity> LocalIdentity::active(db::ProfileStore& store) {
  if (auto cached = store.cached_identity()) return std::move(*cached);
  // The root work runs without the cache lock, so the cache lock is never held while the
  // root lock is taken.
  auto root = store.root();
  if (!root) return fail(root.error());
  // `locked` lives until the return, so one hold of the root covers both the resolving and the
  // caching.
  auto locked = db::lock_connection(**root);
  if (!locked) return fail(locked.error());
  auto resolved = resolve_on(**locked);
  // A failure is not cached; the next call tries the root again.
  if (!resolved) return resolved;
  // Stored while the root is still held, so a later clear cannot be undone by this store.
  store.cache_identity(*resolved);
  return resolved;
}

Result<std::string> LocalIdentity::owner_id(db::ProfileStore& store, std::optional<std::string> requested) {
  auto identity = active(store);
  if (!identity) return fail(identity.error());
  return owner_for_request(identity->product_user_id(), std::move(requested));
}

Status LocalIdentity::clear_cache(db::ProfileStore& store) {
  store.clear_identity_cache();
  return {};
}

std::expected<bool, std::string> LocalIdentity::device_has_linked_account(db::ProfileStore& store) {
  auto root = store.root();
  if (!root) return std::unexpected(root.error().display());
  auto locked = (*root)->lock();
  if (!locked) return std::unexpected(locked.error().message());
  auto linked = identity_repository::any_linked(**locked);
  if (!linked) return std::unexpected(linked.error().message());
  return *linked;
}

}  // namespace zendaro
