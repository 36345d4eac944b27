#pragma once
// Tray icons on Windows: Shell_NotifyIconW, each icon with a hidden window of its own
// that hears its clicks.

#include <memory>
#include <string>

#include "port/tray_icon.hpp"

namespace ravelin {

Result<std::unique_ptr<TrayIcon>> make_tray_icon(const std::string& id, TrayHandlers handlers);

}  // namespace ravelin
