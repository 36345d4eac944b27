#!/usr/bin/env bash
# check_includes.sh <source root>
# Lists, as file:line, every include that breaks the folder rule of the sources under
# <source root>:
#   - toolkit headers (GTK, GDK, GLib, GIO, WebKit and what lies beneath them) only in
#     platform/gtk/;
#   - Windows headers only in platform/win32/;
#   - POSIX and Unix headers only in platform/posix/ and platform/gtk/ (the Linux
#     backend);
#   - base/ includes nothing of ours outside base/;
#   - shell/, the core, includes nothing of the page areas (areas/), the plug-ins
#     (instance/, geometry/, links/) or the start-up (lib/);
#   - only platform/ includes platform/: the portable folders declare what a backend
#     provides (port/) and never reach into a backend.
# mingw-w64 ships many POSIX headers too, so the cross build alone does not catch them.
# Exit status: 0 clean, 1 violations found, 2 nothing to check.
set -euo pipefail
root=${1:?usage: check_includes.sh <source root>}

toolkit=(
  gtk/ gdk/ gdk-pixbuf/ 'gdkx\.h' 'glib\.h' glib/ 'glib-object\.h' 'glib-unix\.h' gio/ gobject/
  'gmodule\.h' cairo/ 'cairo[a-z-]*\.h' pango/ javascriptcore/ jsc/ webkit/ webkit2/ libsoup/
)
posix=(
  'unistd\.h' 'fcntl\.h' 'pthread\.h' 'dlfcn\.h' sys/ 'poll\.h' 'dirent\.h' 'termios\.h'
  'pwd\.h' 'grp\.h' 'netdb\.h' netinet/ arpa/ 'spawn\.h' 'semaphore\.h' 'syslog\.h'
  'libgen\.h' 'strings\.h' 'sched\.h' linux/
)
windows=(
  'win[a-z0-9_]*\.h' 'shellapi\.h' 'shlobj\.h' 'shlwapi\.h' 'shobjidl\.h' 'shellscalingapi\.h'
  'knownfolders\.h' 'commctrl\.h' 'objbase\.h' 'ole2\.h' 'oleauto\.h' 'combaseapi\.h'
  'unknwn\.h' 'bcrypt\.h' 'ws2tcpip\.h' 'dwmapi\.h' 'processthreadsapi\.h' 'synchapi\.h'
  'wrl\.h' wrl/ wil/ 'atlbase\.h' 'comdef\.h' 'webview2[a-z_]*\.h' 'tchar\.h' 'io\.h'
  'direct\.h' 'process\.h' 'wincodec\.h' 'dbghelp\.h'
)

# An include line of one of the header names (matched whole, ignoring case; a name
# ending in / stands for its folder).
pattern_of() {
  local names=("${@/%\//\/[^>\"]*}")
  echo "^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*[<\"]($(IFS='|'; echo "${names[*]}"))[>\"]"
}

if [[ ! -d $root ]]; then
  echo "check_includes: no folder '$root'" >&2
  exit 2
fi
mapfile -d '' files < <(cd "$root" && find . -type f -regextype posix-extended \
  -regex '.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp)' -printf '%P\0' | sort -z)
if ((${#files[@]} == 0)); then
  echo "check_includes: no C or C++ source under '$root'" >&2
  exit 2
fi

# Prints the lines of the files (relative to the root) that match the pattern.
flag() {
  local pattern=$1; shift
  (($#)) || return 0
  (cd "$root" && grep -nHiE "$pattern" -- "$@") | sed "s#^#$root/#" || true
}

outside() {  # the files not under any of the given folders
  local f d keep
  for f in "${files[@]}"; do
    keep=1
    for d in "$@"; do [[ $f == "$d"/* ]] && keep=0; done
    ((keep)) && printf '%s\0' "$f"
  done
}

found=$(
  mapfile -d '' not_gtk < <(outside platform/gtk)
  flag "$(pattern_of "${toolkit[@]}")" "${not_gtk[@]}"
  mapfile -d '' not_win < <(outside platform/win32)
  flag "$(pattern_of "${windows[@]}")" "${not_win[@]}"
  mapfile -d '' not_unix < <(outside platform/posix platform/gtk)
  flag "$(pattern_of "${posix[@]}")" "${not_unix[@]}"
  mapfile -d '' in_base < <(for f in "${files[@]}"; do [[ $f == base/* ]] && printf '%s\0' "$f"; done)
  flag '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"b]|b[^a]|ba[^s]|bas[^e]|base[^/])' "${in_base[@]}"
  mapfile -d '' in_shell < <(for f in "${files[@]}"; do [[ $f == shell/* ]] && printf '%s\0' "$f"; done)
  flag '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(areas|instance|geometry|links|lib)/' "${in_shell[@]}"
  mapfile -d '' portable < <(outside platform)
  flag '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/' "${portable[@]}"
)
if [[ -n $found ]]; then
  sort -u <<<"$found"
  echo "check_includes: the lines above include headers outside the folders allowed to" >&2
  exit 1
fi
exit 0
