#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zendaro::platform {

enum class DialogStyle { Info, Warning, Error };

// One choice of a file dialog's type list: a file matches by extension (no dot) or MIME type.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  std::vector<std::string> mime_types;
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> folder;  // where the dialog starts
};

struct SaveFileRequest {
  std::string title;
  std::string default_path;  // a file name, or a path whose folder the dialog starts in
  std::vector<FileFilter> filters;
};

// The chosen path, none when the person cancelled, or the text of a failure.
using FileChoice = std::expected<std::optional<std::string>, std::string>;
using FileChoiceDone = std::function<void(FileChoice)>;

// Native dialogs. A message dialog blocks the caller until the user dismisses it; the file
// dialogs return at once and answer through done, exactly once, on the main thread.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void message(DialogStyle style, const std::string& title, const std::string& text) = 0;
  // One existing file. A chosen .desktop file answers the program it runs.
  virtual void open_file(const OpenFileRequest& request, FileChoiceDone done) = 0;
  // A path to write, the overwrite question asked by the dialog.
  virtual void save_file(const SaveFileRequest& request, FileChoiceDone done) = 0;
};

}  // namespace zendaro::platform
