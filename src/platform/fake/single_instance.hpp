#pragma once

#include <functional>

#include "platform/single_instance.hpp"

namespace zendaro::platform {

// Primary unless told otherwise; a second launch is simulated with launch_again().
class FakeSingleInstance final : public SingleInstance {
 public:
  InstanceRole claim() override { return role; }
  void on_second_launch(std::function<void()> callback) override { callback_ = std::move(callback); }
  void launch_again() {
    if (callback_) callback_();
  }
  InstanceRole role = InstanceRole::Primary;

 private:
  std::function<void()> callback_;
};

}  // namespace zendaro::platform
