#pragma once
// The folders of the user and of the system that the program asks the port for.
// Part of what a backend provides (port.hpp lists it all).

namespace ravelin {

enum class KnownFolder {
  roaming_data,  // per-user configuration (Linux: $XDG_CONFIG_HOME)
  local_data,    // per-user data (Linux: $XDG_DATA_HOME)
  cache,         // per-user cache (Linux: $XDG_CACHE_HOME)
  // The user's own folders.
  home,
  desktop,
  documents,
  downloads,
  music,
  pictures,
  videos,
  public_share,
  templates,
  fonts,        // the user's own fonts
  executables,  // the user's own programs (Linux: ~/.local/bin)
  temp,
  runtime,      // per-session runtime files (Linux: $XDG_RUNTIME_DIR)
  program,      // the folder that holds the program's own file
};

}  // namespace ravelin
