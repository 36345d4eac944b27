#pragma once
// One instance per user session: a session is the display its windows show on. A
// launch on another display of the same user (another seat, a forwarded display) is
// another session, whose user could not see this one's window; launches on the same
// display meet however they were started (a desktop's menu often passes no session id).

#include <string>
#include <string_view>

namespace ravelin {

// The key of the display a launch would show its window on: the Wayland display when one
// is named, else the X display with its screen dropped (":0" and ":0.0" are one display;
// the host "unix" is the local one, as no host is). Empty when neither is named. Every
// byte but letters, digits and "._:-" is written as "%XX", so the key fits in a file name
// and different displays never share it.
std::string display_key(std::string_view wayland_display, std::string_view x_display);

}  // namespace ravelin
