#include "lib/app_context.hpp"

namespace zendaro {

AppContext::AppContext(MainThreadExecutor& main_thread, Clock& clock, size_t async_threads,
                       size_t blocking_threads)
    : main_thread_(main_thread),
      clock_(clock),
      pools_(async_threads, blocking_threads),
      events_(main_thread),
      registry_(pools_.async) {}

AppContext::~AppContext() {
  // Commands still queued finish before the state they use goes away.
  pools_.async.shutdown();
  pools_.blocking.shutdown();
}

}  // namespace zendaro
