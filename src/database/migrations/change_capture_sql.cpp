/*
 * Generates the SQL by which row changes queue themselves for sync. The public functions build
 * triggers, or backlog statements over existing rows, from a CapturedTable; the helpers before
 * them supply payload, key, stamp and WHEN fragments. Versioned writes give each clock value its
 * own outbox event, while coalescing writes re-arm one upsert event per row and add a stamped one
 * while a push holds an upsert. The idempotency key decides which events meet, so the trigger and
 * backlog forms must spell it alike. Descriptions are spliced in as raw SQL, so they must hold
 * valid names.
 */
#include "database/migrations/change_capture_sql.hpp"

#include <fmt/format.h>

namespace zendaro::db::migrations {

namespace {
// The statements below fill these fourteen columns by position, so a column added or moved here
// needs the same change in every VALUES or SELECT list that uses it.
constexpr std::string_view kOutboxColumns =
    "id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json, idempotency_key, "
    "status, attempt_count, last_attempt_at, last_error, created_at, synced_at";

// Only pending, failed or synced events are re-armed; one a push is holding stays as it is.
// Spelled as comparisons: an IN list of three or more constants costs an ephemeral b-tree on
// every evaluation, and this runs on every save of a running session.
constexpr std::string_view kRearm =
    "ON CONFLICT(idempotency_key) DO UPDATE SET\n"
    "        payload_json = excluded.payload_json,\n"
    "        status = 'pending',\n"
    "        attempt_count = 0,\n"
    "        last_attempt_at = NULL,\n"
    "        last_error = NULL,\n"
    "        created_at = excluded.created_at,\n"
    "        synced_at = NULL\n"
    "    WHERE sync_outbox.status = 'pending' OR sync_outbox.status = 'failed' OR sync_outbox.status = 'synced'";

std::string upsert_payload(const CapturedTable& t, std::string_view row) {
  // The payload identifies the row's version and does not copy its contents. For a client c7 it is
  // id c7 with its updated_at and sync_version; a table with another clock sends id and that clock
  // alone.
  if (t.clock == "updated_at") {
    return fmt::format("json_object('id', {0}.id, 'updated_at', {0}.updated_at, 'sync_version', {0}.sync_version)",
                       row);
  }
  return fmt::format("json_object('id', {0}.id, '{1}', {0}.{1})", row, t.clock);
}

std::string delete_payload(const CapturedTable& t) {
  // The row is gone once the event is read, so a natural key has to be taken from OLD now. For
  // app_category_map the payload gains app_name next to id.
  if (t.natural_key.empty()) {
    return fmt::format("json_object('id', OLD.id, 'deleted', 1, 'deleted_at', {})", kTriggerNow);
  }
  return fmt::format("json_object('id', OLD.id, '{0}', OLD.{0}, 'deleted', 1, 'deleted_at', {1})", t.natural_key,
                     kTriggerNow);
}

std::string key_prefix(const CapturedTable& t, std::string_view row) {
  // The fragment ends inside an open SQL quote, and the caller closes it with upsert:', upsert' or
  // delete:'. With device d1 and client c7, adding upsert:' and a stamp T gives the key
  // d1:client:c7:upsert:T.
  return fmt::format("ci.device_id || ':{}:' || {}.id || ':", t.entity, row);
}

// Stamp of a versioned insert key: the row's clock, else its creation stamp (or now).
std::string versioned_insert_stamp(const CapturedTable& t, std::string_view row) {
  // A table clocked by updated_at with a usable created_at falls back to that and never to the
  // current time. The others, such as the onboarding responses with answered_at, fall back to
  // kTriggerNow.
  if (t.clock == "updated_at" && t.text_created_at) {
    return fmt::format("COALESCE({0}.updated_at, {0}.created_at)", row);
  }
  return fmt::format("COALESCE({}.{}, {})", row, t.clock, kTriggerNow);
}

std::string clock_or_now(const CapturedTable& t, std::string_view row) {
  // Also fills the event's created_at, so an upsert is dated by the row's clock and not by the
  // moment it was queued, unless the clock is NULL.
  return fmt::format("COALESCE({}.{}, {})", row, t.clock, kTriggerNow);
}

std::string created_or_now(const CapturedTable& t, std::string_view row) {
  // Tries the clock, then created_at, then the current time, so a row without a clock still gets a
  // stamp tied to its creation.
  if (t.text_created_at) return fmt::format("COALESCE({0}.{1}, {0}.created_at, {2})", row, t.clock, kTriggerNow);
  return clock_or_now(t, row);
}

// SQLite has no CREATE OR REPLACE TRIGGER, so dropping first is what lets a later migration
// replace a body under the same name.
std::string drop_trigger(std::string_view name) { return fmt::format("DROP TRIGGER IF EXISTS {};\n", name); }

// A clock value that already has an event queues nothing. Tested here, not only by OR IGNORE: an
// upsert's UPDATE fires the trigger under the outer statement's ABORT, so a taken key would fail
// the write (a row set back to a clock it had, or set twice within one tick of a held clock).
std::string versioned_statement(const CapturedTable& t, std::string_view row, std::string_view stamp,
                               std::string_view from, std::string_view where) {
  // The key is spelled twice, once as the inserted value and once in NOT EXISTS, from the same
  // prefix and stamp. If they drifted apart the test would look for a key that is never written.
  // The row argument is an SQL qualifier: NEW in a trigger, r in a backlog.
  return fmt::format(
      "    INSERT OR IGNORE INTO sync_outbox ({cols})\n"
      "    SELECT lower(hex(randomblob(16))), {row}.{owner}, ci.device_id, '{entity}', {row}.id, 'upsert',\n"
      "           {payload},\n"
      "           {prefix}upsert:' || {stamp},\n"
      "           'pending', 0, NULL, NULL, {created}, NULL\n"
      "    {from}\n"
      "    WHERE {where}\n"
      "      AND NOT EXISTS (SELECT 1 FROM sync_outbox so WHERE so.idempotency_key = {prefix}upsert:' || {stamp});\n",
      fmt::arg("cols", kOutboxColumns), fmt::arg("row", row), fmt::arg("owner", t.owner),
      fmt::arg("entity", t.entity), fmt::arg("payload", upsert_payload(t, row)),
      fmt::arg("prefix", key_prefix(t, row)), fmt::arg("stamp", stamp), fmt::arg("created", clock_or_now(t, row)),
      fmt::arg("from", from), fmt::arg("where", where));
}

// A NULL owner or one without an identity row matches nothing, so the SELECT yields no row and no
// event is queued.
std::string identity_of_new(const CapturedTable& t) { return fmt::format("ci.profile_id = NEW.{}", t.owner); }

constexpr std::string_view kFromIdentity = "FROM canonical_identity ci";

std::string from_table(const CapturedTable& t) {
  // The alias r must agree with the row name the backlog functions pass. The inner join drops rows
  // whose owner has no identity.
  return fmt::format("FROM {} r\n    JOIN canonical_identity ci ON ci.profile_id = r.{}", t.table, t.owner);
}

// The backlog form of the coalescing write, over the rows of a table. The key is stamped only
// while a push holds an upsert of the same row.
std::string coalescing_statement(const CapturedTable& t, std::string_view row, std::string_view syncing_stamp,
                                 std::string_view from, std::string_view where) {
  // The WHERE before the upsert clause is needed by the parser: without it, SQLite would read ON
  // CONFLICT after a SELECT as a join's ON. So the condition passed in must not be empty.
  return fmt::format(
      "    INSERT INTO sync_outbox ({cols})\n"
      "    SELECT lower(hex(randomblob(16))), {row}.{owner}, ci.device_id, '{entity}', {row}.id, 'upsert',\n"
      "           {payload},\n"
      "           CASE WHEN EXISTS (\n"
      "                    SELECT 1 FROM sync_outbox so\n"
      "                    WHERE so.local_profile_id = {row}.{owner} AND so.entity_type = '{entity}'\n"
      "                      AND so.entity_id = {row}.id AND so.operation = 'upsert' AND so.status = 'syncing')\n"
      "                THEN {prefix}upsert:' || {stamp}\n"
      "                ELSE {prefix}upsert'\n"
      "           END,\n"
      "           'pending', 0, NULL, NULL, {created}, NULL\n"
      "    {from}\n"
      "    WHERE {where}\n"
      "    {rearm};\n",
      fmt::arg("cols", kOutboxColumns), fmt::arg("row", row), fmt::arg("owner", t.owner),
      fmt::arg("entity", t.entity), fmt::arg("payload", upsert_payload(t, row)),
      fmt::arg("prefix", key_prefix(t, row)), fmt::arg("stamp", syncing_stamp),
      fmt::arg("created", clock_or_now(t, row)), fmt::arg("from", from), fmt::arg("where", where),
      fmt::arg("rearm", kRearm));
}

// The trigger form of the coalescing write. A single VALUES row, not INSERT ... SELECT: a
// SELECT that reads sync_outbox (the stamped-key test) while inserting into it is first copied
// into an ephemeral table, on every save. The identity test moves into the trigger's WHEN, so
// an owner without an identity row still writes nothing.
std::string coalescing_trigger_statement(const CapturedTable& t, std::string_view syncing_stamp) {
  // There is no FROM here and so no ci to read, which is why key_prefix cannot be used. The key is
  // spelled out by hand and must equal the backlog's: d1:client:c7:upsert, or with :T added while
  // a push holds an upsert. Without an identity row this subquery is NULL, and the trigger's WHEN
  // keeps that case out.
  const std::string device =
      fmt::format("(SELECT device_id FROM canonical_identity WHERE profile_id = NEW.{})", t.owner);
  return fmt::format(
      "    INSERT INTO sync_outbox ({cols})\n"
      "    VALUES (lower(hex(randomblob(16))), NEW.{owner}, {device}, '{entity}', NEW.id, 'upsert',\n"
      "            {payload},\n"
      "            {device} || ':{entity}:' || NEW.id || ':upsert' ||\n"
      "            CASE WHEN EXISTS (\n"
      "                     SELECT 1 FROM sync_outbox so\n"
      "                     WHERE so.local_profile_id = NEW.{owner} AND so.entity_type = '{entity}'\n"
      "                       AND so.entity_id = NEW.id AND so.operation = 'upsert' AND so.status = 'syncing')\n"
      "                 THEN ':' || {stamp}\n"
      "                 ELSE ''\n"
      "            END,\n"
      "            'pending', 0, NULL, NULL, {created}, NULL)\n"
      "    {rearm};\n",
      fmt::arg("cols", kOutboxColumns), fmt::arg("owner", t.owner), fmt::arg("device", device),
      fmt::arg("entity", t.entity), fmt::arg("payload", upsert_payload(t, "NEW")), fmt::arg("stamp", syncing_stamp),
      fmt::arg("created", clock_or_now(t, "NEW")), fmt::arg("rearm", kRearm));
}

std::string when_owner(const CapturedTable& t, std::string_view row) {
  // An empty result means the trigger needs no owner test; the text returned otherwise brings its
  // own newline before BEGIN.
  if (!t.owner_may_be_null) return {};
  return fmt::format("WHEN {}.{} IS NOT NULL\n", row, t.owner);
}

std::string when_clock_changed(const CapturedTable& t) {
  // Comparing with NULL gives NULL, which a WHEN treats as false, so both sides become '' first. A
  // clock going from NULL to T then fires, while NULL to NULL does not. An update that leaves the
  // clock alone queues nothing.
  return fmt::format("WHEN COALESCE(NEW.{0}, '') <> COALESCE(OLD.{0}, '')\n", t.clock);
}

std::string with_identity(std::string when, const CapturedTable& t) {
  const std::string identity =
      fmt::format("EXISTS (SELECT 1 FROM canonical_identity WHERE profile_id = NEW.{})\n", t.owner);
  // A trigger takes a single WHEN, so the identity test either opens it or is joined by AND to the
  // condition already there.
  if (when.empty()) return "WHEN " + identity;
  return when + " AND " + identity;
}
}  // namespace

std::string versioned_insert_trigger(std::string_view name, const CapturedTable& t) {
  return drop_trigger(name) + fmt::format("CREATE TRIGGER {} AFTER INSERT ON {} FOR EACH ROW\n{}BEGIN\n{}END;\n", name,
                                          t.table, when_owner(t, "NEW"),
                                          versioned_statement(t, "NEW", versioned_insert_stamp(t, "NEW"), kFromIdentity,
                                                              identity_of_new(t)));
}

std::string versioned_update_trigger(std::string_view name, const CapturedTable& t) {
  // Needs no owner test of its own: the clock condition takes the WHEN, and an ownerless row finds
  // no identity in the SELECT.
  return drop_trigger(name) + fmt::format("CREATE TRIGGER {} AFTER UPDATE ON {} FOR EACH ROW\n{}BEGIN\n{}END;\n", name,
                                          t.table, when_clock_changed(t),
                                          versioned_statement(t, "NEW", clock_or_now(t, "NEW"), kFromIdentity,
                                                              identity_of_new(t)));
}

std::string coalescing_insert_trigger(std::string_view name, const CapturedTable& t) {
  // On insert the stamp may fall back to created_at, whereas the update trigger goes from the
  // clock straight to the current time. Both share the unstamped key, so a save right after an
  // insert re-arms the same event.
  return drop_trigger(name) +
         fmt::format("CREATE TRIGGER {} AFTER INSERT ON {} FOR EACH ROW\n{}BEGIN\n{}END;\n", name, t.table,
                     with_identity(when_owner(t, "NEW"), t),
                     coalescing_trigger_statement(t, created_or_now(t, "NEW")));
}

std::string coalescing_update_trigger(std::string_view name, const CapturedTable& t) {
  return drop_trigger(name) +
         fmt::format("CREATE TRIGGER {} AFTER UPDATE ON {} FOR EACH ROW\n{}BEGIN\n{}END;\n", name, t.table,
                     with_identity(when_clock_changed(t), t),
                     coalescing_trigger_statement(t, clock_or_now(t, "NEW")));
}

std::string delete_trigger(std::string_view name, const CapturedTable& t) {
  // Reads updated_at by name and not through the description's clock, so the table needs that
  // column whatever its clock is.
  const std::string stamp = t.text_created_at
                                ? fmt::format("COALESCE(OLD.updated_at, OLD.created_at, {})", kTriggerNow)
                                : fmt::format("COALESCE(OLD.updated_at, {})", kTriggerNow);
  // Writes a tombstone and a delete event in one trigger, both only when the owner has an
  // identity. The key uses the row's last clock, as in d1:client:c7:delete:T, while created_at is
  // the time of deletion. The operation is part of the key, so an upsert already queued for the
  // row stays as it is.
  return drop_trigger(name) +
         fmt::format(
             "CREATE TRIGGER {name} AFTER DELETE ON {table} FOR EACH ROW\n{when}BEGIN\n"
             "    INSERT OR IGNORE INTO sync_tombstones (id, entity_type, entity_id, local_profile_id, device_id, "
             "deleted_at, synced)\n"
             "    SELECT lower(hex(randomblob(16))), '{entity}', OLD.id, OLD.{owner}, ci.device_id, {now}, 0\n"
             "    FROM canonical_identity ci\n"
             "    WHERE ci.profile_id = OLD.{owner};\n"
             "    INSERT OR IGNORE INTO sync_outbox ({cols})\n"
             "    SELECT lower(hex(randomblob(16))), OLD.{owner}, ci.device_id, '{entity}', OLD.id, 'delete',\n"
             "           {payload},\n"
             "           {prefix}delete:' || {stamp},\n"
             "           'pending', 0, NULL, NULL, {now}, NULL\n"
             "    FROM canonical_identity ci\n"
             "    WHERE ci.profile_id = OLD.{owner};\n"
             "END;\n",
             fmt::arg("name", name), fmt::arg("table", t.table), fmt::arg("when", when_owner(t, "OLD")),
             fmt::arg("entity", t.entity), fmt::arg("owner", t.owner), fmt::arg("now", kTriggerNow),
             fmt::arg("cols", kOutboxColumns), fmt::arg("payload", delete_payload(t)),
             fmt::arg("prefix", key_prefix(t, "OLD")), fmt::arg("stamp", stamp));
}

std::string queue_versioned_backlog(const CapturedTable& t, std::string_view where) {
  // The condition refers to the row as r and is followed by AND NOT EXISTS, so one containing OR
  // must bring its own parentheses.
  return versioned_statement(t, "r", versioned_insert_stamp(t, "r"), from_table(t), where);
}

std::string queue_coalesced_backlog(const CapturedTable& t, std::string_view where) {
  // Running it again over the same rows meets the same unstamped keys and re-arms those events,
  // including synced ones, instead of adding more.
  return coalescing_statement(t, "r", created_or_now(t, "r"), from_table(t), where);
}

}  // namespace zendaro::db::migrations
