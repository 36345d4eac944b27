// The window area: read-only queries of the program's windows and their displays, and
// toggling maximized.

#include <algorithm>

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"

namespace ravelin {
namespace {

// These types have no associated ravelin namespace, so argument-dependent lookup would not find
// the overloads when answer_query is instantiated; they must stay declared above it. Being in the
// unnamed namespace they also hide the outer to_json, which the using-declaration brings back for
// points, sizes and the rest.
json to_json(bool b) { return b; }
json to_json(double d) { return d; }
json to_json(const std::string& s) { return s; }
using ravelin::to_json;

// Splits each rectangle into a position and a size, the shape the other window queries answer
// with. A display without a name gets null, not an empty text.
json monitor_json(const Display& d) {
  return {{"name", d.name.empty() ? json(nullptr) : json(d.name)},
          {"position", to_json(Point{d.area.x, d.area.y})},
          {"size", to_json(Size{static_cast<std::uint32_t>(d.area.width), static_cast<std::uint32_t>(d.area.height)})},
          {"workArea",
           {{"position", to_json(Point{d.work_area.x, d.work_area.y})},
            {"size", to_json(Size{static_cast<std::uint32_t>(d.work_area.width),
                                  static_cast<std::uint32_t>(d.work_area.height)})}}},
          {"scaleFactor", d.scale}};
}

// The right and bottom edges are outside, so displays side by side never both claim a point: with
// one at x 0, width 1920, and the next at x 1920, the point x 1920 belongs to the second only.
bool contains(const Rect& r, Point p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// A query of the command's window, answered as JSON.
template <auto query>
Result<json> answer_query(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  // The query is any Window member function without arguments that returns a Result; its value
  // type picks the to_json overload. A failed query is returned as the operation's error.
  RAVELIN_TRY_SET(auto value, ((*w).*query)());
  return to_json(value);
}

Result<json> get_all_windows(App& app, const Command&) {
  json labels = json::array();
  for (const auto& w : app.windows()) labels.push_back(w->label());
  return labels;
}

// Reads the state first and then asks for the opposite. If the state cannot be read, the window is
// left as it is.
Result<json> toggle_maximize(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  RAVELIN_TRY_SET(bool maximized, w->is_maximized());
  RAVELIN_TRY(maximized ? w->unmaximize() : w->maximize());
  return nullptr;
}

// No displays gives an empty array; a port that cannot list them gives an error.
Result<json> available_monitors(App& app, const Command&) {
  RAVELIN_TRY_SET(auto displays, app.port().displays());
  json list = json::array();
  for (const auto& d : displays) list.push_back(monitor_json(d));
  return list;
}

Result<json> primary_monitor(App& app, const Command&) {
  RAVELIN_TRY_SET(auto displays, app.port().displays());
  // Finds the first display whose primary flag is true; the answer is null when none is flagged.
  const auto primary = std::ranges::find(displays, true, &Display::primary);
  return primary == displays.end() ? json(nullptr) : monitor_json(*primary);
}

// The display that holds the point; null when none does.
Result<json> monitor_at(App& app, Point p) {
  RAVELIN_TRY_SET(auto displays, app.port().displays());
  const auto at = std::ranges::find_if(displays, [&](const Display& d) { return contains(d.area, p); });
  return at == displays.end() ? json(nullptr) : monitor_json(*at);
}

// The display under the window's centre.
Result<json> current_monitor(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  RAVELIN_TRY_SET(auto position, w->outer_position());
  RAVELIN_TRY_SET(auto size, w->outer_size());
  // The centre of the outer frame decides, so a window spanning two displays gets one answer. At
  // position (100, 50) with an outer size of 801 x 600 the point is (500, 350), as the halves are
  // rounded down. A centre outside every display gives null.
  return monitor_at(app, {position.x + static_cast<std::int32_t>(size.width / 2),
                          position.y + static_cast<std::int32_t>(size.height / 2)});
}

Result<json> monitor_from_point(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto x, required_arg<double>(c.operation, c.args, "x"));
  RAVELIN_TRY_SET(auto y, required_arg<double>(c.operation, c.args, "y"));
  // The casts drop the fraction, so x 1919.9 is looked up as 1919 and is still on a display 1920
  // wide that starts at 0.
  return monitor_at(app, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
}

// The position comes from the port and concerns no window, so the command is ignored.
Result<json> cursor_position(App& app, const Command&) {
  RAVELIN_TRY_SET(auto p, app.port().cursor_position());
  return to_json(p);
}

// An Android activity's name and an iOS scene's identifier: these systems have neither.
Result<json> absent_here(App&, const Command&) { return nullptr; }

// Each row ties an operation's two spellings to its handler. A plain getter needs no handler of
// its own, only a row with answer_query and the Window member; a result that needs more than one
// call gets its own function, as current_monitor does.
constexpr Operation window_table[] = {
    {"get_all_windows", "getAll", loop, get_all_windows},
    {"scale_factor", "scaleFactor", loop, answer_query<&Window::scale_factor>},
    {"inner_position", "innerPosition", loop, answer_query<&Window::inner_position>},
    {"outer_position", "outerPosition", loop, answer_query<&Window::outer_position>},
    {"inner_size", "innerSize", loop, answer_query<&Window::inner_size>},
    {"outer_size", "outerSize", loop, answer_query<&Window::outer_size>},
    {"is_fullscreen", "isFullscreen", loop, answer_query<&Window::is_fullscreen>},
    {"is_minimized", "isMinimized", loop, answer_query<&Window::is_minimized>},
    {"is_maximized", "isMaximized", loop, answer_query<&Window::is_maximized>},
    {"is_focused", "isFocused", loop, answer_query<&Window::is_focused>},
    {"is_decorated", "isDecorated", loop, answer_query<&Window::is_decorated>},
    {"is_resizable", "isResizable", loop, answer_query<&Window::is_resizable>},
    {"is_maximizable", "isMaximizable", loop, answer_query<&Window::is_maximizable>},
    {"is_minimizable", "isMinimizable", loop, answer_query<&Window::is_minimizable>},
    {"is_closable", "isClosable", loop, answer_query<&Window::is_closable>},
    {"is_visible", "isVisible", loop, answer_query<&Window::is_visible>},
    {"is_enabled", "isEnabled", loop, answer_query<&Window::is_enabled>},
    {"is_always_on_top", "isAlwaysOnTop", loop, answer_query<&Window::is_always_on_top>},
    {"title", "title", loop, answer_query<&Window::title>},
    {"theme", "theme", loop, answer_query<&Window::theme>},
    {"current_monitor", "currentMonitor", loop, current_monitor},
    {"primary_monitor", "primaryMonitor", loop, primary_monitor},
    {"available_monitors", "availableMonitors", loop, available_monitors},
    {"monitor_from_point", "monitorFromPoint", loop, monitor_from_point},
    {"cursor_position", "cursorPosition", loop, cursor_position},
    {"activity_name", "activityName", loop, absent_here},
    {"scene_identifier", "sceneIdentifier", loop, absent_here},
    {"toggle_maximize", "toggleMaximize", loop, toggle_maximize},
};

}  // namespace

// The table has static storage, so it stays valid for as long as the program uses the area.
Area window_area() { return {"window", window_table}; }

}  // namespace ravelin
