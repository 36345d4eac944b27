#pragma once
// The external-link hand-off: a click script in every page that diverts new-window link
// clicks to open_external_url, and the links area: that operation and revealing an item
// in the file manager.

#include <string>
#include <string_view>

#include "shell/plugin.hpp"

namespace ravelin {

class LinksPlugin : public Plugin {
 public:
  std::string_view name() const override { return "links"; }
  // The click script, then the page-side interface (window.ravelin.opener), whose
  // functions take positional arguments and so are written by hand.
  std::string page_script() const override;
  std::vector<Area> areas() const override;
};

}  // namespace ravelin
