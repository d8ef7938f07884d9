#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace zendaro::platform {

// Records every dialog; a queued answer is taken by the next dialog that asks for one.
class FakeDialogs final : public Dialogs {
 public:
  struct Shown {
    DialogStyle style;
    std::string title;
    std::string text;
  };
  void message(DialogStyle style, const std::string& title, const std::string& text) override;
  void queue_answer(std::string answer) { answers_.push_back(std::move(answer)); }
  std::optional<std::string> next_answer();
  const std::vector<Shown>& shown() const { return shown_; }
  // Told about each dialog as it is shown (the test host prints them).
  std::function<void(const Shown&)> on_shown;

 private:
  std::vector<Shown> shown_;
  std::deque<std::string> answers_;
};

}  // namespace zendaro::platform
