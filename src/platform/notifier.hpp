#pragma once

#include <functional>
#include <string>

#include "platform/port_status.hpp"

namespace zendaro::platform {

// The desktop's notification bubbles. Only a title and a body reach the system: every post is a
// new notification, never a replacement of an earlier one.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows one notification; a failure carries the system's own text.
  virtual PortStatus post(const std::string& title, const std::string& body) = 0;
  // At quit: later posts fail.
  virtual void shut_down() {}
  // Runs task on the thread that makes the posts, where a post needs no hand-off; false when
  // there is no such thread or it has shut down, and the task is not run.
  virtual bool run_on_post_thread(std::function<void()> /*task*/) { return false; }
};

}  // namespace zendaro::platform
