#include "platform/linux/app_lifecycle.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zendaro::platform {

void GtkLifecycle::quit(int status) {
  if (quitting_) return;
  quitting_ = true;
  status_ = status;
  g_main_loop_quit(loop_);
}

Status GtkLifecycle::restart() {
  std::vector<char*> args;
  for (auto& arg : argv_) args.push_back(arg.data());
  args.push_back(nullptr);
  // Every descriptor of ours is close-on-exec, so the single-instance lock is free for the
  // program that replaces this one.
  ::execv("/proc/self/exe", args.data());
  return fail(Error::io(std::string("restart failed: ") + std::strerror(errno)));
}

}  // namespace zendaro::platform
