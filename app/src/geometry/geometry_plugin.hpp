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
  std::string page_script() const override;
  // The area's operations are offered to pages by the page script, but no page is
  // granted them, so the plug-in answers none (the default handle_command).
  std::string_view command_area() const override { return "geometry"; }

 private:
  GeometrySettings settings_;
  std::shared_ptr<GeometryTracker> tracker_;
};

}  // namespace ravelin
