// Every test process gets its own HOME and XDG folders before any test runs, so nothing a
// test opens (the store, web view storage, logs) ever lands in the real user's folders, and
// tests that ctest runs side by side never share a data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TempHome : public ::testing::Environment {
 public:
  TempHome() {
    char pattern[] = "/tmp/zendaro-test-home-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return;
    root_ = made;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},           {"XDG_DATA_HOME", "data"},   {"XDG_CONFIG_HOME", "config"},
        {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, name] : folders) {
      const auto path = root_ / name;
      std::filesystem::create_directories(path);
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
      setenv(variable, path.c_str(), 1);
    }
  }

  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

// Registered at load time, before main, so even test-suite set-ups see the temporary folders.
const auto* const kTempHome = ::testing::AddGlobalTestEnvironment(new TempHome);

}  // namespace
