#include "shell/gtk/window_icon.hpp"

#include <algorithm>
#include <array>
#include <iostream>

namespace shell {

namespace {

// X11 window managers read the icon from one window property, and GDK drops any
// list that does not fit in one request (a 1024-pixel picture alone does not), so
// the window carries the picture at the sizes desktops draw.
constexpr std::array kIconSides{256, 128, 64, 48, 32, 16};

GdkPixbuf* read_png(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return nullptr;
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                              png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (picture != nullptr)
        g_object_ref(picture);
    g_object_unref(loader);
    return picture;
}

GList* icon_sizes(GdkPixbuf* picture) {
    GList* list = nullptr;
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    for (const int side : kIconSides) {
        const int longest = std::max(width, height);
        const int w = std::max(1, width * side / longest);
        const int h = std::max(1, height * side / longest);
        list = g_list_append(list, gdk_pixbuf_scale_simple(picture, w, h, GDK_INTERP_HYPER));
    }
    return list;
}

} // namespace

void set_window_icon(GtkWindow* window, const std::string& png) {
    if (png.empty()) {
        gtk_window_set_icon(window, nullptr);
        return;
    }
    GdkPixbuf* picture = read_png(png);
    if (picture == nullptr) {
        std::cerr << "[launcher] app icon: GTK could not read the composed image\n";
        return;
    }
    GList* sizes = icon_sizes(picture);
    gtk_window_set_icon_list(window, sizes);
    g_list_free_full(sizes, g_object_unref);
    g_object_unref(picture);
}

} // namespace shell
