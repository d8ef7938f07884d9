/*
 * Pins the exact text the table export writes and the paths it accepts. The cell tests compare
 * single values with literal strings, the path test resolves requests against a temporary exports
 * folder, and the sink tests push rows through an ExportSink into an AtomicFileWriter and read
 * back the committed file. Expected strings are spelled out in full, so a change in number format,
 * key order, quoting or error text shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "temp_dir_support.hpp"
#include "services/table_export.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

using test_support::read_all;
using test_support::TempDir;

// append_json_value adds to a string the caller owns, so it starts from an empty one here to leave
// exactly one value to compare.
std::string json_of(const SqlCell& cell) {
  std::string out;
  append_json_value(out, cell);
  return out;
}

}  // namespace

// Commas with double quotes, a line feed or a carriage return make a field quoted, and inner
// double quotes are doubled. Single quotes and spaces leave the text bare.
TEST(TableExportTest, CsvCells) {
  struct Case {
    std::string_view text;
    std::string_view cell;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {R"(a,"b")", R"("a,""b""")"},
      {"line\nbreak", "\"line\nbreak\""},
      {"carriage\r", "\"carriage\r\""},
      {"'single'", "'single'"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_csv(c.text), c.cell) << c.text;
  // The input has 5 characters; doubling its two quotes makes 7, and the enclosing pair makes 9.
  EXPECT_EQ(escape_csv(R"(a,"b")").size(), 9u);
}

// value_to_csv gives a value's text before any quoting, which is why a,b comes back bare. Doubles
// are written without an exponent and lose an empty fraction: 2.0 gives 2 and 1.5e-7 gives
// 0.00000015. A null gives empty text.
TEST(TableExportTest, CsvValues) {
  struct Case {
    SqlCell value;
    std::string_view text;
  } cases[] = {
      {std::monostate{}, ""},
      {std::int64_t{-42}, "-42"},
      {std::int64_t{std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {2.0, "2"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::string_view("a,b"), "a,b"},
      {BlobCell{3}, "<blob 3 bytes>"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_to_csv(c.value), c.text) << c.text;
}

// A whole double keeps its fraction here, 2.0 and not 2, so it still differs from an integer. JSON
// has no spelling for NaN or the infinities, so they become null. The lone byte FF turns into
// U+FFFD, while the valid two-byte character before it passes through.
TEST(TableExportTest, JsonValues) {
  struct Case {
    SqlCell value;
    std::string_view text;
  } cases[] = {
      {std::monostate{}, "null"},
      {std::int64_t{7}, "7"},
      {2.0, "2.0"},
      {0.25, "0.25"},
      {1e300, "1e+300"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::string_view("say \"hi\"\n\\\x01"), R"("say \"hi\"\n\\\u0001")"},
      {std::string_view("caf\xc3\xa9 \xff"), "\"caf\xc3\xa9 \xef\xbf\xbd\""},
      {BlobCell{16}, R"("<blob 16 bytes>")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_of(c.value), c.text) << c.text;
}

// Format names match in either letter case but are not trimmed, while table names must match to
// the letter.
TEST(TableExportTest, FormatsAndTablesAreFixedLists) {
  EXPECT_EQ(parse_export_format("CSV"), ExportFormat::Csv);
  EXPECT_EQ(parse_export_format("Json"), ExportFormat::Json);
  EXPECT_EQ(parse_export_format("xml"), std::nullopt);
  EXPECT_EQ(parse_export_format(" csv"), std::nullopt);

  for (const char* name : {"time_entries", "app_entries", "project_entries"})
    EXPECT_NE(find_export_table(name), nullptr);
  // A capital, a leading space or trailing SQL makes the name unknown, and the answer is a null
  // pointer that a caller has to test for.
  for (const char* name : {"Time_entries", " time_entries", "user_profile", "time_entries; DROP TABLE x", ""})
    EXPECT_EQ(find_export_table(name), nullptr) << name;
}

// Accepted paths come back resolved with their parent folder made; refused ones answer a fixed
// text and must leave nothing on disk. The cases share one root folder, so the checks after the
// loop see what the whole run left behind.
TEST(TableExportTest, ExportPathRules) {
  TempDir root;
  const fs::path exports = root.path() / "exports";
  fs::create_directories(exports);
  const fs::path outside = root.path() / "outside";
  fs::create_directories(outside);
  // link/x.csv looks as if it stays inside the exports folder, so it can be refused only by
  // following the link.
  fs::create_directory_symlink(outside, exports / "link");
  const ExportsDir dir = [&]() -> Result<fs::path> { return exports; };
  const std::string name_too_long = "Export file and folder names must be at most 255 bytes long.";
  const std::string path_too_long = "Export paths must be shorter than 4096 bytes.";
  std::string deep;  // 21 folders of 200 bytes: every name fits, the path does not
  // 21 folders of 200 bytes plus a slash make 4221 bytes, past the 4096 limit before the root or
  // file name is added.
  for (int i = 0; i < 21; ++i) deep += std::string(200, 'd') + "/";

  // Some inputs break two rules, and the expected text fixes which one answers: ../x.txt gives the
  // folder error, not the extension error, and ../ followed by a NUL gives the NUL error. At the
  // name limit, 251 + 4 bytes is 255 and passes, while 252 + 4 is 256 and fails. Strings with a
  // NUL carry an explicit length, because a plain literal would end at the NUL.
  struct Case {
    std::string path;
    std::string expected;  // the resolved path, or the error text
    bool ok;
  } cases[] = {
      {"report.csv", (exports / "report.csv").string(), true},
      {"./report.json", (exports / "./report.json").string(), true},
      {"report.CSV", (exports / "report.CSV").string(), true},
      {"sub/deeper/r.csv", (exports / "sub/deeper/r.csv").string(), true},
      {"../x.csv", std::string(kExportOutsideFolder), false},
      {"a/../../x.csv", std::string(kExportOutsideFolder), false},
      {"../x.txt", std::string(kExportOutsideFolder), false},
      {"link/x.csv", std::string(kExportOutsideFolder), false},
      {"report.txt", std::string(kExportExtension), false},
      {"report", std::string(kExportExtension), false},
      {".csv", std::string(kExportExtension), false},
      {(root.path() / "abs/a/b.json").string(), (root.path() / "abs/a/b.json").string(), true},
      {(outside / "c.csv").string(), (outside / "c.csv").string(), true},
      // The system stops at a NUL: the extension after it must not count.
      {std::string("report\0.csv", 11), std::string(kExportPathHasNul), false},
      {(root.path() / "abs-nul").string() + std::string("\0.json", 6), std::string(kExportPathHasNul), false},
      {std::string("../\0.csv", 8), std::string(kExportPathHasNul), false},
      // Names the file system cannot hold answer so, not a folder rule.
      {std::string(251, 'n') + ".csv", (exports / (std::string(251, 'n') + ".csv")).string(), true},
      {std::string(252, 'n') + ".csv", name_too_long, false},
      {std::string(300, 'n') + ".csv", name_too_long, false},
      {std::string(300, 'n') + "/r.csv", name_too_long, false},
      {(root.path() / (std::string(300, 'n') + ".json")).string(), name_too_long, false},
      {deep + "r.csv", path_too_long, false},
      {(root.path() / deep / "r.csv").string(), path_too_long, false},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_export_path(c.path, dir);
    if (c.ok) {
      // ASSERT rather than EXPECT, since the lines below dereference the result.
      ASSERT_TRUE(resolved) << c.path << ": " << resolved.error();
      // The comparison is on the text, so ./report.json has to keep its dot: the path is not
      // normalised.
      EXPECT_EQ(resolved->string(), c.expected);
      EXPECT_TRUE(fs::is_directory(resolved->parent_path())) << c.path;
    } else {
      ASSERT_FALSE(resolved) << c.path;
      EXPECT_EQ(resolved.error(), c.expected) << c.path;
    }
  }
  // These are the places refused paths could have touched: the target behind the link, the names
  // cut off at the NUL, and the first folder of the overlong path.
  EXPECT_FALSE(fs::exists(outside / "x.csv"));
  EXPECT_FALSE(fs::exists(root.path() / "abs-nul"));
  EXPECT_FALSE(fs::exists(exports / "report"));
  EXPECT_FALSE(fs::exists(exports / std::string(200, 'd')));

  // When the exports folder cannot be found, that error reaches the caller in place of a path.
  const ExportsDir broken = []() -> Result<fs::path> { return fail(Error::internal("Root database not initialized")); };
  EXPECT_EQ(resolve_export_path("r.csv", broken).error(), "Internal error: Root database not initialized");
  // An absolute path never asks for the profile folder.
  EXPECT_TRUE(resolve_export_path((root.path() / "x.csv").string(), broken));

  // A folder that cannot be made: its parent is a file.
  std::ofstream(root.path() / "plain-file") << "x";
  const auto blocked = resolve_export_path((root.path() / "plain-file/sub/x.csv").string(), dir);
  ASSERT_FALSE(blocked);
  // rfind with position 0 tests for a prefix, so the text after it is left open.
  EXPECT_EQ(blocked.error().rfind("Failed to create export directory: ", 0), 0u) << blocked.error();
}

namespace {

// Runs rows through a sink into a file and answers the file's text.
std::string export_text(ExportFormat format, std::vector<std::string> columns,
                        const std::vector<std::vector<SqlCell>>& rows) {
  // Declared first and so destroyed last: the folder outlives the writer working in it.
  TempDir root;
  const fs::path target = root.path() / "t.out";
  files::AtomicFileWriter writer(target, kExportTempPrefix);
  EXPECT_TRUE(writer.open());
  ExportSink sink(format, std::move(columns), writer);
  for (const auto& row : rows) EXPECT_TRUE(sink.row(row));
  // A row cannot know that it is the last, so the closing bracket of the JSON has to come from
  // finish, which must run before commit.
  EXPECT_TRUE(sink.finish());
  EXPECT_EQ(sink.rows(), static_cast<std::int64_t>(rows.size()));
  EXPECT_TRUE(writer.commit());
  return read_all(target);
}

}  // namespace

// CSV keeps the given column order and ends each line with a line feed. JSON sorts its keys, so
// duration comes before id, and ends without a line feed. A null is an empty field in one and null
// in the other.
TEST(TableExportTest, SinkWritesCsvAndPrettyJson) {
  const std::vector<std::string> columns = {"id", "note", "duration", "rate"};
  const std::vector<std::vector<SqlCell>> rows = {
      {std::string_view("e1"), std::string_view(R"(a,"b")"), std::int64_t{3600}, 2.0},
      {std::string_view("e2"), std::monostate{}, std::int64_t{-1}, 0.5},
  };
  EXPECT_EQ(export_text(ExportFormat::Csv, columns, rows),
            "id,note,duration,rate\n"
            "e1,\"a,\"\"b\"\"\",3600,2\n"
            "e2,,-1,0.5\n");
  EXPECT_EQ(export_text(ExportFormat::Json, columns, rows),
            "[\n"
            "  {\n"
            "    \"duration\": 3600,\n"
            "    \"id\": \"e1\",\n"
            "    \"note\": \"a,\\\"b\\\"\",\n"
            "    \"rate\": 2.0\n"
            "  },\n"
            "  {\n"
            "    \"duration\": -1,\n"
            "    \"id\": \"e2\",\n"
            "    \"note\": null,\n"
            "    \"rate\": 0.5\n"
            "  }\n"
            "]");
  // With no rows, CSV still has its header line and JSON shrinks to a bare pair of brackets.
  EXPECT_EQ(export_text(ExportFormat::Csv, columns, {}), "id,note,duration,rate\n");
  EXPECT_EQ(export_text(ExportFormat::Json, columns, {}), "[]");
}

TEST(TableExportTest, SinkStreamsLargeExportsInBlocks) {
  std::vector<std::vector<SqlCell>> rows(20000, {std::string_view("some text, quoted"), std::int64_t{12345}, 1.25});
  const std::string text = export_text(ExportFormat::Csv, {"a", "b", "c"}, rows);
  // A 6-byte header plus 20000 rows of 31 bytes is 620006 bytes, so a dropped or repeated block
  // changes the size.
  EXPECT_EQ(text.size(), 6 + rows.size() * std::string_view("\"some text, quoted\",12345,1.25\n").size());
  // The last 31 bytes are one whole row, which shows that the tail was written out too.
  EXPECT_EQ(text.substr(text.size() - 31), "\"some text, quoted\",12345,1.25\n");
}

// Text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front. The
// guard goes inside the quotes when the field also needs quoting, and a later = as in a=b changes
// nothing.
TEST(TableExportTest, CsvTextCellsThatWouldRunAsFormulasAreGuarded) {
  struct Case {
    SqlCell value;
    std::string_view cell;
  } cases[] = {
      {std::string_view("=HYPERLINK(\"http://x\")"), "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {std::string_view("+1"), "'+1"},
      {std::string_view("-2+3"), "'-2+3"},
      {std::string_view("@SUM(A1)"), "'@SUM(A1)"},
      {std::string_view("\tcmd"), "'\tcmd"},
      {std::string_view("\rcmd"), "\"'\rcmd\""},
      {std::string_view("a=b"), "a=b"},
      {std::string_view(""), ""},
      {std::string_view("'quoted"), "'quoted"},
      // Numbers are numbers: a negative one stays as it is.
      {std::int64_t{-5}, "-5"},
      {-0.5, "-0.5"},
  };
  for (const auto& c : cases) {
    std::string out;
    // Unlike value_to_csv, append_csv_cell adds both the guard and the quotes.
    append_csv_cell(out, c.value);
    EXPECT_EQ(out, c.cell) << value_to_csv(c.value);
  }
  // The JSON export keeps the text as it is.
  EXPECT_EQ(json_of(std::string_view("=1+1")), "\"=1+1\"");
  const std::vector<std::string> columns = {"app_name", "window_title"};
  // The same guard has to hold on the way through the sink; neither value has a comma or double
  // quote, so both stay unquoted.
  EXPECT_EQ(export_text(ExportFormat::Csv, columns, {{std::string_view("=cmd|' /C calc'!A0"), std::string_view("-x")}}),
            "app_name,window_title\n'=cmd|' /C calc'!A0,'-x\n");
}
