#pragma once
// Displays and their scale. Functions that older systems lack (GetDpiForMonitor in
// shcore.dll, GetDpiForWindow and AdjustWindowRectExForDpi in user32.dll) are looked
// up when first needed; without them the scale is 1.

#include <windows.h>

#include <optional>
#include <vector>

#include "base/error.hpp"
#include "base/geometry_types.hpp"
#include "config/centring.hpp"

namespace ravelin {

inline constexpr UINT standard_dpi = 96;

// The monitor's effective DPI, when the system can tell.
std::optional<UINT> monitor_dpi(HMONITOR monitor);
// The DPI the window is drawn at.
UINT window_dpi(HWND window);

// The frame that a window of these styles has around an empty client area at `dpi`.
std::optional<FrameExtents> frame_extents(DWORD style, DWORD ex_style, UINT dpi);

// Every connected monitor: its whole rectangle and its work area in physical pixels.
Result<std::vector<Display>> all_displays();
Display monitor_display(HMONITOR monitor);

Rect to_rect(const RECT& r);

}  // namespace ravelin
