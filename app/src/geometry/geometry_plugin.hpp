#pragma once
// The window-geometry plug-in: loads the remembered windows at set-up, restores each
// window as it is created, keeps its entry current and writes the table at exit.

#include <memory>
#include <string>

#include "geometry/geometry_file.hpp"
#include "geometry/window_tracking.hpp"
#include "shell/plugin.hpp"

namespace ravelin {

struct GeometrySettings {
  std::string file_name{geometry_file_name};
  GeometryAspects aspects;
};

class GeometryPlugin : public Plugin {
 public:
  explicit GeometryPlugin(GeometrySettings settings = {});

  std::string_view name() const override { return "geometry"; }
  Result<SetupOutcome> setup(App& app) override;
  void on_event(App& app, RunEvent event) override;
  void on_window_created(App& app, const std::shared_ptr<Window>& window) override;
  // Offers the geometry operations to pages, but no page is granted them, so the plug-in
  // has no area that answers them.
  std::string page_script() const override;

 private:
  GeometrySettings settings_;
  std::shared_ptr<GeometryTracker> tracker_;
};

}  // namespace ravelin
