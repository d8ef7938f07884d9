#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/sql_cell.hpp"
#include "database/profile_store.hpp"
#include "repositories/export_repository.hpp"
#include "util/files.hpp"

namespace zendaro {

inline constexpr std::string_view kExportPathRequired = "Export path is required.";
inline constexpr std::string_view kUnsupportedExportFormat = "Unsupported export format.";
inline constexpr std::string_view kUnsupportedExportTable = "Unsupported export table.";
inline constexpr std::string_view kExportExtension = "Exports must be written as .csv or .json files.";
inline constexpr std::string_view kExportOutsideFolder =
    "Relative export paths must stay inside the profile exports folder.";
inline constexpr std::string_view kExportPathHasNul = "Export path must not contain NUL characters.";
// "{}": the longest name the file system takes, in bytes.
inline constexpr std::string_view kExportNameTooLong = "Export file and folder names must be at most {} bytes long.";
// "{}": the longest path the system takes, in bytes.
inline constexpr std::string_view kExportPathTooLong = "Export paths must be shorter than {} bytes.";
// "{}": the operating system's error text.
inline constexpr std::string_view kExportDirectoryFailed = "Failed to create export directory: {}";
// Export files are written through ".zendaro-export-<hex>.part" beside the target.
inline constexpr std::string_view kExportTempPrefix = ".zendaro-export-";

enum class ExportFormat { Csv, Json };
// "csv" or "json" after ASCII lower-casing; anything else is no format.
std::optional<ExportFormat> parse_export_format(std::string_view format);
std::string_view export_format_name(ExportFormat format);

// The tables an export may read: ExportTable and find_export_table, beside their queries.

// A CSV cell: unchanged unless it holds a comma, double quote, LF or CR; then quoted with
// inner quotes doubled.
std::string escape_csv(std::string_view text);
// NULL -> "", integers in decimal, reals as the shortest round-trip text without exponent
// ("2" for 2.0, "NaN", "inf", "-inf"), text as is, blobs as "<blob N bytes>".
std::string value_to_csv(const SqlCell& value);
// The JSON export's value text: reals keep a fraction (2.0), non-finite reals are null, text is
// escaped (invalid UTF-8 replaced), blobs are the string "<blob N bytes>".
void append_json_value(std::string& out, const SqlCell& value);
// True for a text a spreadsheet would run as a formula: it begins with =, +, -, @, tab or CR.
bool starts_like_formula(std::string_view text);
// Such a text with a leading apostrophe; any other text unchanged.
std::string guard_formula(std::string_view text);
// value_to_csv, guard_formula for text cells, then escape_csv, appended without a temporary
// per cell (numbers are never guarded: -5 stays a number).
void append_csv_cell(std::string& out, const SqlCell& value);
void append_json_string(std::string& out, std::string_view text);

// The path's bytes as UTF-8 text with invalid sequences replaced by U+FFFD.
std::string path_display(const std::filesystem::path& path);

// Checks an export path and prepares its folder. Absolute paths are the user's own choice
// (from the save dialog) and are used as given. Relative paths are joined to the exports folder
// that exports_dir hands out, and refused when they climb out of it, also through a symlink.
// A NUL, a name longer than NAME_MAX or a path of PATH_MAX bytes is refused first, before any
// folder is asked for. Errors are the reply texts.
using ExportsDir = std::function<Result<std::filesystem::path>()>;
std::expected<std::filesystem::path, std::string> resolve_export_path(std::string_view path,
                                                                      const ExportsDir& exports_dir);
bool has_export_extension(const std::filesystem::path& path);

// Turns rows into the export file's text as they come, so a large table never sits in memory.
// CSV: a header of the column names, then one line per row, every line ending in LF. JSON: an
// array of objects in two-space pretty form, keys in byte order, "[]" for no rows, no final LF.
class ExportSink {
 public:
  ExportSink(ExportFormat format, std::vector<std::string> columns, files::AtomicFileWriter& writer);

  std::expected<void, std::string> row(const std::vector<SqlCell>& values);
  std::expected<void, std::string> finish();
  std::int64_t rows() const { return rows_; }

 private:
  ExportFormat format_;
  std::vector<std::string> columns_;
  std::vector<std::size_t> key_order_;
  files::AtomicFileWriter& writer_;
  std::string text_;
  std::int64_t rows_ = 0;
};

// Streams the owner's rows of one export table into the file at path (written through a
// temporary name) and answers the number of data rows. The caller holds the connection until
// this returns. SQL failures answer the storage layer's text, file failures the system's.
std::expected<std::int64_t, std::string> export_table_rows(db::SqliteConnection& connection, const ExportTable& table,
                                                           std::string_view owner_id, ExportFormat format,
                                                           const std::filesystem::path& path);

// One export of a table as the page asks for it.
struct ExportRequest {
  std::optional<std::string> user_id;
  std::string table;
  std::string format;
  std::string file_path;
};

// What an export wrote: {"table", "format", "file_path", "rows"} in that order.
struct ExportSummary {
  std::string table;
  ExportFormat format = ExportFormat::Csv;
  std::string file_path;  // path_display of the file written
  std::int64_t rows = 0;
};
void to_json(nlohmann::ordered_json& json, const ExportSummary& summary);

// The whole export: the owner (a request can only confirm it), then the path, format, folder
// and table checks in that order, then the owner's rows streamed to the file while the profile's
// connection is held. Errors are the reply texts.
std::expected<ExportSummary, std::string> export_table(const ExportRequest& request, db::ProfileStore& store);

// Writes text the page made itself to an export path (same path rules; .csv or .json only)
// through a temporary name, and answers the path written as display text. Errors are the
// reply texts.
std::expected<std::string, std::string> write_export(std::string_view file_path, std::string_view contents,
                                                     db::ProfileStore& store);

}  // namespace zendaro
