/*
 * Implements the test doubles that need more than a line: they record calls in plain members and
 * answer from queued or preset data.
 */
#include "platform/fake/fake_ports.hpp"

#include "platform/mime_types.hpp"

namespace zendaro {

void FakeDialogs::message(DialogStyle style, const std::string& title, const std::string& text) {
  shown_.push_back({style, title, text});
  if (on_shown) on_shown(shown_.back());
}

// Takes the oldest answer off the queue; none when it is empty.
std::optional<std::string> FakeDialogs::next_answer() {
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

Status FakeUrlOpener::open(const std::string& url) {
  // A refused URL returns the error and is not added to opened.
  if (!is_openable_url(url)) return fail(Error::validation(std::string(kUrlNotAllowedText)));
  opened.push_back(url);
  return {};
}

void FakeLifecycle::quit(int status) {
  // The first status stays, but on_quit hears of later quits too.
  if (!quit_status) quit_status = status;
  if (on_quit) on_quit(status);
}

Status FakeLifecycle::restart() {
  // Counted before failing, so a test can see the attempt.
  ++restarts;
  return fail(Error::internal("the test host does not restart"));
}

std::vector<std::string> MemoryEmbeddedFiles::paths() const {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : files_) out.push_back(path);
  return out;
}

std::optional<EmbeddedFile> MemoryEmbeddedFiles::read(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return EmbeddedFile{it->second, mime_type_for_path(path)};
}

}  // namespace zendaro
