#pragma once

#include <string>

#include "platform/dialogs.hpp"

namespace zendaro::platform {

// GtkMessageDialog, run modally; GtkFileChooserNative for files, shown without blocking the
// loop (the desktop portal's chooser where there is one). Without a display a message shows
// nothing and a file dialog answers a failure.
class GtkDialogs final : public Dialogs {
 public:
  void message(DialogStyle style, const std::string& title, const std::string& text) override;
  void open_file(const OpenFileRequest& request, FileChoiceDone done) override;
  void save_file(const SaveFileRequest& request, FileChoiceDone done) override;
};

}  // namespace zendaro::platform
