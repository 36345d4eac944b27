// Kept apart because the X11 headers define macros (Status, None) that clash with the
// program's names.
#include "platform/gtk/focus_time.hpp"

#include <gdk/gdkx.h>

namespace ravelin {

std::uint32_t focus_timestamp(GtkWidget* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
  return GDK_CURRENT_TIME;
}

}  // namespace ravelin
