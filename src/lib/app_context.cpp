/*
 * Wires the shared context together, drains its pools before teardown, and stops the process when
 * a state type is registered twice.
 */
#include "lib/app_context.hpp"

#include <cxxabi.h>

#include <cstdlib>

#include "util/log.hpp"

namespace zendaro {

AppContext::AppContext(MainThreadExecutor& main_thread, Clock& clock, size_t async_threads,
                       size_t blocking_threads, std::shared_ptr<db::ProfileStore> profiles)
    : main_thread_(main_thread),
      clock_(clock),
      profiles_(profiles ? std::move(profiles) : std::make_shared<db::ProfileStore>()),
      pools_(async_threads, blocking_threads),
      events_(main_thread),
      registry_(pools_.async) {}

// Members are destroyed in reverse order of declaration, so states_, registry_ and events_ would
// go before pools_; the explicit shutdown comes ahead of them all.
AppContext::~AppContext() {
  // Commands still queued finish before the state they use goes away.
  pools_.async.shutdown();
  pools_.blocking.shutdown();
}

void AppContext::state_already_managed(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  log::error("state for type '{}' is already being managed", status == 0 && name ? name : type.name());
  // The demangler allocates the name with malloc; free accepts the null left by a failure.
  std::free(name);
  std::abort();
}

}  // namespace zendaro
