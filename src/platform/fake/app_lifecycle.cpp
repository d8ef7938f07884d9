/*
 * Records quits and restarts in fields that a test can read.
 */
#include "platform/fake/app_lifecycle.hpp"

namespace zendaro::platform {

void FakeLifecycle::quit(int status) {
  if (!quit_status) quit_status = status;
  // Called for each quit, also those whose status is not kept.
  if (on_quit) on_quit(status);
}

Status FakeLifecycle::restart_ready() const {
  if (restart_refusal) return fail(Error::io(*restart_refusal));
  return {};
}

Status FakeLifecycle::restart() {
  // A refused restart is not counted.
  if (auto ready = restart_ready(); !ready) return ready;
  ++restarts;
  return {};
}

}  // namespace zendaro::platform
