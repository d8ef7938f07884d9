#pragma once

#include <functional>

namespace zendaro::platform {

enum class InstanceRole { Primary, Secondary };

// One running copy per user session. The claim is made before the store is opened, so a
// second launch never touches a database file the running copy has open.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Primary: this process is the one copy. Secondary: the running copy was asked to show its
  // main window and this process should end with status 0.
  virtual InstanceRole claim() = 0;
  // Called on the main thread each time a later launch asks the primary to show itself.
  virtual void on_second_launch(std::function<void()> callback) = 0;
};

}  // namespace zendaro::platform
