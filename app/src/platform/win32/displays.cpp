/*
 * Measures monitors, windows and window frames in physical pixels and DPI. Newer system functions
 * are looked up at run time, each once, and their absence leads to a fallback: from the window's
 * DPI to its monitor's, and from there to the standard DPI. The display list is built by a
 * callback that adds one entry per monitor.
 */
#include "platform/win32/displays.hpp"

#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

template <class F>
F lookup(const wchar_t* module, const char* name) {
  // A library loaded here is never freed, so the function pointers that callers keep in statics
  // stay valid.
  HMODULE library = GetModuleHandleW(module);
  if (!library) library = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

constexpr int effective_dpi = 0;  // MDT_EFFECTIVE_DPI

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<Display>*>(list)->push_back(monitor_display(monitor));
  return TRUE;
}

}  // namespace

// RECT holds edges, Rect a size: {100, 50, 500, 350} becomes 400 by 300 at (100, 50).
Rect to_rect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

std::optional<UINT> monitor_dpi(HMONITOR monitor) {
  using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get = lookup<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (get && monitor && SUCCEEDED(get(monitor, effective_dpi, &x, &y)) && x > 0) return x;
  return std::nullopt;
}

UINT window_dpi(HWND window) {
  using GetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto get = lookup<GetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
  // GetDpiForWindow answers 0 for an invalid window, which also leads to the monitor's DPI.
  if (get)
    if (const UINT dpi = get(window)) return dpi;
  return monitor_dpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).value_or(standard_dpi);
}

std::optional<FrameExtents> frame_extents(DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = lookup<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
  // Starting from an empty rectangle, the adjusted edges are the frame itself: left and top come
  // out zero or negative, right and bottom zero or positive. No menu bar is counted.
  RECT r{0, 0, 0, 0};
  const BOOL ok = adjust_for_dpi ? adjust_for_dpi(&r, style, FALSE, ex_style, dpi)
                                 : AdjustWindowRectEx(&r, style, FALSE, ex_style);
  if (!ok) return std::nullopt;
  return FrameExtents{r.left, r.top, r.right, r.bottom};
}

Display monitor_display(HMONITOR monitor) {
  MONITORINFOEXW info{};
  // The size tells the system that this is the larger structure, with room for the device name.
  info.cbSize = sizeof info;
  Display display;
  if (GetMonitorInfoW(monitor, &info)) {
    display.name = narrow(info.szDevice);
    display.area = to_rect(info.rcMonitor);
    display.work_area = to_rect(info.rcWork);
    display.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  }
  // Set even when the monitor's details could not be read: 144 DPI gives 144 / 96 = 1.5.
  display.scale = static_cast<double>(monitor_dpi(monitor).value_or(standard_dpi)) / standard_dpi;
  return display;
}

Result<std::vector<Display>> all_displays() {
  std::vector<Display> displays;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&displays));
  if (displays.empty()) return fail("the system reports no display");
  return displays;
}

}  // namespace ravelin
