#include "platform/linux/app_lifecycle.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/page_engine.hpp"

namespace zendaro::platform {

void GtkLifecycle::quit(int status) {
  if (quitting_) return;
  quitting_ = true;
  status_ = status;
  g_main_loop_quit(loop_);
}

Status GtkLifecycle::restart_ready() const {
  if (target_.empty()) return fail(Error::io("restart failed: the program's own file is not known"));
  if (::access(target_.c_str(), X_OK) != 0) {
    return fail(Error::io("restart failed: " + target_.string() + ": " + std::strerror(errno)));
  }
  return {};
}

Status GtkLifecycle::restart() {
  if (auto ready = restart_ready(); !ready) return ready;
  std::vector<char*> args;
  for (auto& arg : argv_) args.push_back(arg.data());
  args.push_back(nullptr);
  // The replacement sets its page engine settings itself; it keeps a developer's own.
  std::vector<std::string> environment = page_engine_environment().environment_without();
  std::vector<char*> env;
  for (auto& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  // Every descriptor of ours is close-on-exec, so the single-instance lock is free for the
  // program that replaces this one.
  ::execve(target_.c_str(), args.data(), env.data());
  return fail(Error::io("restart failed: " + target_.string() + ": " + std::strerror(errno)));
}

}  // namespace zendaro::platform
