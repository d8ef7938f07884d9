/*
 * Records dialogs and answers the file dialogs from a queue. Unlike a native dialog, a file dialog
 * calls done before it returns, so callers must be ready for that.
 */
#include "platform/fake/dialogs.hpp"

namespace zendaro::platform {

void FakeDialogs::message(DialogStyle style, const std::string& title, const std::string& text) {
  shown_.push_back({style, title, text});
  // The reference points into shown_, so it may dangle if the callback shows another message.
  if (on_shown) on_shown(shown_.back());
}

std::optional<std::string> FakeDialogs::next_answer() {
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::optional<std::string> FakeDialogs::take_choice() {
  auto answer = next_answer();
  // A queued "" is used up too, leaving the next answer for the next dialog.
  if (!answer || answer->empty()) return std::nullopt;
  return answer;
}

void FakeDialogs::open_file(const OpenFileRequest& request, FileChoiceDone done) {
  asked_.push_back({Asked::Kind::Open, request.title, request.filters, request.folder});
  auto chosen = take_choice();
  // A cancelled dialog never reaches open_choice.
  if (!chosen || !open_choice) return done(std::move(chosen));
  auto program = open_choice(*chosen);
  if (!program) return done(std::unexpected(program.error()));
  done(std::optional<std::string>(std::move(*program)));
}

void FakeDialogs::save_file(const SaveFileRequest& request, FileChoiceDone done) {
  asked_.push_back({Asked::Kind::Save, request.title, request.filters, request.default_path});
  done(take_choice());
}

}  // namespace zendaro::platform
