/*
 * Reads the owner's local rows as JSON, and the pull cursors as structs, for the sync.
 * table_snapshot prepares one query, binds the owner, works out the key order once and then passes
 * each cell through sqlite_value_to_json. pull_cursors needs no owner and copies sync_state column
 * by column. Both return the full result or the first error, so rows read before a failure are
 * dropped.
 */
#include "repositories/sync_snapshot_repository.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "util/text.hpp"

namespace zendaro::sync_snapshot_repository {

using nlohmann::ordered_json;

namespace {

constexpr std::string_view kCursors =
    "SELECT entity_type, last_pulled_at, last_pulled_id, last_pulled_xid, last_pulled_seq FROM sync_state "
    "ORDER BY entity_type ASC";

// Two digits a byte, high half first: the byte 0x2f becomes "2f". The loop variable is unsigned
// because a signed byte from 0x80 up would index kDigits with a negative number.
std::string hex_of(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0f]);
  }
  return out;
}

// By default nlohmann's serializer throws on invalid UTF-8, so a bad text is repaired before it
// becomes a JSON string.
ordered_json text_json(std::string_view text) {
  if (text::is_valid_utf8(text)) return ordered_json(std::string(text));
  return ordered_json(text::replace_invalid_utf8(text));
}

}  // namespace

ordered_json sqlite_value_to_json(const db::Statement& row, int column) {
  const SqlCell cell = row.cell(column);
  if (const auto* integer = std::get_if<std::int64_t>(&cell)) return *integer;
  if (const auto* real = std::get_if<double>(&cell)) return std::isfinite(*real) ? ordered_json(*real) : nullptr;
  if (const auto* text = std::get_if<std::string_view>(&cell)) return text_json(*text);
  if (std::holds_alternative<BlobCell>(cell)) return hex_of(row.blob(column));
  return nullptr;
}

Result<SyncTableSnapshot> table_snapshot(db::SqliteConnection& connection, std::string_view entity_type,
                                         std::string_view sql, std::string_view owner) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  // Checked before binding, since SQLite treats an unbound parameter as NULL: a second one would
  // quietly match nothing instead of failing.
  if (const int parameters = statement->parameter_count(); parameters != 1) {
    return fail(Error::from_sqlite(
        SQLITE_RANGE, fmt::format("snapshot query takes {} parameters; it must take exactly 1", parameters)));
  }
  // The keys in ascending byte order, worked out once per table rather than sorted per row.
  const int columns = statement->column_count();
  std::vector<std::string> names(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) names[static_cast<std::size_t>(i)] = std::string(statement->column_name(i));
  std::vector<int> order(static_cast<std::size_t>(columns));
  std::iota(order.begin(), order.end(), 0);
  // Stable, so columns that share a name stay in query order and end up side by side. For the
  // columns id, name, id the order is 0, 2, 1, and the row loop need only compare with the last
  // field to skip column 2.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
  });
  if (auto bound = statement->bind(1, owner); !bound) return fail(bound.error());

  SyncTableSnapshot out{.entity_type = std::string(entity_type)};
  // get_ref throws on a type mismatch, so this relies on SyncTableSnapshot starting rows as an
  // array.
  auto& rows = out.rows.get_ref<ordered_json::array_t&>();
  while (true) {
    auto more = statement->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    ordered_json object = ordered_json::object();
    // Appended in key order straight onto the map's vector: its own insert searches every key.
    auto& fields = static_cast<ordered_json::object_t::Container&>(object.get_ref<ordered_json::object_t&>());
    fields.reserve(static_cast<std::size_t>(columns));
    for (int column : order) {
      const std::string& name = names[static_cast<std::size_t>(column)];
      // A name that repeats (a query's own alias) keeps its first value, as an object insert would.
      if (!fields.empty() && fields.back().first == name) continue;
      fields.emplace_back(name, sqlite_value_to_json(*statement, column));
    }
    rows.push_back(std::move(object));
  }
  return out;
}

Result<std::vector<CloudPullCursor>> pull_cursors(db::SqliteConnection& connection) {
  auto statement = connection.prepare(kCursors);
  if (!statement) return fail(statement.error());
  std::vector<CloudPullCursor> out;
  while (true) {
    auto more = statement->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    CloudPullCursor cursor;
    cursor.entity_type = statement->text(0).value_or("");
    cursor.last_pulled_at = statement->text(1);
    cursor.last_pulled_id = statement->text(2);
    cursor.last_pulled_xid = statement->text(3);
    // A NULL leaves the field at its default instead of being read as a number.
    if (!statement->is_null(4)) cursor.last_pulled_seq = statement->int64(4);
    out.push_back(std::move(cursor));
  }
  return out;
}

}  // namespace zendaro::sync_snapshot_repository
