/*
 * Builds the configuration start-up needs before it makes the application: the product's names,
 * the declared main window and a Content-Type for each embedded path. The calling thread blocks
 * while a pthread does the build, so both can use one job on the caller's stack without a lock. A
 * thread that never started and a build that failed stay distinct, because run() exits with 1 for
 * the first and 101 for the second.
 */
#include "lib/static_config.hpp"

#include <pthread.h>

#include <cstring>

#include "platform/app_paths.hpp"
#include "platform/mime_types.hpp"

namespace zendaro {

platform::WindowOptions main_window_declaration() {
  platform::WindowOptions main;
  main.label = kMainWindowLabel;
  main.url = "index.html";
  main.title = kProductName;
  main.size = {336, 618};
  main.background = platform::Rgba{0x11, 0x0E, 0x0C, 0xFF};
  main.visible = true;
  main.focus = true;
  main.center = true;
  // The web side makes the tracking popup see-through on Linux, which needs an alpha visual
  // from the start; until then the window paints its opaque background colour.
  main.transparent = true;
  return main;
}

Result<StaticConfig> build_static_config(const platform::EmbeddedFiles& files) {
  StaticConfig config;
  config.product_name = kProductName;
  config.version = kProductVersion;
  config.identifier = platform::kAppIdentifier;
  config.windows.push_back(main_window_declaration());
  // Names only: reading the files would inflate every one of them at each start.
  for (const auto& path : files.paths()) config.web_files.emplace(path, platform::mime_type_for_path(path));
  // The main window's url names this file, so without it run() ends before any window is created.
  if (!config.web_files.contains("index.html")) {
    return fail(Error::internal("the embedded web files have no index.html (was the web app built?)"));
  }
  return config;
}

namespace {
struct ConfigJob {
  const platform::EmbeddedFiles* files;
  std::optional<Result<StaticConfig>> result;
};

void* build_config_thread(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  job->result = build_static_config(*job->files);
  return nullptr;
}
}  // namespace

std::expected<StaticConfig, ConfigError> build_static_config_on_own_thread(const platform::EmbeddedFiles& files) {
  constexpr size_t kStack = 8 * 1024 * 1024;
  ConfigJob job{&files, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_config_thread, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number instead of setting errno, so rc itself goes to
  // strerror.
  if (rc != 0) {
    return std::unexpected(ConfigError{ConfigFailure::ThreadNotStarted,
                                       std::string("failed to spawn the configuration thread: ") + std::strerror(rc)});
  }
  // The thread writes into job, which lives in this frame, so no return may come before the join.
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    return std::unexpected(ConfigError{ConfigFailure::BuildFailed,
                                       job.result ? job.result->error().display() : "no configuration"});
  }
  return std::move(**job.result);
}

}  // namespace zendaro
