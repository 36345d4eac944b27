#pragma once
// A private desktop for the GTK backend's tests: an Xvfb server of 1280 x 800 with openbox
// managing its windows (without a window manager X ignores maximize, minimize and
// full-screen), GTK started on it at scale 2 (so that every logical/physical mix-up
// shows), HOME and the XDG_* folders in a temporary folder. Set up once per test process.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ravelin::testing {

inline constexpr int desktop_scale = 2;
inline constexpr int desktop_width = 1280, desktop_height = 800;  // physical pixels

// The temporary folder that HOME and the XDG_* folders point into.
const std::filesystem::path& desktop_home();

// Runs the default main context until done() holds or the limit passes.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(15));
void spin_for(std::chrono::milliseconds time);

// Another process on the desktop, its output discarded.
pid_t start_process(const std::vector<std::string>& argv);
void stop_process(pid_t pid);
// Runs a process to its end while the main context keeps running; true on status 0.
bool run_process(const std::vector<std::string>& argv);

}  // namespace ravelin::testing
