#include "platform/linux/dialogs.hpp"

#include <gtk/gtk.h>

namespace zendaro::platform {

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

}  // namespace zendaro::platform
