#include "platform/linux/dialogs.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <utility>

#include "platform/linux/desktop_entry.hpp"

namespace zendaro::platform {

namespace {

constexpr const char* kNoDisplay = "File dialogs need a display";
constexpr const char* kDefaultSaveTitle = "Save";

// What the response handler needs once the person has chosen; owned by the chooser's signal.
struct PendingChoice {
  FileChoiceDone done;
  bool resolve_program = false;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // "*" is the all-files choice; any other extension matches its own files.
      const std::string pattern = extension == "*" ? "*" : "*." + extension;
      gtk_file_filter_add_pattern(f, pattern.c_str());
    }
    for (const auto& mime : filter.mime_types) gtk_file_filter_add_mime_type(f, mime.c_str());
    gtk_file_chooser_add_filter(chooser, f);  // takes the floating reference
  }
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
  FileChoice choice = std::optional<std::string>{};
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (name != nullptr) {
      std::string path(name);
      g_free(name);
      if (pending->resolve_program) {
        auto program = program_of_choice(path);
        choice = program ? FileChoice(std::optional<std::string>(std::move(*program)))
                         : FileChoice(std::unexpected(program.error()));
      } else {
        choice = std::optional<std::string>(std::move(path));
      }
    }
  }
  g_object_unref(dialog);
  pending->done(std::move(choice));
}

void show(GtkFileChooserNative* chooser, FileChoiceDone done, bool resolve_program) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  auto* pending = new PendingChoice{std::move(done), resolve_program};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void GtkDialogs::message(DialogStyle style, const std::string& title, const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) return;
  const GtkMessageType type = style == DialogStyle::Error     ? GTK_MESSAGE_ERROR
                              : style == DialogStyle::Warning ? GTK_MESSAGE_WARNING
                                                              : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

void GtkDialogs::open_file(const OpenFileRequest& request, FileChoiceDone done) {
  if (!gtk_init_check(nullptr, nullptr)) return done(std::unexpected(std::string(kNoDisplay)));
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(files, TRUE);
  gtk_file_chooser_set_select_multiple(files, FALSE);
  add_filters(files, request.filters);
  if (request.folder) gtk_file_chooser_set_current_folder(files, request.folder->c_str());
  show(chooser, std::move(done), true);
}

void GtkDialogs::save_file(const SaveFileRequest& request, FileChoiceDone done) {
  if (!gtk_init_check(nullptr, nullptr)) return done(std::unexpected(std::string(kNoDisplay)));
  const char* title = request.title.empty() ? kDefaultSaveTitle : request.title.c_str();
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(files, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  add_filters(files, request.filters);
  const std::filesystem::path given(request.default_path);
  if (given.has_parent_path()) {
    gtk_file_chooser_set_current_folder(files, given.parent_path().c_str());
  } else {
    // A bare file name: where a person keeps documents, not wherever the program was started.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    gtk_file_chooser_set_current_folder(files, documents != nullptr ? documents : g_get_home_dir());
  }
  if (given.has_filename()) gtk_file_chooser_set_current_name(files, given.filename().c_str());
  show(chooser, std::move(done), false);
}

}  // namespace zendaro::platform
