#pragma once

#include <atomic>

#include "platform/screen.hpp"

namespace zendaro::platform {

// A composited desktop unless a test says otherwise.
class FakeScreen final : public Screen {
 public:
  bool is_composited() const override { return composited_.load(); }
  void set_composited(bool on) { composited_.store(on); }

 private:
  std::atomic<bool> composited_{true};
};

}  // namespace zendaro::platform
