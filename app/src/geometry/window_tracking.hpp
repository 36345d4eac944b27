#pragma once
// Keeping remembered geometry and windows in step: applying an entry to a new window,
// recording what the window then does, refreshing entries from windows and saving.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/geometry_table.hpp"
#include "base/error.hpp"
#include "base/geometry_types.hpp"
#include "port/window.hpp"

namespace ravelin {

// The connected displays, asked only when a restore reaches the position.
using DisplaysQuery = std::function<Result<std::vector<Display>>()>;

// Updates the aspects of `geometry` from the window's current state. Size and position
// are taken only from a window that is neither maximized nor minimized, so they keep
// the last normal rectangle; "prev_x"/"prev_y" are left alone. The first failing query
// ends the refresh; what it changed before stays changed.
Status refresh_geometry(const Window& window, WindowGeometry& geometry, GeometryAspects aspects);

class GeometryTracker {
 public:
  explicit GeometryTracker(GeometryAspects aspects = {}) : aspects_(aspects) {}

  GeometryTable& table() { return table_; }

  // Applies the window's remembered entry, or, with none (or only the default entry),
  // records the window as it stands and shows it. Failures are dropped: whatever was
  // applied before the first failing step stays.
  void restore(Window& window, const DisplaysQuery& displays);

  // A notification of a tracked window. Moves and resizes that a restore causes are
  // not recorded.
  void record(const Window& window, const WindowEvent& event);

  // Refreshes the entries of the open windows and writes the whole table to
  // folder/file_name, creating the folder. Nothing is written when a refresh fails, nor
  // when the text is larger than the reader takes.
  Status save(const std::filesystem::path& folder, std::string_view file_name,
              std::span<const std::shared_ptr<Window>> open_windows);

 private:
  GeometryAspects aspects_;
  RestoreGuard restore_guard_;
  GeometryTable table_;
};

// Restores the window, makes sure it has an entry and records its notifications from
// now on. The window's listener keeps the tracker alive.
void track_window(const std::shared_ptr<GeometryTracker>& tracker, Window& window,
                  const DisplaysQuery& displays);

}  // namespace ravelin
