#include "shell/gtk/window_icon.hpp"

#include <iostream>

namespace shell {

void set_window_icon(GtkWindow* window, const std::string& png) {
    if (png.empty()) {
        gtk_window_set_icon(window, nullptr);
        return;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    const bool read = loader != nullptr &&
                      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                              png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (picture != nullptr)
        gtk_window_set_icon(window, picture);
    else
        std::cerr << "[launcher] app icon: GTK could not read the composed image\n";
    if (loader != nullptr)
        g_object_unref(loader);
}

} // namespace shell
