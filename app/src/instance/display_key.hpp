#pragma once
// One instance per user session: a session is the desktop its windows show on. A
// launch on another desktop of the same user (another seat, a forwarded display) is
// another session, whose user could not see this one's window; launches on the same
// desktop meet however they were started (a desktop's menu often passes no session id).
//
// A desktop is reached by one or two names: its Wayland socket, its X display (a Wayland
// desktop's X server for older programs), or both. A launch may carry either or both,
// and name each in several ways; every name it carries is a key of its desktop, written
// one way, and two launches that share a key show on the same desktop.

#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

// The keys of the desktop a launch would show its window on, the Wayland socket's first:
//   - the Wayland socket: its name when it lies in `runtime_folder` (the folder a
//     relative name is taken from, where the lock is kept too), else its full path;
//     "wayland-1" and "<runtime_folder>/wayland-1" are one socket;
//   - the X display with its screen dropped (":0" and ":0.0" are one display; the host
//     "unix" is the local one, as no host is).
// None when neither is named. Every byte but letters, digits and "._:-" is written as
// "%XX", so a key fits in a file name and different displays never share one.
std::vector<std::string> display_keys(std::string_view wayland_display, std::string_view x_display,
                                      std::string_view runtime_folder);

}  // namespace ravelin
