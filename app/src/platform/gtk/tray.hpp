#pragma once
// Tray icons on Linux: StatusNotifierItems through libayatana-appindicator, which falls
// back to the older system tray where no StatusNotifier host runs.

#include <memory>
#include <string>

#include "port/tray_icon.hpp"

namespace ravelin {

Result<std::unique_ptr<TrayIcon>> make_tray_icon(const std::string& id, TrayHandlers handlers);

}  // namespace ravelin
