#!/usr/bin/env bash
# check_includes_test.sh <check_includes.sh>
# Runs the include check over a small source tree and compares the lines it flags with the
# ones that break the rule.
set -euo pipefail
check=${1:?usage: check_includes_test.sh <check_includes.sh>}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# file | its lines (\n between them) | flagged line numbers, and "folder" when the file's
# folder has no row in the layer table; empty when the file is clean
cases=(
  'config/toolkit.cpp|#include <string>\n#include <gtk/gtk.h>|2'
  'config/spaced.hpp|#pragma once\n\n#  include "unistd.h"\n# include<sys/stat.h>|3 4'
  'permissions/case.cpp|#include <Windows.h>\n#include <WebKit2/WebKit2.h>|1 2'
  'shell/bridge.cpp|#include <wrl/client.h>\n#include <libsoup/soup.h>\n#include <glib.h>|1 2 3'
  'lib/embedded.cpp|#include <pthread.h>\n#include <dlfcn.h>\n#include <fcntl.h>|1 2 3'
  'instance/lock_posix.cpp|#include <fcntl.h>|1'
  'geometry/replace_win32.cpp|#include <windows.h>\n#include "window_geometry.hpp"|1'
  'links/open_gtk.cpp|#include <gio/gio.h>|1'
  'links/tray.cpp|#include <libayatana-appindicator/app-indicator.h>\n#include <X11/Xlib.h>\n#include <wayland-client.h>\n#include <atk/atk.h>\n#include <harfbuzz/hb.h>|1 2 3 4 5'
  'areas/signals.cpp|#include <signal.h>\n#include <csignal>|1'
  'webview/com.cpp|#include <objidl.h>\n#include <EventToken.h>\n#include <ntsecapi.h>|1 2 3'
  'origin/compress.cpp|#include <brotli/encode.h>\n#include <nlohmann/json.hpp>\n#include "config/local_origin.hpp"|'
  'platform/backend.hpp|#include <windows.h>\n#include <gtk/gtk.h>|1 2 folder'
  'platform/gtk/window.cpp|#include <gtk/gtk.h>\n#include <unistd.h>\n#include <windows.h>\n#include "platform/posix/lock.hpp"\n#include "platform/win32/com.hpp"\n#include <libayatana-appindicator/app-indicator.h>\n#include <signal.h>\n#include "lib/startup.hpp"\n#include "port/port.hpp"|3 5'
  'platform/posix/lock.cpp|#include <fcntl.h>\n#include <sys/file.h>\n#include <glib.h>\n#include "lib/startup.hpp"\n#include "platform/gtk/glib_error.hpp"\n#include "instance/instance_channel.hpp"|3 4 5 6'
  'platform/win32/port.cpp|#include <windows.h>\n#include <shellapi.h>\n#include <gio/gio.h>\n#include <unistd.h>\n#include "lib/startup.hpp"\n#include "platform/posix/lock.hpp"|3 4 6'
  'platform/gtkish/x.cpp|#include <gtk/gtk.h>|1 folder'
  'base/error.hpp|#include <string>\n#include "base/utf8.hpp"\n#include "shell/window.hpp"\n#include "based/x.hpp"|3 4'
  'config/above.hpp|#include "base/error.hpp"\n#include "origin/respond.hpp"\n#include "port/port.hpp"|2 3'
  'permissions/sibling.cpp|#include "config/identity.hpp"\n#include "origin/media_type.hpp"|2'
  'port/port.hpp|#include "origin/origin_response.hpp"\n#include "config/shell_config.hpp"\n#include "shell/app.hpp"\n#include "webview/environment.hpp"|3 4'
  'webview/host.cpp|#include "port/port.hpp"\n#include "config/identity.hpp"\n#include "shell/bridge.hpp"\n#include "origin/respond.hpp"|3 4'
  'instance/plugin.hpp|#include "instance/instance_channel.hpp"\n#  include "platform/instance_channel.hpp"\n#include "port/platform/x.hpp"\n#include "lib/startup.hpp"|2 4'
  'links/reveal.cpp|#include "shell/command_args.hpp"\n#include "permissions/permission_set.hpp"\n#include "areas/path_rules.hpp"\n#include "geometry/window_tracking.hpp"|3 4'
  'areas/menus.cpp|#include "shell/app.hpp"\n#include "instance/handoff.hpp"|2'
  'config/portable.cpp|#include <system_error>\n#include <filesystem>\n#include "base/error.hpp"\n// #include <windows.h>\n#include <thread> // uses sys/ nowhere|'
  'origin/notes.txt|#include <windows.h>|'
  'origin/generator/main.cpp|#include "origin/perfect_hash.hpp"|'
  'shell/app.cpp|#include "shell/bridge.hpp"\n#include "areas/areas.hpp"\n#include "links/links_plugin.hpp"\n#include "geometry/geometry_file.hpp"\n#include "instance/handoff.hpp"\n#include "lib/startup.hpp"\n#include "platform/read_file.hpp"\n#include "permissions/permission_set.hpp"\n#include "shell/areas_note.hpp"|2 3 4 5 6 7'
  'lib/run.cpp|#include "areas/areas.hpp"\n#include "links/links_plugin.hpp"\n#include "shell/app.hpp"\n#include "rooms/new.hpp"|4'
  'rooms/new.hpp|#include "shell/app.hpp"|folder'
)

expected=()
for row in "${cases[@]}"; do
  IFS='|' read -r file text lines <<<"$row"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%b\n' "$text" >"$tree/$file"
  for n in $lines; do
    if [[ $n == folder ]]; then expected+=("$tree/$(dirname "$file")/"); else expected+=("$tree/$file:$n"); fi
  done
done

failed=0
status=0
output=$("$check" "$tree" 2>/dev/null) || status=$?
if [[ $status -ne 1 ]]; then
  echo "over a tree with violations: exit status $status, expected 1"
  failed=1
fi
actual=$(grep -oE '^[^:]+(:[0-9]+|/)' <<<"$output" | sort -u)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ $actual != "$wanted" ]]; then
  echo "flagged lines differ (- expected, + reported):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' | sed 's/^</-/; s/^>/+/'
  failed=1
fi

# A wrong root must not pass as a clean tree.
status=0
"$check" "$tree/missing" >/dev/null 2>&1 || status=$?
if [[ $status -ne 2 ]]; then
  echo "over a missing folder: exit status $status, expected 2"
  failed=1
fi
exit $failed
