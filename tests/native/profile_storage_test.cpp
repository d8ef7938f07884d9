/*
 * Checks how a profile key and a storage kind become a folder path, and that the folder is then
 * made on disk. The first tests call the naming rules directly on plain strings. The
 * ProfileDirTest cases go through ProfileStorage::profile_dir_at with a database path under a
 * temporary root, since profile folders hang off the directory that holds that file. Refused input
 * must leave this root empty, so those tests look at the disk as well as at the error.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "database/profile_paths.hpp"
#include "services/profile_storage.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

// Spaces at the ends go first, then a scalar outside the kept set turns into one underscore:
// "caf\xC3\xA9" gives "caf_", not two underscores for its two bytes. An invalid byte counts as one
// too. A result made of underscores alone falls back to "files".
TEST(ProfileStorageRules, SanitisesKindPerScalar) {
  struct Case {
    const char* kind;
    const char* folder;
  } cases[] = {
      {"exports", "exports"},     {"app_icons", "app_icons"}, {"../etc", "___etc"}, {"My Icons", "My_Icons"},
      {"\xC3\xA9", "files"},      {"_x_", "_x_"},             {"___", "files"},     {"  a-b  ", "a-b"},
      {"caf\xC3\xA9", "caf_"},    {"\xF0\x9F\x98\x80x", "_x"}, {"a/b\\c", "a_b_c"}, {"\xFF" "z", "_z"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_storage_kind(c.kind), c.folder) << c.kind;
}

TEST(ProfileStorageRules, KeyMustBeOnePlainComponent) {
  for (const char* good : {"3f2a0b7e-1111-4222-8333-444455556666", "a..b", ".hidden", "local-user"})
    EXPECT_TRUE(db::check_profile_key(good).has_value()) << good;
  for (std::string_view bad : {std::string_view(""), std::string_view("."), std::string_view(".."),
                               std::string_view("a/b"), std::string_view("../x"), std::string_view("a\\b")}) {
    auto checked = db::check_profile_key(bad);
    ASSERT_FALSE(checked.has_value()) << bad;
    EXPECT_EQ(checked.error().display(), "Validation error: Profile folder key must be one plain path component");
  }
  // The explicit lengths keep the NUL inside the view; built from the bare literal, it would end
  // there. "a/\0" breaks both rules and must get the NUL message, so that check wins over the
  // component check.
  for (std::string_view bad : {std::string_view("ab\0cd", 5), std::string_view("\0", 1), std::string_view("a/\0", 3)}) {
    auto checked = db::check_profile_key(bad);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().display(), "Validation error: Profile folder key must not contain NUL characters");
  }
}

TEST(ProfileStorageRules, PathsAreBuiltBesideTheRootDatabase) {
  EXPECT_EQ(db::profile_database_path("/data/Zendaro/zendaro.db", "p1").value(),
            fs::path("/data/Zendaro/profiles/p1/data.db"));
  // A bare file name has an empty parent path, which is an error here and not a profiles folder in
  // the working directory.
  auto no_parent = db::profile_database_path("zendaro.db", "p1");
  ASSERT_FALSE(no_parent.has_value());
  EXPECT_EQ(no_parent.error().display(), "Internal error: Database path has no parent");
}

class ProfileDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zendaro-profile-dir-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers of a run that ended before TearDown, so the emptiness checks start from an
    // empty root.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path db() const { return root_ / "zendaro.db"; }
  fs::path root_;
};

TEST_F(ProfileDirTest, ResolvesAndCreatesFolders) {
  const CanonicalIdentity local{"prof-1", "dev", std::nullopt};
  // The third field, once trimmed, replaces the first as folder key; absent or blank, it leaves
  // "prof-1" in use.
  const CanonicalIdentity linked{"prof-1", "dev", std::string("  acct-9 \t")};
  const CanonicalIdentity blank{"prof-1", "dev", std::string("   ")};
  struct Case {
    const CanonicalIdentity* identity;
    // No kind, an empty one and a blank one all mean the profile folder itself, without a "files"
    // folder below it.
    std::optional<std::string> kind;
    fs::path expected;
  } cases[] = {
      {&local, std::nullopt, root_ / "profiles/prof-1"},
      {&local, std::string(""), root_ / "profiles/prof-1"},
      {&local, std::string("   "), root_ / "profiles/prof-1"},
      {&local, std::string("exports"), root_ / "profiles/prof-1/exports"},
      {&local, std::string("../etc"), root_ / "profiles/prof-1/___etc"},
      {&linked, std::string("app_icons"), root_ / "profiles/acct-9/app_icons"},
      {&blank, std::nullopt, root_ / "profiles/prof-1"},
  };
  for (const auto& c : cases) {
    auto dir = ProfileStorage::profile_dir_at(db(), *c.identity, c.kind);
    ASSERT_TRUE(dir.has_value()) << dir.error().display();
    EXPECT_EQ(*dir, c.expected);
    EXPECT_TRUE(fs::is_directory(*dir));
    struct stat info {};
    ASSERT_EQ(::stat(dir->c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: full access for the owner, none
    // for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  // A second call finds the folder there and still succeeds.
  EXPECT_TRUE(ProfileStorage::profile_dir_at(db(), local, std::string("exports")).has_value());
}

TEST_F(ProfileDirTest, RefusesAKeyThatIsNotOneComponentAndTouchesNothing) {
  for (const char* auth : {"../../outside", "a/b", ".."}) {
    const CanonicalIdentity identity{"prof-1", "dev", std::string(auth)};
    auto dir = ProfileStorage::profile_dir_at(db(), identity, std::string("exports"));
    ASSERT_FALSE(dir.has_value()) << auth;
    EXPECT_EQ(dir.error().kind(), ErrorKind::Validation);
  }
  // Not even "profiles" may exist, so the key has to be checked before a directory is created.
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(ProfileDirTest, RefusesNulInTheKindOrTheKeyAndTouchesNothing) {
  const CanonicalIdentity local{"prof-1", "dev", std::nullopt};
  // Slashes and a NUL together: the NUL message is expected again, now through the whole call.
  const CanonicalIdentity nul_account{"prof-1", "dev", std::string("acct\0/../x", 11)};
  struct Case {
    const CanonicalIdentity* identity;
    std::optional<std::string> kind;
    const char* error;
  } cases[] = {
      {&local, std::string("exports\0.csv", 12), "Validation error: Storage kind must not contain NUL characters"},
      {&local, std::string("\0", 1), "Validation error: Storage kind must not contain NUL characters"},
      {&nul_account, std::nullopt, "Validation error: Profile folder key must not contain NUL characters"},
  };
  for (const auto& c : cases) {
    auto dir = ProfileStorage::profile_dir_at(db(), *c.identity, c.kind);
    ASSERT_FALSE(dir.has_value()) << c.error;
    EXPECT_EQ(dir.error().display(), c.error);
  }
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(ProfileDirTest, ReportsAFolderThatCannotBeMade) {
  // A file where the profiles folder should be.
  std::FILE* f = std::fopen((root_ / "profiles").c_str(), "w");
  // Without this file the folder could be made and the failure below would not happen.
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  auto dir = ProfileStorage::profile_dir_at(db(), {"prof-1", "dev", std::nullopt}, std::nullopt);
  ASSERT_FALSE(dir.has_value());
  // Compares the fixed start alone, because the reason after it comes from the system.
  EXPECT_TRUE(dir.error().display().starts_with("Internal error: Failed to create profile storage dir: "))
      << dir.error().display();
}
