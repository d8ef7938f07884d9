/*
 * Creates, edits, archives and deletes an owner's clients, and links projects to them. A request
 * passes through the cleaning rules first, which trim and cut text but refuse a bad name or rate.
 * The writes run in an immediate transaction, and those that return a client read the stored row
 * back before they commit. A return before the commit means that nothing of the call is kept, so
 * the steps within a call may fail at any point.
 */
#include "services/client_service.hpp"

#include <cmath>

#include "repositories/client_repository.hpp"
#include "repositories/project_repository.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro::client_store {

namespace {

// These limits count characters as text::prefix_chars does. Longer text is cut to the limit
// without an error, so a caller sees the shortening only in the row it gets back.
constexpr std::size_t kNameLimit = 80;
constexpr std::size_t kContactLimit = 80;
constexpr std::size_t kEmailLimit = 80;
constexpr std::size_t kNotesLimit = 2000;
constexpr std::size_t kClientIdLimit = 64;

// Turns a missing row into the kClientNotFound refusal. The writes below call it first as their
// existence check, and again through read_back_and_commit for the answer.
Result<ClientRow> read_client(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  auto found = client_repository::find(connection, owner, id);
  if (!found) return fail(found.error());
  if (!*found) return refuse(kClientNotFound);
  return std::move(**found);
}

// Reads the row back, then commits: a row that is stored is what the page gets.
Result<ClientRow> read_back_and_commit(db::SqliteConnection& connection, db::Transaction& transaction,
                                            const std::string& owner, const std::string& id) {
  // Reading comes before the commit so that a failed read still undoes the write; the other way
  // round, the caller would get an error for a change that had been stored.
  auto row = read_client(connection, owner, id);
  if (!row) return row;
  if (auto committed = transaction.commit(); !committed) return fail(committed.error());
  return row;
}

// The name is checked before the rate, so a request with both wrong is answered with the name's
// refusal. The text fields cannot fail; they are only shortened or dropped.
Result<client_repository::ClientFields> clean_fields(const ClientRequest& request) {
  auto name = clean_name(request.name);
  if (!name) return std::unexpected(name.error());
  auto rate = clean_default_rate(request.default_rate);
  if (!rate) return std::unexpected(rate.error());
  return client_repository::ClientFields{
      .name = std::move(*name),
      .contact_name = clean_text(request.contact_name, kContactLimit),
      .email = clean_text(request.email, kEmailLimit),
      .notes = clean_text(request.notes, kNotesLimit),
      .default_rate = *rate,
  };
}

}  // namespace

// Emptiness is tested after trimming, so a name of spaces is refused like an empty one. The cut
// comes last and therefore never spends its 80 characters on leading white space.
Result<std::string> clean_name(const std::string& name) {
  const std::string_view trimmed = text::trim_white_space(name);
  if (trimmed.empty()) return refuse(kClientNeedsName);
  return std::string(text::prefix_chars(trimmed, kNameLimit));
}

std::optional<std::string> clean_text(const std::optional<std::string>& value, std::size_t limit) {
  auto cleaned = text::clean_optional(value);
  if (!cleaned) return std::nullopt;
  return std::string(text::prefix_chars(*cleaned, limit));
}

// Returns none for "no rate" and an error for a rate that cannot be stored; callers must keep the
// two apart, since none is a valid result.
Result<std::optional<double>> clean_default_rate(std::optional<double> rate) {
  if (!rate) return std::optional<double>{};
  // The finite test has to stand here: NaN compares false with everything, so it would pass both
  // range checks.
  if (!std::isfinite(*rate) || *rate < 0) return refuse(kNegativeDefaultRate);
  // The limit itself is accepted; only a rate above it is refused.
  if (*rate > kMaxRate) return refuse(kDefaultRateTooHigh);
  // A rate of 0 means "no suggestion".
  if (*rate == 0) return std::optional<double>{};
  return rate;
}

Result<std::vector<ClientRow>> get_clients(db::SqliteConnection& connection, const std::string& owner) {
  auto rows = client_repository::list(connection, owner);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

Result<ClientRow> create_client(db::SqliteConnection& connection, const std::string& owner,
                                     const ClientRequest& request, time::Timestamp now) {
  const std::string id = ids::new_uuid_v4();
  const std::string stamp = time::format_offset(now);
  // Cleaning needs no stored data, so it runs before the transaction begins and a refused request
  // never takes the write lock.
  auto fields = clean_fields(request);
  if (!fields) return std::unexpected(fields.error());
  // Both stamps start out equal. The row is built in full here, and what the caller receives is
  // still the copy read back from the store.
  ClientRow row{
      .id = id,
      .user_id = owner,
      .name = std::move(fields->name),
      .contact_name = std::move(fields->contact_name),
      .email = std::move(fields->email),
      .notes = std::move(fields->notes),
      .default_rate = fields->default_rate,
      .status = "active",
      .archived_at = std::nullopt,
      .created_at = stamp,
      .updated_at = stamp,
      .synced = 0,
      .sync_version = 1,
  };
  // Immediate mode takes SQLite's write lock at the start, so a busy database shows up here and
  // not halfway through the writes.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto inserted = client_repository::insert(connection, row); !inserted)
    return std::unexpected(inserted.error());
  return read_back_and_commit(connection, *transaction, owner, id);
}

Result<ClientRow> update_client(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& id, const ClientRequest& request, time::Timestamp now) {
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  // An unknown id is answered before any check of the fields.
  if (auto found = read_client(connection, owner, id); !found) return found;
  // Unlike create, cleaning happens inside the transaction here, because the lookup of the id has
  // to answer first. A refusal leaves without a commit.
  auto fields = clean_fields(request);
  if (!fields) return std::unexpected(fields.error());
  if (auto written =
          client_repository::update_fields(connection, owner, id, *fields, time::format_offset(now));
      !written)
    return std::unexpected(written.error());
  return read_back_and_commit(connection, *transaction, owner, id);
}

Result<ClientRow> set_client_notes(db::SqliteConnection& connection, const std::string& owner,
                                        const std::string& id, const std::optional<std::string>& notes,
                                        time::Timestamp now) {
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto found = read_client(connection, owner, id); !found) return found;
  // Absent or blank notes clear the stored ones; the client's other editable fields are not passed
  // and so cannot be changed by this call.
  if (auto written = client_repository::update_notes(connection, owner, id, clean_text(notes, kNotesLimit),
                                                             time::format_offset(now));
      !written)
    return std::unexpected(written.error());
  return read_back_and_commit(connection, *transaction, owner, id);
}

Result<ClientRow> set_client_status(db::SqliteConnection& connection, const std::string& owner,
                                         const std::string& id, bool archived, time::Timestamp now) {
  // One stamp serves both columns, so after archiving archived_at equals updated_at. Making the
  // client active again sets archived_at to none.
  const std::string stamp = time::format_offset(now);
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto found = read_client(connection, owner, id); !found) return found;
  // Archiving again moves archived_at to now: it marks the latest archive.
  const std::optional<std::string> archived_at = archived ? std::optional<std::string>(stamp) : std::nullopt;
  if (auto written = 
          client_repository::update_status(connection, owner, id, archived ? "archived" : "active", archived_at, stamp);
      !written)
    return std::unexpected(written.error());
  return read_back_and_commit(connection, *transaction, owner, id);
}

Result<DeleteClientOutcome> delete_client(db::SqliteConnection& connection, const std::string& owner,
                                               const std::string& id, time::Timestamp now) {
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto found = read_client(connection, owner, id); !found) return std::unexpected(found.error());
  // Projects are detached while the client row still exists, so none is left pointing at a deleted
  // client. The count of detached projects is kept for the answer.
  auto detached = client_repository::detach_projects(connection, owner, id, time::format_offset(now));
  if (!detached) return fail(detached.error());
  if (auto dropped = client_repository::drop_unsent_upserts(connection, owner, id); !dropped)
    return std::unexpected(dropped.error());
  if (auto deleted = client_repository::delete_row(connection, owner, id); !deleted)
    return std::unexpected(deleted.error());
  // Detaching, dropping the uploads and deleting take effect together here. A failure in one of
  // them leaves the client with its projects still linked.
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return DeleteClientOutcome{*detached};
}

Result<void> set_project_client(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& project_id, const std::optional<std::string>& client_id,
                                     time::Timestamp now) {
  // A blank id becomes none, which unlinks the project and skips the client lookup below.
  const std::optional<std::string> client = clean_text(client_id, kClientIdLimit);
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (client) {
    // Archived clients are accepted.
    auto known = client_repository::exists(connection, owner, *client);
    // A failed lookup and an unknown client are separate answers: the first is a store error, the
    // second a refusal the page can show.
    if (!known) return fail(known.error());
    if (!*known) return refuse(kClientNotFound);
  }
  auto changed = project_repository::set_client(connection, owner, project_id, client, time::format_offset(now));
  if (!changed) return fail(changed.error());
  // No changed row means that the owner has no such project. The client is checked first, so when
  // both ids are unknown the answer names the client.
  if (*changed == 0) return refuse(kProjectNotFound);
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return {};
}

}  // namespace zendaro::client_store
