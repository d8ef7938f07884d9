/*
 * Tests two helpers on real files in temporary folders: one makes a chain of folders with private
 * modes, the other replaces a file in one step. The folder cases compare modes on success and the
 * failing path with its errno on failure. The writer is checked by reading the target and counting
 * the folder's entries, so a changed target or a leftover temporary shows up.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "temp_dir_support.hpp"
#include "util/files.hpp"

using namespace zendaro;
namespace fs = std::filesystem;

namespace {

using test_support::read_all;
using test_support::TempDir;

// The mask drops the file type and keeps the permission, set-id and sticky bits. A path that can't
// be read gives 0, which matches none of the modes expected below.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace

TEST(FilesTest, PrivateFolders) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string target;  // below the temporary folder
    int error_number;    // 0: made
    std::string failed_at;
    std::vector<std::pair<std::string, unsigned>> modes = {};
  };
  // `relative` is captured by value because the returned function runs long after this call has
  // ended.
  const auto file_at = [](std::string relative) {
    return [relative](const fs::path& root) { std::ofstream(root / relative) << "x"; };
  };
  const std::vector<Case> cases = {
      {"missing parents are made", [](const fs::path&) {}, "a/b/c", 0, "", {{"a", 0700}, {"a/b", 0700}, {"a/b/c", 0700}}},
      {"a trailing separator", [](const fs::path&) {}, "a/b/", 0, "", {{"a", 0700}, {"a/b", 0700}}},
      {"an existing folder keeps its mode",
       [](const fs::path& root) {
         // The mode is set in a separate step because the one given by `create_directory` depends
         // on the process's umask.
         fs::create_directory(root / "shared");
         fs::permissions(root / "shared", fs::perms(0755));
       },
       "shared/inner", 0, "", {{"shared", 0755}, {"shared/inner", 0700}}},
      {"a file where the folder goes", file_at("taken"), "taken", ENOTDIR, "taken"},
      {"a file where a parent goes", file_at("plain"), "plain/sub/deeper", ENOTDIR, "plain/sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per case, since several cases use the same names and would otherwise find them
    // already made.
    TempDir root;
    c.prepare(root.path());
    const fs::path target = root.path() / c.target;
    const auto made = files::make_private_folders(target);
    if (c.error_number == 0) {
      ASSERT_TRUE(made) << made.error().message();
      EXPECT_TRUE(fs::is_directory(target));
      for (const auto& [folder, mode] : c.modes) EXPECT_EQ(mode_of(root.path() / folder), mode) << folder;
    } else {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().error_number, c.error_number);
      // The path reported is the one that could not be made. For `plain/sub/deeper` that is
      // `plain/sub`, the first folder below the file, and not the file itself or the full target.
      EXPECT_EQ(made.error().path, root.path() / c.failed_at);
      EXPECT_EQ(made.error().message(), "Not a directory");
      EXPECT_EQ(made.error().as_error(), Error::io("Not a directory"));
    }
  }
  // An empty path has nothing to make and counts as success.
  EXPECT_TRUE(files::make_private_folders(fs::path()));
}

TEST(FilesTest, AtomicWriterReplacesOnlyOnCommit) {
  TempDir root;
  const fs::path target = root.path() / "out.csv";
  std::ofstream(target) << "old contents";

  {
    // The inner block ends this writer's life without a commit. Its destructor must remove the
    // temporary and leave the target as it was, which the two checks after the block confirm.
    files::AtomicFileWriter abandoned(target, ".zendaro-test-");
    ASSERT_TRUE(abandoned.open());
    ASSERT_TRUE(abandoned.write("half of a new"));
    // The bytes go to a temporary of the given prefix beside the target.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root.path())) names.push_back(entry.path().filename());
    // Directory order is unspecified. Sorting puts the temporary first, because '.' comes before
    // the 'o' of `out.csv`.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".zendaro-test-", 0), 0u) << names[0];
    EXPECT_TRUE(names[0].ends_with(".part")) << names[0];
  }
  EXPECT_EQ(read_all(target), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);

  files::AtomicFileWriter writer(target, ".zendaro-test-");
  ASSERT_TRUE(writer.open());
  // 3 << 20 is 3,145,728 bytes, written after a short first piece, so the final comparison covers
  // both the order of the writes and a large one arriving whole.
  const std::string big(3 << 20, 'x');
  ASSERT_TRUE(writer.write("head\n"));
  ASSERT_TRUE(writer.write(big));
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(read_all(target), "head\n" + big);
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);

  // The writer does not create the target's folder, so a missing one already fails in `open`,
  // before any data is written.
  files::AtomicFileWriter missing_folder(root.path() / "no-such-folder" / "x.csv", ".zendaro-test-");
  const auto opened = missing_folder.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "No such file or directory");
}
