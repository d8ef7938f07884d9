#include "platform/linux/clipboard.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string>

namespace zendaro::platform {

Status GtkClipboard::write_image(const PngImage& image) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  if (!loader) {
    std::string text = error ? error->message : "no PNG loader";
    g_clear_error(&error);
    return fail(Error::internal(text));
  }
  const bool read = gdk_pixbuf_loader_write(loader, image.bytes.data(), image.bytes.size(), &error) &&
                    gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) {
    std::string text = error ? error->message : "the PNG did not decode";
    g_clear_error(&error);
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return fail(Error::validation(std::string(kImageNotPngText) + ": " + text));
  }
  // The clipboard keeps its own reference and offers the image in every format GTK converts to.
  gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixbuf);
  g_object_unref(loader);
  return {};
}

}  // namespace zendaro::platform
