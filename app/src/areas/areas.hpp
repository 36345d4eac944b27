#pragma once
// The program's own page areas, one file each, and the plug-in that offers them to pages.

#include "shell/plugin.hpp"

namespace ravelin {

Area app_area();
Area event_area();
Area window_area();
Area webview_area();
Area path_area();
Area image_area();
Area resources_area();
Area menu_area();
Area tray_area();

class PageAreasPlugin : public Plugin {
 public:
  std::string_view name() const override { return "page-areas"; }
  std::vector<Area> areas() const override {
    return {app_area(),   event_area(),     window_area(), webview_area(), path_area(),
            image_area(), resources_area(), menu_area(),   tray_area()};
  }
};

}  // namespace ravelin
