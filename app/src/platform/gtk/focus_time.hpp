#pragma once
// The timestamp a window presents itself with. Window managers refuse focus to a request
// older than the user's last action, so a window brought forward on behalf of another
// process (a later launch) asks with the X server's current time.

#include <cstdint>

#include <gtk/gtk.h>

namespace ravelin {

std::uint32_t focus_timestamp(GtkWidget* window);

}  // namespace ravelin
