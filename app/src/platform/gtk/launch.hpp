#pragma once
// Starting another application as the desktop's own launch: with the desktop's startup id
// (X11) or activation token (Wayland), dated by the user's action that asked for it.
// Without one the desktop refuses the front to the application started: a browser, mail
// client or file manager that is already running stays behind the window.

#include <string>

#include <gio/gio.h>

#include "base/error.hpp"

namespace ravelin {

// Any thread. The desktop's startup id for starting `application` now (empty when the
// desktop gives none, or the application's desktop entry does not ask for one). Only the loop thread reaches the desktop: there it is made at once,
// dated by the event being handled; another thread waits for the loop to make it, a few
// seconds at most, and goes on without one when the loop has ended.
std::string desktop_startup_id(GAppInfo* application);

// Any thread: opens `uri` with the system's default handler, started with the desktop's
// startup id.
Status launch_default_handler(const std::string& uri);

}  // namespace ravelin
