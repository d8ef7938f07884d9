/*
 * Checks how app names and paths become icon keys, when the icon lookup runs, how app categories
 * are stored and which files the icon reader serves. The key tests and the folder route test call
 * the service functions directly. The others go through commands on a profile and compare the
 * answers with table rows, files in the icon folder and the requests the fake lookup recorded.
 * Their fixture empties the icon folder first, so a file found there was made by the test itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "commands/app_entries_commands.hpp"
#include "store_commands_support.hpp"
#include "services/app_icons_service.hpp"
#include "temp_dir_support.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class AppIconsTest : public ::testing::Test, public test::StoreCommands {
 protected:
  AppIconsTest() : StoreCommands({.families = test::record_families({register_app_entries_commands})}) {}
  void SetUp() override {
    // The folder is asked from the command itself, so the tests look where the service writes. It
    // must exist by then, as the iterator below throws on a missing folder.
    dir = fs::path(value_of("get_app_icons_dir_local", json::object()).get<std::string>());
    // A leftover PNG would stop a lookup and break the checks for an empty folder.
    for (const auto& file : fs::directory_iterator(dir)) fs::remove_all(file.path());
  }
  std::string key_of(const json& args) { return value_of("get_app_icon_key_local", args).get<std::string>(); }
  fs::path dir;
};

// The expected keys are written out instead of computed, so a change in the hashing shows here.
// They are unpadded lowercase hex.
TEST(AppIconKeys, SipHashOfTheTextAndOneMarkerByte) {
  struct Case {
    const char* source;
    const char* key;
  } cases[] = {
      {"abc", "ef09e0f4895a251d"},
      {"/usr/bin/figma", "7340830040372ed"},  // 15 digits: no leading zero
      {"", "30406ea523c53def"},
      {"Caf\xC3\xA9", "8bc6ea6e7f2fb02"},
  };
  for (const auto& c : cases) EXPECT_EQ(app_icons::compute_icon_key(c.source), c.key) << c.source;
}

TEST(AppIconKeys, FileNamesAreKeysPlusPng) {
  // A valid name is one to sixteen lowercase hex digits followed by .png; these cases have 16, 1
  // and 3 digits.
  for (const char* good : {"ef09e0f4895a251d.png", "0.png", "abc.png"}) EXPECT_TRUE(app_icons::is_icon_file_name(good));
  // The refused names include one with 17 digits, one with no digits, upper case in either part,
  // and a letter beyond f.
  for (const char* bad : {"ABC.png", "ef09e0f4895a251d0.png", ".png", "abc.PNG", "abc.png.txt", "../abc.png",
                          "ab c.png", "abcg.png"})
    EXPECT_FALSE(app_icons::is_icon_file_name(bad)) << bad;
}

TEST_F(AppIconsTest, FolderIsTheProfilesAppIconsFolder) {
  EXPECT_EQ(dir.filename(), "app_icons");
  EXPECT_EQ(dir.parent_path().filename(), owner);
  EXPECT_EQ(dir.parent_path().parent_path().filename(), "profiles");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(AppIconsTest, NameWithoutPathGivesOneRowAndNoFile) {
  log::Capture logs;
  // With no path the name itself is hashed, so this is the key listed for "abc" in the table
  // above.
  EXPECT_EQ(key_of({{"appName", "abc"}}), "ef09e0f4895a251d");
  // SQLite yields 1 for a true comparison, so the last field says that a new row carries one and
  // the same stamp twice.
  EXPECT_EQ(rows("SELECT app_name || '|' || icon_key || '|' || synced || '|' || sync_version || '|' || "
                 "(created_at = updated_at) FROM app_icons"),
            std::vector<std::string>{"abc|ef09e0f4895a251d|0|1|1"});
  EXPECT_TRUE(fs::is_empty(dir));
  // The lookup works from a path, so a bare name must not start one.
  EXPECT_TRUE(lookup->requests.empty());
  EXPECT_EQ(logs.err(), "");
}

TEST_F(AppIconsTest, TheFirstKeyStaysWhateverThePathIsLater) {
  lookup->icons["/usr/bin/figma"] = "png-bytes";
  // A given path is hashed instead of the name. The row then keeps that key for the app name, so
  // later paths cannot move the app to another PNG.
  EXPECT_EQ(key_of({{"appName", "Figma"}, {"exePath", "/usr/bin/figma"}}), "7340830040372ed");
  EXPECT_EQ(test_support::read_all(dir / "7340830040372ed.png"), "png-bytes");
  // This must stop the test on failure, because the next lines index the first request.
  ASSERT_EQ(lookup->requests.size(), 1u);
  EXPECT_EQ(lookup->requests[0].app_name, "Figma");
  EXPECT_EQ(lookup->requests[0].target, dir / "7340830040372ed.png");

  // A second path answers the stored key; its PNG is there, so nothing is looked up.
  EXPECT_EQ(key_of({{"appName", "Figma"}, {"exePath", "/opt/figma/figma"}}), "7340830040372ed");
  EXPECT_EQ(key_of({{"appName", "Figma"}}), "7340830040372ed");
  EXPECT_EQ(lookup->requests.size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_icons"), 1);
  // An empty path counts as none: it would give every such app one key.
  EXPECT_EQ(key_of({{"appName", "abc"}, {"exePath", ""}}), "ef09e0f4895a251d");
}

TEST_F(AppIconsTest, LookupProblemsAreLoggedAndTheKeyStillAnswers) {
  // The fake tells two failures apart: a path it was never told about has no desktop entry, while
  // a path listed here has an entry without a usable icon.
  lookup->without_icon.push_back("/usr/bin/plain");
  log::Capture logs;
  const auto missing = key_of({{"appName", "Ghost"}, {"exePath", "/usr/bin/ghost"}});
  EXPECT_EQ(missing, app_icons::compute_icon_key("/usr/bin/ghost"));
  EXPECT_TRUE(logs.contains("[APP_ICONS] Failed to extract app icon: No desktop entry found for /usr/bin/ghost"))
      << logs.err();
  key_of({{"appName", "Plain"}, {"exePath", "/usr/bin/plain"}});
  EXPECT_TRUE(logs.contains("[APP_ICONS] Failed to extract app icon: No usable icon found in fake/Plain.desktop"))
      << logs.err();
  EXPECT_TRUE(fs::is_empty(dir));
  // Nothing was written, so the next request tries again.
  key_of({{"appName", "Ghost"}, {"exePath", "/usr/bin/ghost"}});
  // Ghost, Plain and Ghost again make three requests; a failed lookup is not remembered.
  EXPECT_EQ(lookup->requests.size(), 3u);
}

TEST_F(AppIconsTest, AnExistingFileRunsNoLookup) {
  lookup->icons["/usr/bin/figma"] = "new";
  // The temporary stream is closed at the end of the statement, so the bytes are on file before
  // the command looks. They differ from the lookup's bytes, so an overwrite would show.
  std::ofstream(dir / "7340830040372ed.png") << "old";
  key_of({{"appName", "Figma"}, {"exePath", "/usr/bin/figma"}});
  EXPECT_TRUE(lookup->requests.empty());
  EXPECT_EQ(test_support::read_all(dir / "7340830040372ed.png"), "old");
}

TEST_F(AppIconsTest, AStoredKeyThatIsNoKeyNamesNoFile) {
  // As a cloud pull could leave it: answered, but never used as a file name.
  exec("INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at) VALUES ('i1', '" + owner +
       "', 'Evil', '../../escape', 'c', 'u')");
  lookup->icons["/usr/bin/evil"] = "bytes";
  EXPECT_EQ(key_of({{"appName", "Evil"}, {"exePath", "/usr/bin/evil"}}), "../../escape");
  // An icon is ready for this path, so an empty request list shows that the stored key stopped the
  // lookup, not a missing icon.
  EXPECT_TRUE(lookup->requests.empty());
  // From profiles/owner/app_icons, the key ../../escape would lead to profiles/escape.png, which
  // is the place checked here.
  EXPECT_FALSE(fs::exists(dir.parent_path().parent_path() / "escape.png"));
}

TEST_F(AppIconsTest, RefusalsAnswerTheirTexts) {
  EXPECT_NE(error_of("get_app_icon_key_local", json::object()).find("appName"), std::string::npos);
  EXPECT_EQ(error_of("get_app_icon_key_local", {{"appName", "x"}, {"userId", "other"}}),
            "Validation error: Requested user_id does not match the active product identity");
  EXPECT_NE(error_of("upsert_app_category_local", {{"appName", "x"}}).find("category"), std::string::npos);
  // The refused calls must not leave a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_icons"), 0);
}

TEST_F(AppIconsTest, CategoriesAreTrimmedAndASecondSetRaisesTheVersion) {
  struct Case {
    const char* app;
    const char* given;
    const char* stored;
  } cases[] = {{"Figma", "  Design ", "Design"}, {"Code", "   ", "Uncategorized"}, {" Mail ", "", "Uncategorized"}};
  // The category is trimmed and a blank one becomes Uncategorized. The app name is not trimmed: "
  // Mail " is found again with its spaces.
  for (const auto& c : cases) {
    EXPECT_TRUE(value_of("upsert_app_category_local", {{"appName", c.app}, {"category", c.given}}).is_null());
    EXPECT_EQ(row("SELECT category || '|' || sync_version || '|' || synced FROM app_category_map WHERE app_name = '" +
                  std::string(c.app) + "'"),
              std::string(c.stored) + "|1|0")
        << c.app;
  }
  // Marks the rows as uploaded with a recognisable stamp, so that the next write has something to
  // undo.
  exec("UPDATE app_category_map SET synced = 1, updated_at = 'old'");
  EXPECT_TRUE(value_of("upsert_app_category_local", {{"appName", "Figma"}, {"category", "Tools"}}).is_null());
  // The second set raises the version from 1 to 2, clears synced so the row counts as changed, and
  // renews updated_at while created_at stays.
  EXPECT_EQ(row("SELECT category || '|' || sync_version || '|' || synced || '|' || (updated_at <> 'old') || '|' || "
                "(created_at <> updated_at) FROM app_category_map WHERE app_name = 'Figma'"),
            "Tools|2|0|1|1");
  // Three apps gave three rows; setting Figma again updated its row and added no fourth.
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_category_map"), 3);
}

// The local-file route: only an icon file directly in the folder, by its real path.
TEST(AppIconRoute, ServesOnlyIconFilesDirectlyInTheFolder) {
  test_support::TempDir root;
  const fs::path dir = root.path() / "app_icons";
  fs::create_directories(dir);
  fs::create_directories(root.path() / "outside");
  std::ofstream(dir / "abc.png") << "icon";
  std::ofstream(dir / "notes.txt") << "text";
  std::ofstream(dir / "ABC.png") << "upper";
  std::ofstream(root.path() / "outside" / "secret.png") << "secret";
  std::ofstream(root.path() / "def.png") << "beside";
  // The link's name is a valid icon name, so it is the resolved path outside the folder that must
  // cause the refusal.
  fs::create_symlink(root.path() / "outside" / "secret.png", dir / "dead.png");
  fs::create_symlink(dir / "abc.png", dir / "beef.png");
  // A folder with a valid icon name tests that the kind of file is checked as well as the name.
  fs::create_directories(dir / "cafe.png");
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "ab.png") << "nested";
  // A FIFO under an icon's name would block a plain open until a writer comes; a sparse
  // 1 GiB file would be read whole. The cap itself still passes.
  ASSERT_EQ(::mkfifo((dir / "f1f0.png").c_str(), 0600), 0);
  { std::ofstream(dir / "b16.png"); }
  // Growing an empty file this way gives it the size without writing the bytes.
  fs::resize_file(dir / "b16.png", std::uintmax_t{1} << 30);
  const std::string at_cap(app_icons::kMaxIconBytes, 'p');
  std::ofstream(dir / "ca9.png", std::ios::binary) << at_cap;
  std::ofstream(dir / "ca90.png", std::ios::binary) << at_cap << 'x';

  const std::string d = dir.string();
  // An empty served value means refused. The request must be the folder plus a plain file name:
  // sub/../abc.png is refused although it leads to abc.png. The entry with a trailing NUL is built
  // as a counted string, because a C string would end there and look like the valid path.
  struct Case {
    std::string requested;
    std::optional<std::string> served;
  } cases[] = {
      {d + "/abc.png", "icon"},
      {d + "/beef.png", "icon"},  // a link that stays in the folder
      {d + "/dead.png", std::nullopt},
      {d + "/../def.png", std::nullopt},
      {d + "/../app_icons/abc.png", std::nullopt},
      {d + "/./abc.png", std::nullopt},
      {d + "/sub/ab.png", std::nullopt},
      {d + "/sub/../abc.png", std::nullopt},
      {d + "/notes.txt", std::nullopt},
      {d + "/ABC.png", std::nullopt},
      {d + "/cafe.png", std::nullopt},
      {d + "/0123.png", std::nullopt},
      {(root.path() / "outside" / "secret.png").string(), std::nullopt},
      {"abc.png", std::nullopt},
      {"", std::nullopt},
      {d + "/abc.png" + std::string(1, '\0'), std::nullopt},
      {d + "/f1f0.png", std::nullopt},
      {d + "/b16.png", std::nullopt},
      {d + "/ca9.png", at_cap},
      {d + "/ca90.png", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app_icons::read_icon_file(dir, c.requested), c.served) << c.requested;
}

TEST_F(AppIconsTest, RouteReadsTheActiveProfilesFolder) {
  std::ofstream(dir / "abc.png") << "icon";
  EXPECT_EQ(app_icons::read_active_icon_file(app.profiles(), (dir / "abc.png").string()), "icon");
  // The name is valid but no such file exists, which answers nothing rather than an empty icon.
  EXPECT_EQ(app_icons::read_active_icon_file(app.profiles(), (dir / "abd.png").string()), std::nullopt);
}

}  // namespace
