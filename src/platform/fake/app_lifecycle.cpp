#include "platform/fake/app_lifecycle.hpp"

namespace zendaro::platform {

void FakeLifecycle::quit(int status) {
  if (!quit_status) quit_status = status;
  if (on_quit) on_quit(status);
}

Status FakeLifecycle::restart() {
  ++restarts;
  return fail(Error::internal("the test host does not restart"));
}

}  // namespace zendaro::platform
