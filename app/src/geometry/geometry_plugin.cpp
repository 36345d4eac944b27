/*
 * Ties the geometry tracker to the program's run: set-up loads the saved entries, each created
 * window is handed to the tracker, and the exit event saves the table. Set-up has to come before
 * the first window, since it replaces the whole table. Without a roaming folder nothing is loaded
 * or saved, but windows are still tracked.
 */
#include "geometry/geometry_plugin.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/app.hpp"

namespace ravelin {

extern const std::string_view geometry_page_script;

namespace {

// The file's folder: the roaming per-user folder, then the application identifier.
std::optional<std::filesystem::path> state_folder(App& app) {
  auto roaming = app.port().known_folder(KnownFolder::roaming_data);
  if (!roaming) return std::nullopt;
  return *roaming / app.config().identifier;
}

}  // namespace

GeometryPlugin::GeometryPlugin(GeometrySettings settings)
    : settings_(std::move(settings)),
      tracker_(std::make_shared<GeometryTracker>(settings_.aspects)) {}

Result<SetupOutcome> GeometryPlugin::setup(App& app) {
  if (auto folder = state_folder(app)) {
    auto loaded = load_geometry_file(*folder / settings_.file_name);
    tracker_->table().with_entries([&](GeometryEntries& entries) { entries = std::move(loaded); });
  }
  return SetupOutcome::proceed;
}

void GeometryPlugin::on_window_created(App& app, const std::shared_ptr<Window>& window) {
  // The lambda's reference to app is used only by the restore inside this call; the listener left
  // on the window keeps the tracker, not the query.
  track_window(tracker_, *window, [&app] { return app.port().displays(); });
}

void GeometryPlugin::on_event(App& app, RunEvent event) {
  if (event != RunEvent::exit) return;
  // A failed save keeps the previous file; there is nobody to tell at exit.
  if (auto folder = state_folder(app))
    ignore_failure(tracker_->save(*folder, settings_.file_name, app.windows()));
}

std::string GeometryPlugin::page_script() const { return std::string(geometry_page_script); }

}  // namespace ravelin
