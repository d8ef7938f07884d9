/*
 * Opens addresses, shows message boxes and quits or restarts the app through GIO, GTK and GLib.
 * Quitting only ends the main loop and keeps the status to be read afterwards, while restarting
 * replaces the process on the spot and returns only on failure.
 */
#include "platform/linux/system_ports.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zendaro::linux_shell {

Status GioUrlOpener::open(const std::string& url) {
  if (!is_openable_url(url)) return fail(Error::validation(std::string(kUrlNotAllowedText)));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "no handler";
    g_clear_error(&error);
    return fail(Error::io(text));
  }
  return {};
}

void GtkDialogs::message(DialogStyle style, const std::string& title, const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) return;
  const GtkMessageType type = style == DialogStyle::Error     ? GTK_MESSAGE_ERROR
                              : style == DialogStyle::Warning ? GTK_MESSAGE_WARNING
                                                              : GTK_MESSAGE_INFO;
  // The "%s" keeps a percent sign in the title from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

void GtkLifecycle::quit(int status) {
  // The first call wins: after quit(1), a quit(0) leaves the status at 1.
  if (quitting_) return;
  quitting_ = true;
  status_ = status;
  g_main_loop_quit(loop_);
}

Status GtkLifecycle::restart() {
  // execv needs writable pointers ended by a null; they point into argv_, which must stay
  // unchanged until the program is replaced.
  std::vector<char*> args;
  for (auto& arg : argv_) args.push_back(arg.data());
  args.push_back(nullptr);
  // Every descriptor of ours is close-on-exec, so the single-instance lock is free for the
  // program that replaces this one.
  ::execv("/proc/self/exe", args.data());
  return fail(Error::io(std::string("restart failed: ") + std::strerror(errno)));
}

}  // namespace zendaro::linux_shell
