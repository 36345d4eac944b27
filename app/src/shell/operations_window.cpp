// The window and web view areas: read-only queries of the program's windows and their
// displays, and toggling maximized.

#include <algorithm>

#include "shell/operation_support.hpp"
#include "shell/operations.hpp"

namespace ravelin {
namespace {

// With the Size and Point versions brought in below, these overloads let answer_query turn a
// query's result into JSON under one name.
nlohmann::json to_json(bool b) { return b; }
nlohmann::json to_json(double d) { return d; }
// Overloads choose by the exact result type. A query returning const char* would pick the bool
// version, as a pointer converts to bool before it converts to std::string, and an int would be
// ambiguous between bool and double.
nlohmann::json to_json(const std::string& s) { return s; }
using ravelin::to_json;

// Positions keep their sign, as a display to the left of or above the primary one has negative
// coordinates; sizes are cast because Size is unsigned. A display without a name answers null for
// it.
nlohmann::json monitor_json(const Display& d) {
  return {{"name", d.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(d.name)},
          {"position", to_json(Point{d.area.x, d.area.y})},
          {"size", to_json(Size{static_cast<std::uint32_t>(d.area.width), static_cast<std::uint32_t>(d.area.height)})},
          {"workArea",
           {{"position", to_json(Point{d.work_area.x, d.work_area.y})},
            {"size", to_json(Size{static_cast<std::uint32_t>(d.work_area.width),
                                  static_cast<std::uint32_t>(d.work_area.height)})}}},
          {"scaleFactor", d.scale}};
}

// The left and top edges belong to the rectangle, the right and bottom ones do not. With two
// displays 1920 wide side by side, x = 1919 is on the first and x = 1920 on the second, so a point
// on the border is never on both.
bool contains(const Rect& r, Point p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// A query of the command's window, answered as JSON.
template <auto query>
CommandResult answer_query(App& app, const Command& c) {
  // The query is a template argument, so each table row gets a plain function of its own, which is
  // what Operation::run can point to. A Window method with overloads could not be named this way,
  // as its type would be unclear.
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  RAVELIN_TRY_SET(auto value, for_page(((*w).*query)()));
  return to_json(value);
}

CommandResult get_all_windows(App& app, const Command&) {
  // Made an array at the start so that a program without windows answers [] and not null.
  nlohmann::json labels = nlohmann::json::array();
  for (const auto& w : app.windows()) labels.push_back(w->label());
  return labels;
}

CommandResult toggle_maximize(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  // The current state picks the opposite call, and an error from either step is passed to the
  // page. The answer is null, so a page that wants the new state asks is_maximized.
  RAVELIN_TRY_SET(bool maximized, for_page(w->is_maximized()));
  RAVELIN_TRY(for_page(maximized ? w->unmaximize() : w->maximize()));
  return nullptr;
}

// The displays are asked for at each call and not kept here, so a page sees the present
// arrangement.
CommandResult available_monitors(App& app, const Command&) {
  RAVELIN_TRY_SET(auto displays, for_page(app.port().displays()));
  nlohmann::json list = nlohmann::json::array();
  for (const auto& d : displays) list.push_back(monitor_json(d));
  return list;
}

CommandResult primary_monitor(App& app, const Command&) {
  RAVELIN_TRY_SET(auto displays, for_page(app.port().displays()));
  // Takes the first display marked as primary, and answers null when none is marked.
  const auto primary = std::ranges::find(displays, true, &Display::primary);
  return primary == displays.end() ? nlohmann::json(nullptr) : monitor_json(*primary);
}

// The display that holds the point; null when none does.
CommandResult monitor_at(App& app, Point p) {
  RAVELIN_TRY_SET(auto displays, for_page(app.port().displays()));
  // Where areas overlap, as mirrored displays do, the first in the port's order is the answer.
  const auto at = std::ranges::find_if(displays, [&](const Display& d) { return contains(d.area, p); });
  return at == displays.end() ? nlohmann::json(nullptr) : monitor_json(*at);
}

// The display under the window's centre.
CommandResult current_monitor(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  RAVELIN_TRY_SET(auto position, for_page(w->outer_position()));
  RAVELIN_TRY_SET(auto size, for_page(w->outer_size()));
  // The half size is cast to signed before the sum, as a negative position added to an unsigned
  // number would wrap. A window at x = -1900 that is 800 wide has its centre at -1900 + 400 =
  // -1500, on a display to the left. When the centre is on no display the answer is null, even if
  // a part of the window still shows.
  return monitor_at(app, {position.x + static_cast<std::int32_t>(size.width / 2),
                          position.y + static_cast<std::int32_t>(size.height / 2)});
}

CommandResult monitor_from_point(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto x, required_arg<double>(c.operation, c.args, "x"));
  RAVELIN_TRY_SET(auto y, required_arg<double>(c.operation, c.args, "y"));
  // The casts drop the fraction towards zero: 10.9 becomes 10 and -10.9 becomes -10.
  return monitor_at(app, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
}

CommandResult cursor_position(App& app, const Command&) {
  RAVELIN_TRY_SET(auto p, for_page(app.port().cursor_position()));
  return to_json(p);
}

// An Android activity's name and an iOS scene's identifier: these systems have neither.
CommandResult absent_here(App&, const Command&) { return nullptr; }

// Each window holds one web view, labelled as the window, filling its content area.
CommandResult get_all_webviews(App& app, const Command&) {
  nlohmann::json list = nlohmann::json::array();
  // The inner braces hold pairs that start with a string, so each entry becomes an object with two
  // keys and not a nested array.
  for (const auto& w : app.windows()) list.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
  return list;
}

CommandResult webview_position(App& app, const Command& c) {
  // Called for its error alone: an unknown label is reported to the page and does not get a
  // position. The origin is that of the window's content area, which the web view fills.
  RAVELIN_TRY(target_window(app, c));
  return to_json(Point{0, 0});
}

CommandResult webview_size(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  // The web view fills the content area, so the window's inner size is also the web view's.
  RAVELIN_TRY_SET(auto size, for_page(w->inner_size()));
  return to_json(size);
}

// The program's web views are made without developer tools, and nothing turns them on:
// the toggle leaves them closed and answers that they are.
CommandResult toggle_devtools(App& app, const Command& c) {
  RAVELIN_TRY(target_window(app, c));
  return false;
}

// A row moved to the task pool would call the window and display functions away from the loop
// thread.
constexpr auto loop = CommandThread::loop;

// Another Window query without arguments needs no function of its own, only a row with
// answer_query, provided that a to_json above takes its result.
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

// The command keeps the longer name while the page function drops it: "webview:webview_position"
// is sent by window.ravelin.webview.position.
constexpr Operation webview_table[] = {
    {"get_all_webviews", "getAll", loop, get_all_webviews},
    {"webview_position", "position", loop, webview_position},
    {"webview_size", "size", loop, webview_size},
    {"toggle_devtools", "toggleDevtools", loop, toggle_devtools},
};

}  // namespace

// The tables are constants that last as long as the program, so the spans may be kept.
std::span<const Operation> window_operations() { return window_table; }
std::span<const Operation> webview_operations() { return webview_table; }

}  // namespace ravelin
