#pragma once

#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace zendaro::platform {

// Records every dialog; a queued answer is taken by the next dialog that asks for one. A file
// dialog with no answer queued, or with "", is cancelled.
class FakeDialogs final : public Dialogs {
 public:
  struct Shown {
    DialogStyle style;
    std::string title;
    std::string text;
  };
  // A file dialog as it was asked for.
  struct Asked {
    enum class Kind { Open, Save } kind;
    std::string title;
    std::vector<FileFilter> filters;
    std::optional<std::string> start;  // the open dialog's folder or the save dialog's default path
  };
  void message(DialogStyle style, const std::string& title, const std::string& text) override;
  void open_file(const OpenFileRequest& request, FileChoiceDone done) override;
  void save_file(const SaveFileRequest& request, FileChoiceDone done) override;
  void queue_answer(std::string answer) { answers_.push_back(std::move(answer)); }
  std::optional<std::string> next_answer();
  const std::vector<Shown>& shown() const { return shown_; }
  const std::vector<Asked>& asked() const { return asked_; }
  // Told about each dialog as it is shown (the test host prints them).
  std::function<void(const Shown&)> on_shown;
  // Turns an open dialog's queued path into its answer as the desktop's chooser would (the
  // test host's resolves .desktop files); unset, the path is answered as queued.
  std::function<std::expected<std::string, std::string>(const std::string&)> open_choice;

 private:
  std::optional<std::string> take_choice();

  std::vector<Shown> shown_;
  std::vector<Asked> asked_;
  std::deque<std::string> answers_;
};

}  // namespace zendaro::platform
