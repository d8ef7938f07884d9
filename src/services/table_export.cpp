/*
 * Streams one owner's table rows, or text the page already built, into CSV or JSON files.
 * export_table settles the owner, path, format and table, then takes the connection and hands over
 * to export_table_rows. That pulls rows one at a time, lets ExportSink turn them into text, and
 * commits the file only after the sink has finished. Both use the same writer: the function opens
 * and commits it, the sink only fills it. write_export follows the same path rules but needs no
 * rows and no sink.
 */
#include "services/table_export.hpp"

#include <fmt/format.h>

#include <climits>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "services/local_identity.hpp"
#include "services/profile_storage.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace fs = std::filesystem;

namespace {

using text::ascii_lower;

// The result holds no comma, quote or line break, which lets append_csv_cell add it without
// quoting.
std::string blob_text(const BlobCell& blob) { return fmt::format("<blob {} bytes>", blob.bytes); }

}  // namespace

std::optional<ExportFormat> parse_export_format(std::string_view format) {
  // Only the case is evened out, nothing is trimmed: "CSV" is a format, " csv" is not.
  const std::string lower = ascii_lower(format);
  if (lower == "csv") return ExportFormat::Csv;
  if (lower == "json") return ExportFormat::Json;
  return std::nullopt;
}

std::string_view export_format_name(ExportFormat format) { return format == ExportFormat::Csv ? "csv" : "json"; }

namespace {

void append_escaped_csv(std::string& out, std::string_view text) {
  // A text with none of the four special characters is appended in one piece. Otherwise it is
  // wrapped and each inner quote written twice: a "b" becomes "a ""b""".
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// The plain cell text before any quoting; text cells are appended by the caller.
void append_csv_number(std::string& out, const SqlCell& value) {
  // NULL matches neither branch and adds nothing, which is what makes its cell empty.
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    fmt::format_to(std::back_inserter(out), "{}", *integer);
  } else if (const auto* real = std::get_if<double>(&value)) {
    if (std::isnan(*real)) {
      out.append("NaN");
    } else if (std::isinf(*real)) {
      out.append(*real > 0 ? "inf" : "-inf");
    } else {
      // Fixed notation with no precision is the shortest text that reads back the same.
      std::array<char, 512> buffer;
      // Fixed notation can be long: the largest double takes 309 digits, and the tiniest ones need
      // under 330 characters with their leading zeros. The 512 bytes hold them all, so the
      // result's error code is not consulted.
      const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *real, std::chars_format::fixed);
      out.append(buffer.data(), result.ptr);
    }
  }
}

}  // namespace

std::string escape_csv(std::string_view text) {
  std::string out;
  append_escaped_csv(out, text);
  return out;
}

// Gives the bare cell text; the formula guard and the quoting happen only in append_csv_cell.
std::string value_to_csv(const SqlCell& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) return std::string(*text);
  if (const auto* blob = std::get_if<BlobCell>(&value)) return blob_text(*blob);
  std::string out;
  append_csv_number(out, value);
  return out;
}

bool starts_like_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string guard_formula(std::string_view text) {
  if (!starts_like_formula(text)) return std::string(text);
  return "'" + std::string(text);
}

void append_csv_cell(std::string& out, const SqlCell& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    // App names and window titles are other programs' text: a leading apostrophe keeps a
    // spreadsheet from running one as a formula, as the sessions and timesheet CSVs do.
    if (starts_like_formula(*text)) {
      // The guard comes before the quoting so that the apostrophe ends up inside the quotes:
      // =A1,B1 is written as "'=A1,B1".
      append_escaped_csv(out, guard_formula(*text));
    } else {
      append_escaped_csv(out, *text);
    }
  } else if (const auto* blob = std::get_if<BlobCell>(&value)) {
    out.append(blob_text(*blob));
  } else {
    // Numbers and NULL never hold a character that needs quoting.
    append_csv_number(out, value);
  }
}

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A length of 0 means no valid sequence starts at this byte. Only this one byte is replaced
      // and the scan resumes at the next, so valid text after a stray byte survives: a, 0x80, b
      // keeps both letters.
      const std::size_t length = text::utf8_sequence_length(text, i);
      if (length == 0) {
        out.append(text::kReplacementCharacter);
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      default:
        if (c < 0x20) out.append(fmt::format("\\u{:04x}", c));
        else out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  out.push_back('"');
}

void append_json_value(std::string& out, const SqlCell& value) {
  // The last branch takes whatever the others did not, which is the blob. A new alternative in
  // SqlCell would land there too, so it needs its own branch before it.
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.append("null");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          fmt::format_to(std::back_inserter(out), "{}", v);
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(v)) {
            out.append("null");
            return;
          }
          std::array<char, 512> buffer;
          const double magnitude = std::fabs(v);
          // Zero and magnitudes from 1e-5 up to, but not including, 1e16 are written plainly; the
          // rest use an exponent, so 1e16 becomes 1e+16. That form already reads as a real through
          // its e, and only a text such as 2 still needs the ".0" below.
          const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
          const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                            plain ? std::chars_format::fixed : std::chars_format::scientific);
          const std::string_view text(buffer.data(), result.ptr);
          out.append(text);
          // A real stays a real on the way out: 2.0, not 2.
          if (text.find_first_of(".e") == std::string_view::npos) out.append(".0");
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          append_json_string(out, v);
        } else {
          append_json_string(out, blob_text(v));
        }
      },
      value);
}

std::string path_display(const fs::path& path) { return text::replace_invalid_utf8(path.native()); }

bool has_export_extension(const fs::path& path) {
  // Only the last extension counts, so a.csv.gz is refused while A.CSV passes. A file named just
  // .csv has no extension by the filesystem rules, and a name ending in a dot yields "." alone;
  // the size test turns both away.
  const std::string extension = path.filename().extension().string();
  if (extension.size() < 2) return false;
  const std::string lower = ascii_lower(std::string_view(extension).substr(1));
  return lower == "csv" || lower == "json";
}

namespace {

// True when path lies in folder, comparing whole components.
bool is_within(const fs::path& path, const fs::path& folder) {
  // Comparing components instead of raw text keeps /p/exports-old/a.csv from passing as a file in
  // /p/exports, although the one string begins with the other.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

std::expected<fs::path, std::string> resolve_export_path(std::string_view text, const ExportsDir& exports_dir) {
  // The system would stop at the NUL and write a name no check below has seen.
  if (text::has_nul(text)) return std::unexpected(std::string(kExportPathHasNul));
  fs::path path{std::string(text)};
  for (const auto& part : path) {
    if (part.native().size() > NAME_MAX)
      return std::unexpected(fmt::format(fmt::runtime(kExportNameTooLong), NAME_MAX));
  }
  if (path.is_relative()) {
    for (const auto& part : path) {
      // Any ".." is refused, even where the path would end up inside again, as in a/../b.csv. This
      // runs before exports_dir is called, so such a request never asks for the folder.
      if (part == ".." || part.has_root_name() || part.has_root_directory())
        return std::unexpected(std::string(kExportOutsideFolder));
    }
    auto folder = exports_dir();
    if (!folder) return std::unexpected(folder.error().display());
    path = *folder / path;
    // PATH_MAX counts the closing NUL, so a path of exactly that many bytes is already too long.
    // The test stands here because joining the folder has just lengthened the path, and the
    // symlink check below is about to use it.
    if (path.native().size() >= PATH_MAX) return std::unexpected(fmt::format(fmt::runtime(kExportPathTooLong), PATH_MAX));
    // A symlink inside the folder must not carry a relative export somewhere else.
    std::error_code error;
    // Both sides are resolved, since the exports folder may itself be reached through a symlink;
    // comparing its unresolved form with a resolved file would then refuse every relative export.
    // weakly_canonical also accepts a target that does not exist yet, resolving the part that
    // does.
    const fs::path real_folder = fs::weakly_canonical(*folder, error);
    // A second call would reset the error code and hide a failure of the first, so it is skipped
    // once the folder could not be resolved.
    const fs::path real_path = error ? fs::path() : fs::weakly_canonical(path, error);
    if (error || !is_within(real_path, real_folder)) return std::unexpected(std::string(kExportOutsideFolder));
  }
  if (!has_export_extension(path)) return std::unexpected(std::string(kExportExtension));
  if (path.native().size() >= PATH_MAX) return std::unexpected(fmt::format(fmt::runtime(kExportPathTooLong), PATH_MAX));
  if (path.has_parent_path()) {
    std::error_code error;
    // Folders are made only after the containment, extension and length checks, so a path refused
    // by them leaves no new subfolders behind. Folders that already exist are not an error.
    fs::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(fmt::format(fmt::runtime(kExportDirectoryFailed), error.message()));
  }
  return path;
}

}  // namespace zendaro

// ---- export sink ------------------------------------------------------------------------

namespace zendaro {

namespace {
constexpr std::size_t kSinkBlock = 256 * 1024;
}

// The sink keeps a reference to the writer, which must outlive it and be open before the first
// block goes out. The CSV header or the opening bracket only enters the buffer here; nothing
// reaches the writer yet.
ExportSink::ExportSink(ExportFormat format, std::vector<std::string> columns, files::AtomicFileWriter& writer)
    : format_(format), columns_(std::move(columns)), writer_(writer) {
  // Holds column indexes sorted by name, leaving columns_ and the row values in query order: for
  // the columns title, id it becomes 1, 0. JSON rows walk it, CSV rows do not.
  key_order_.resize(columns_.size());
  for (std::size_t i = 0; i < key_order_.size(); ++i) key_order_[i] = i;
  std::stable_sort(key_order_.begin(), key_order_.end(),
                   [this](std::size_t a, std::size_t b) { return columns_[a] < columns_[b]; });
  // A block is flushed only after a whole row has been added, so the buffer runs past kSinkBlock
  // by part of that row. The extra 4096 bytes absorb this for ordinary rows; a longer one just
  // makes the string grow.
  text_.reserve(kSinkBlock + 4096);
  if (format_ == ExportFormat::Csv) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i) text_.push_back(',');
      text_.append(columns_[i]);
    }
    text_.push_back('\n');
  } else {
    text_.push_back('[');
  }
}

std::expected<void, std::string> ExportSink::row(const std::vector<SqlCell>& values) {
  if (format_ == ExportFormat::Csv) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) text_.push_back(',');
      append_csv_cell(text_, values[i]);
    }
    text_.push_back('\n');
  } else {
    // The separator goes before each object rather than after it, because the sink cannot know
    // whether another row follows. rows_ must therefore still be the count of earlier rows here
    // and is raised only further down.
    text_.append(rows_ == 0 ? "\n  {" : ",\n  {");
    bool first = true;
    for (std::size_t index : key_order_) {
      text_.append(first ? "\n    " : ",\n    ");
      first = false;
      append_json_string(text_, columns_[index]);
      text_.append(": ");
      // A row shorter than the column list still gets every key, with null for the missing values.
      append_json_value(text_, index < values.size() ? values[index] : SqlCell{});
    }
    text_.append(first ? "}" : "\n  }");
  }
  ++rows_;
  if (text_.size() >= kSinkBlock) {
    auto written = writer_.write(text_);
    text_.clear();
    if (!written) return written;
  }
  return {};
}

// Call this once, after the last row and before the writer's commit: it closes the JSON array and
// hands over whatever is still buffered, which for a small table is the entire file.
std::expected<void, std::string> ExportSink::finish() {
  if (format_ == ExportFormat::Json) text_.append(rows_ == 0 ? "]" : "\n]");
  auto written = writer_.write(text_);
  text_.clear();
  return written;
}

std::expected<std::int64_t, std::string> export_table_rows(db::SqliteConnection& connection, const ExportTable& table,
                                                           std::string_view owner_id, ExportFormat format,
                                                           const std::filesystem::path& path) {
  // The query is opened before the writer, so a statement that fails to open never touches the
  // target folder.
  auto rows = export_repository::OwnerRows::open(connection, table, owner_id);
  if (!rows) return std::unexpected(rows.error().message());

  files::AtomicFileWriter writer(path, kExportTempPrefix);
  if (auto opened = writer.open(); !opened) return std::unexpected(opened.error());
  ExportSink sink(format, rows->columns(), writer);
  while (true) {
    auto values = rows->next();
    if (!values) return std::unexpected(values.error().message());
    if (*values == nullptr) break;
    // The sink copies the cells into its own text before the next call to next(), so it keeps no
    // view into the row.
    if (auto written = sink.row(**values); !written) return std::unexpected(written.error());
  }
  if (auto finished = sink.finish(); !finished) return std::unexpected(finished.error());
  if (auto committed = writer.commit(); !committed) return std::unexpected(committed.error());
  return sink.rows();
}

// ---- use cases --------------------------------------------------------------------------

namespace {

// The active profile's exports folder, created on demand.
ExportsDir exports_dir_of(db::ProfileStore& store) {
  return [&store] { return ProfileStorage::profile_dir(store, std::string("exports")); };
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const ExportSummary& summary) {
  json = nlohmann::ordered_json::object();
  json["table"] = summary.table;
  json["format"] = export_format_name(summary.format);
  json["file_path"] = summary.file_path;
  json["rows"] = summary.rows;
}

std::expected<ExportSummary, std::string> export_table(const ExportRequest& request, db::ProfileStore& store) {
  auto owner = LocalIdentity::owner_id(store, request.user_id);
  if (!owner) return std::unexpected(owner.error().display());
  const std::string_view requested = text::trim_ascii_white_space(request.file_path);
  if (requested.empty()) return std::unexpected(std::string(kExportPathRequired));
  // The order of these checks decides the reply when several things are wrong: a bad format
  // together with an unknown table answers the format error.
  const auto format = parse_export_format(request.format);
  if (!format) return std::unexpected(std::string(kUnsupportedExportFormat));
  auto path = resolve_export_path(requested, exports_dir_of(store));
  if (!path) return std::unexpected(path.error());
  const ExportTable* source = find_export_table(request.table);
  if (!source) return std::unexpected(std::string(kUnsupportedExportTable));

  // The connection is taken only once every check has passed, so a bad request never waits on
  // another command's work; it is then held for the whole stream.
  return store.answer_on_active([&](db::SqliteConnection& db) -> std::expected<ExportSummary, std::string> {
    auto rows = export_table_rows(db, *source, *owner, *format, *path);
    if (!rows) return std::unexpected(rows.error());
    return ExportSummary{request.table, *format, path_display(*path), *rows};
  });
}

std::expected<std::string, std::string> write_export(std::string_view file_path, std::string_view contents,
                                                     db::ProfileStore& store) {
  const std::string_view requested = text::trim_ascii_white_space(file_path);
  if (requested.empty()) return std::unexpected(std::string(kExportPathRequired));
  auto path = resolve_export_path(requested, exports_dir_of(store));
  if (!path) return std::unexpected(path.error());
  if (!has_export_extension(*path)) return std::unexpected(std::string(kExportExtension));
  files::AtomicFileWriter writer(*path, kExportTempPrefix);
  if (auto opened = writer.open(); !opened) return std::unexpected(opened.error());
  if (auto written = writer.write(contents); !written) return std::unexpected(written.error());
  if (auto committed = writer.commit(); !committed) return std::unexpected(committed.error());
  return path_display(*path);
}

}  // namespace zendaro
