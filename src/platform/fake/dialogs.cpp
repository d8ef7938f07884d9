#include "platform/fake/dialogs.hpp"

namespace zendaro::platform {

void FakeDialogs::message(DialogStyle style, const std::string& title, const std::string& text) {
  shown_.push_back({style, title, text});
  if (on_shown) on_shown(shown_.back());
}

std::optional<std::string> FakeDialogs::next_answer() {
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace zendaro::platform
