#!/usr/bin/env bash
# check_includes.sh <source root>
# Lists, as file:line, every include of a toolkit or platform header in the portable code
# under <source root>. mingw-w64 ships many POSIX headers too, so the cross build alone
# does not catch them. Platform code is exempt: shell/gtk/, shell/win32/ and files named
# *_posix.*, *_win32.*, *_gtk.*.
# Exit status: 0 clean, 1 violations found, 2 nothing to check.
set -euo pipefail
root=${1:?usage: check_includes.sh <source root>}

# Header names, matched whole and ignoring case; a name ending in / stands for its folder.
forbidden=(
  # GTK and the libraries beneath it, WebKitGTK and its network library
  gtk/ gdk/ gdk-pixbuf/ 'gdkx\.h' 'glib\.h' glib/ 'glib-object\.h' 'glib-unix\.h' gio/ gobject/
  'gmodule\.h' cairo/ 'cairo[a-z-]*\.h' pango/ javascriptcore/ jsc/ webkit/ webkit2/ libsoup/
  # POSIX and Unix only
  'unistd\.h' 'fcntl\.h' 'pthread\.h' 'dlfcn\.h' sys/ 'poll\.h' 'dirent\.h' 'termios\.h'
  'pwd\.h' 'grp\.h' 'netdb\.h' netinet/ arpa/ 'spawn\.h' 'semaphore\.h' 'syslog\.h'
  'libgen\.h' 'strings\.h' 'sched\.h' linux/
  # Windows, its COM helpers and its C runtime's own headers
  'win[a-z0-9_]*\.h' 'shellapi\.h' 'shlobj\.h' 'shlwapi\.h' 'shobjidl\.h' 'shellscalingapi\.h'
  'knownfolders\.h' 'commctrl\.h' 'objbase\.h' 'ole2\.h' 'oleauto\.h' 'combaseapi\.h'
  'unknwn\.h' 'bcrypt\.h' 'ws2tcpip\.h' 'dwmapi\.h' 'processthreadsapi\.h' 'synchapi\.h'
  'wrl\.h' wrl/ wil/ 'atlbase\.h' 'comdef\.h' 'webview2[a-z_]*\.h' 'tchar\.h' 'io\.h'
  'direct\.h' 'process\.h'
)
names=("${forbidden[@]/%\//\/[^>\"]*}")
pattern="^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*[<\"]($(IFS='|'; echo "${names[*]}"))[>\"]"

files=()
if [[ -d $root ]]; then
  mapfile -d '' files < <(find "$root" \
    \( -path "$root/shell/gtk" -o -path "$root/shell/win32" \) -prune -o \
    -type f -regextype posix-extended -regex '.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp)' \
    ! -regex '.*_(posix|win32|gtk)\.[a-z]+' -print0 | sort -z)
fi
if ((${#files[@]} == 0)); then
  echo "check_includes: no C or C++ source under '$root'" >&2
  exit 2
fi

status=0
grep -nHiE "$pattern" -- "${files[@]}" || status=$?
case $status in
  0) echo "check_includes: the lines above include platform or toolkit headers in portable code" >&2
     exit 1 ;;
  1) exit 0 ;;
  *) exit 2 ;;
esac
