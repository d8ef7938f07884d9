#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifier.hpp"

namespace zendaro::platform {

// Keeps every post it was asked for, in order; a failure can be queued for the next one.
class FakeNotifier final : public Notifier {
 public:
  struct Post {
    std::string title;
    std::string body;
  };

  PortStatus post(const std::string& title, const std::string& body) override;

  std::vector<Post> posts() const;
  // The next post fails with this text and is not recorded.
  void fail_next(std::string error);
  // Runs inside post, before it answers (tests hold a post there).
  void set_during_post(std::function<void()> hook);

 private:
  mutable std::mutex mutex_;
  std::vector<Post> posts_;
  std::optional<std::string> fail_next_;
  std::function<void()> during_post_;
};

}  // namespace zendaro::platform
