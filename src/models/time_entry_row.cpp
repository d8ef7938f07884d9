/*
 * Reads time-entry rows out of SQL cells, writes them as JSON and supplies the select list for the
 * query. Cells are found by column name, first through strict readers whose first failure ends the
 * read, then through loose readers that replace a bad cell with an absent value or 0. The select
 * list is generated from the column array, but the JSON writer and the row mapper name the columns
 * by hand, so a new column has to be added to all three places and to the record.
 */
#include "models/time_entry_row.hpp"

#include <fmt/format.h>

#include "models/json_fields.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

using record_fields::RowReader;

// Absent unless the cell holds valid text.
std::optional<std::string> loose_text(const RowCells& row, std::string_view name) {
  // The first column with this name decides; a name the row does not have reads as absent too.
  for (std::size_t i = 0; i < row.names.size(); ++i) {
    if (row.names[i] != name) continue;
    const auto* value = std::get_if<std::string_view>(&row.values[i]);
    // Text that is not valid UTF-8 is treated like a NULL or a number: the value is dropped and
    // the row still loads.
    if (!value || !text::is_valid_utf8(*value)) return std::nullopt;
    // The cell only borrows its text from the statement, so it is copied before the row moves on.
    return std::string(*value);
  }
  return std::nullopt;
}

// 0 unless the cell holds an integer.
std::int64_t loose_integer(const RowCells& row, std::string_view name) {
  for (std::size_t i = 0; i < row.names.size(); ++i) {
    if (row.names[i] != name) continue;
    const auto* value = std::get_if<std::int64_t>(&row.values[i]);
    // Nothing is converted: a REAL 90.0 or a TEXT "90" reads as 0, just as a NULL does.
    return value ? *value : 0;
  }
  return 0;
}

// An integer or NULL; any other storage class is the storage layer's type refusal.
Result<std::optional<std::int64_t>> nullable_integer(const RowCells& row, std::string_view name) {
  for (std::size_t i = 0; i < row.names.size(); ++i) {
    if (row.names[i] != name) continue;
    // NULL is a successful read of an empty optional, which callers must keep apart from the
    // failures below.
    if (std::holds_alternative<std::monostate>(row.values[i])) return std::optional<std::int64_t>{};
    if (const auto* value = std::get_if<std::int64_t>(&row.values[i])) return std::optional<std::int64_t>(*value);
    // The index counts from 0 in the row as selected: with the standard select list, a TEXT
    // duration gives "Invalid column type TEXT at index: 7, name: duration".
    return fail(Error::database(fmt::format("Invalid column type {} at index: {}, name: {}",
                                            storage_class_name(row.values[i]), i, name)));
  }
  // Unlike in the loose readers, a missing column is an error here.
  return fail(Error::database(fmt::format("Invalid column name: {}", name)));
}

}  // namespace

const std::string& time_entry_select_list() {
  // Built once, on the first call; the static lives until program exit, so callers may keep the
  // returned reference.
  static const std::string list = [] {
    std::string out;
    for (const auto column : kTimeEntryColumns) {
      if (!out.empty()) out += ", ";
      out += column;
    }
    return out;
  }();
  return list;
}

void to_json(nlohmann::ordered_json& out, const TimeEntryRow& row) {
  // Key order follows these assignments, not the column array, so both must be changed together.
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["user_id"] = row.user_id;
  out["project_id"] = or_null(row.project_id);
  out["entry_type"] = row.entry_type;
  out["date_local"] = or_null(row.date_local);
  out["start_time"] = row.start_time;
  out["end_time"] = or_null(row.end_time);
  out["duration"] = or_null(row.duration);
  out["is_active"] = row.is_active;
  out["last_activity_at"] = or_null(row.last_activity_at);
  out["productive_time"] = row.productive_time;
  out["idle_time"] = row.idle_time;
  out["note"] = or_null(row.note);
  out["tags"] = or_null(row.tags);
  out["created_at"] = row.created_at;
  out["updated_at"] = row.updated_at;
  out["status"] = or_null(row.status);
  out["last_heartbeat_at"] = or_null(row.last_heartbeat_at);
  out["total_seconds"] = row.total_seconds;
  out["productive_seconds"] = row.productive_seconds;
  out["idle_seconds"] = row.idle_seconds;
  out["break_time"] = row.break_time;
  out["template_id"] = or_null(row.template_id);
  out["context_switches_count"] = row.context_switches_count;
}

Result<TimeEntryRow> map_row(const RowCells& row) {
  const RowReader reader(row);
  TimeEntryRow entry;
  // Strict columns in select order, so a row with several bad cells always names the first.
  auto required_text = [&](std::string_view name, std::string& target) -> Status {
    auto value = reader.text(name, false);
    if (!value) return fail(value.error());
    // The first dereference opens the Result and the second the optional inside it, which relies
    // on the reader refusing NULL when passed false.
    target = std::move(**value);
    return {};
  };
  auto optional_text = [&](std::string_view name, std::optional<std::string>& target) -> Status {
    auto value = reader.text(name, true);
    if (!value) return fail(value.error());
    // Only the Result is opened here, so an empty optional reaches the target as it is.
    target = std::move(*value);
    return {};
  };
  auto required_integer = [&](std::string_view name, std::int64_t& target) -> Status {
    auto value = reader.integer(name);
    if (!value) return fail(value.error());
    target = *value;
    return {};
  };
  if (auto read = required_text("id", entry.id); !read) return fail(read.error());
  if (auto read = required_text("user_id", entry.user_id); !read) return fail(read.error());
  if (auto read = optional_text("project_id", entry.project_id); !read) return fail(read.error());
  if (auto read = required_text("entry_type", entry.entry_type); !read) return fail(read.error());
  if (auto read = required_text("start_time", entry.start_time); !read) return fail(read.error());
  if (auto read = optional_text("end_time", entry.end_time); !read) return fail(read.error());
  // Of the strict integers only duration may be NULL, so it goes through the local helper instead
  // of required_integer.
  auto duration = nullable_integer(row, "duration");
  if (!duration) return fail(duration.error());
  entry.duration = *duration;
  std::int64_t active = 0;
  if (auto read = required_integer("is_active", active); !read) return fail(read.error());
  // Any nonzero integer counts as active: 0 gives false, 1 and 2 both give true.
  entry.is_active = active != 0;
  if (auto read = optional_text("last_activity_at", entry.last_activity_at); !read) return fail(read.error());
  if (auto read = required_integer("productive_time", entry.productive_time); !read) return fail(read.error());
  if (auto read = required_integer("idle_time", entry.idle_time); !read) return fail(read.error());
  if (auto read = optional_text("note", entry.note); !read) return fail(read.error());
  if (auto read = optional_text("tags", entry.tags); !read) return fail(read.error());
  if (auto read = required_text("created_at", entry.created_at); !read) return fail(read.error());
  if (auto read = required_text("updated_at", entry.updated_at); !read) return fail(read.error());

  // From here on no cell can refuse the row. A 0 in the counters below may therefore mean a
  // missing or mistyped value as well as a real zero.
  entry.date_local = loose_text(row, "date_local");
  entry.status = loose_text(row, "status");
  entry.last_heartbeat_at = loose_text(row, "last_heartbeat_at");
  entry.template_id = loose_text(row, "template_id");
  entry.total_seconds = loose_integer(row, "total_seconds");
  entry.productive_seconds = loose_integer(row, "productive_seconds");
  entry.idle_seconds = loose_integer(row, "idle_seconds");
  entry.break_time = loose_integer(row, "break_time");
  entry.context_switches_count = loose_integer(row, "context_switches_count");
  return entry;
}

}  // namespace zendaro
