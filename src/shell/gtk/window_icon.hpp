#pragma once
// The launcher window's own icon, which the desktop shows for the running app.
#include <gtk/gtk.h>

#include <string>

namespace shell {

/// Shows the PNG as the window's icon; empty bytes give back the default.
/// Main thread only. A picture GTK cannot read leaves the icon as it was.
void set_window_icon(GtkWindow* window, const std::string& png);

} // namespace shell
