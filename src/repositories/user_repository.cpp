/*
 * Maps UserProfile records to user_profile rows and back on a connection the caller passes in.
 * Lookups by id or e-mail share one helper that prepares, binds, steps once and maps the row by
 * column name. Create and update build their SQL and their bound values from the same field
 * selection, so value n meets placeholder n. A failed step hands its error straight back, and an
 * update, delete or single lookup that finds no row answers NotFound.
 */
#include "repositories/user_repository.hpp"

#include "repositories/bound_statement.hpp"

#include <fmt/format.h>

#include <variant>


namespace zendaro {

namespace {

// The columns come from the profile's field list: an insert names the kInserted ones, and every
// other column takes its table default.
const std::string& create_sql() {
  static const std::string sql = record_fields::insert_sql<UserProfile>("user_profile", kInserted);
  return sql;
}

// An update writes the kUpdated columns; id, created_at and the sync columns never come from the
// record, and updated_at and the sync columns are stamped here.
const std::string& update_sql() {
  // Placeholders count from 1 and each assignment keeps its trailing comma. With two columns a and
  // b the list reads "a = ?1, b = ?2, ", and the stamp follows as ?3 and the id as ?4. The update
  // function binds by the same arithmetic, so the two must change together.
  static const std::string sql = [] {
    const auto names = record_fields::column_names<UserProfile>(kUpdated);
    std::string sets;
    for (std::size_t i = 0; i < names.size(); ++i) sets += fmt::format("{} = ?{}, ", names[i], i + 1);
    return fmt::format(
        "UPDATE user_profile SET {}updated_at = ?{}, sync_version = sync_version + 1, synced = 0 WHERE id = ?{}", sets,
        names.size() + 1, names.size() + 2);
  }();
  return sql;
}

// The cursor must stand on a row. Names and cells are pushed in one pass, so index i means the
// same column in both lists, whatever order SELECT * yields.
Result<UserProfile> map_current_row(const db::Statement& cursor) {
  RowCells row;
  const int count = cursor.column_count();
  for (int i = 0; i < count; ++i) {
    row.names.push_back(cursor.column_name(i));
    row.values.push_back(cursor.cell(i));
  }
  return map_user_row(row);
}

// The first row of a one-parameter profile query, or NotFound with the given text.
Result<UserProfile> find_profile(db::SqliteConnection& connection, std::string_view sql, std::string_view key,
                             std::string_view not_found) {
  auto cursor = connection.prepare(sql);
  if (!cursor) return fail(cursor.error());
  if (auto bound = cursor->bind(1, key); !bound) return fail(bound.error());
  // Two levels of answer: a failed result is an SQL error, while a successful false means that no
  // row matched.
  auto row = cursor->step();
  if (!row) return fail(row.error());
  // The text arrives as a parameter, so its format cannot be checked at compile time; it must hold
  // no more than the one placeholder for the key.
  if (!*row) return fail(Error::not_found(fmt::format(fmt::runtime(not_found), key)));
  return map_current_row(*cursor);
}

}  // namespace

namespace user_repository {

Result<UserProfile> find_by_id(db::SqliteConnection& connection, std::string_view id) {
  return find_profile(connection, "SELECT * FROM user_profile WHERE id = ?1", id, kUserIdNotFound);
}

// The address is matched as passed, with no trimming or case folding here.
Result<UserProfile> find_by_email(db::SqliteConnection& connection, std::string_view email) {
  return find_profile(connection, "SELECT * FROM user_profile WHERE email = ?1", email, kUserEmailNotFound);
}

Result<UserProfile> create(db::SqliteConnection& connection, const UserProfile& profile) {
  auto values = record_fields::sql_values(profile, kInserted);
  if (!values) return fail(values.error());
  auto statement = connection.prepare(create_sql());
  if (!statement) return fail(statement.error());
  if (auto bound = bind_values(*statement, *values); !bound) return fail(bound.error());
  if (auto done = statement->run(); !done) return fail(done.error());
  return profile;
}

Result<UserProfile> update(db::SqliteConnection& connection, const UserProfile& profile, time::Timestamp now) {
  auto values = record_fields::sql_values(profile, kUpdated);
  if (!values) return fail(values.error());
  const std::string stamp = time::format_offset(now);
  {
    // The statement lives only inside this block and is gone before find_by_id prepares its own.
    auto statement = connection.prepare(update_sql());
    if (!statement) return fail(statement.error());
    if (auto bound = bind_values(*statement, *values); !bound) return fail(bound.error());
    if (auto bound = statement->bind(static_cast<int>(values->size() + 1), stamp); !bound) return fail(bound.error());
    if (auto bound = statement->bind(static_cast<int>(values->size() + 2), profile.id); !bound)
      return fail(bound.error());
    if (auto done = statement->run(); !done) return fail(done.error());
  }
  // SQLite counts a matched row as changed even if the new values equal the old ones, so zero
  // means the id has no row.
  if (connection.changes() == 0) return fail(Error::not_found(fmt::format(fmt::runtime(kUserIdNotFound), profile.id)));
  return find_by_id(connection, profile.id);
}

Status remove(db::SqliteConnection& connection, std::string_view id) {
  auto statement = connection.prepare("DELETE FROM user_profile WHERE id = ?1");
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, id); !bound) return bound;
  if (auto done = statement->run(); !done) return done;
  // Deleting an id that is not there is an error here, not a silent success.
  if (connection.changes() == 0) return fail(Error::not_found(fmt::format(fmt::runtime(kUserIdNotFound), id)));
  return {};
}

// Rows with an equal created_at come in no fixed order.
Result<std::vector<UserProfile>> get_all(db::SqliteConnection& connection) {
  auto cursor = connection.prepare("SELECT * FROM user_profile ORDER BY created_at DESC");
  if (!cursor) return fail(cursor.error());
  return collect_rows<UserProfile>(*cursor, map_current_row);
}

}  // namespace user_repository

}  // namespace zendaro
