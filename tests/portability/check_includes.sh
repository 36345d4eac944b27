#!/usr/bin/env bash
# check_includes.sh <source root>
# Lists, as file:line, every include that breaks the layering of the sources under
# <source root>, and every folder that has no place in it.
# Exit status: 0 clean, 1 violations found, 2 nothing to check.
set -euo pipefail
root=${1:?usage: check_includes.sh <source root>}

# The layers, bottom up. A row names folders (a backend by its path under platform/), then
# the folders of ours their files may include besides their own; a folder's sub-folders
# belong to it. The page areas and the plug-ins include none of each other: the start-up
# (lib) wires them together. A backend sees the declarations of port/ and what they are
# made of, the web view's policy, the hand-off's desktop keys and, for main, lib; nothing
# outside platform/ includes platform/. A folder with no row fails the check: place a new
# folder here first.
layers='
base                           :
config                         : base
origin permissions             : base config
port                           : base config origin
webview                        : base config port
shell                          : base config origin permissions port
areas geometry instance links  : base config origin permissions port shell
lib                            : base config origin permissions port shell areas geometry instance links
platform/posix                 : base port
platform/gtk                   : base config origin port webview instance lib platform/posix
platform/win32                 : base config origin port webview instance lib
'

# System headers by folder: the toolkit's (GTK and all beneath and beside it on Linux:
# GLib, Cairo, Pango, WebKitGTK, the tray library, X11, Wayland) only in platform/gtk/;
# Windows' only in platform/win32/; POSIX's and Linux's only in platform/posix/ and
# platform/gtk/ (the Linux backend). mingw-w64 ships many POSIX headers too, so the cross
# build alone does not catch them. Portable code may use the standard library and the
# third-party libraries its CMake lists link (nlohmann/json, brotli).
toolkit=(
  gtk/ gdk/ gsk/ gdk-pixbuf/ 'gdkx\.h' 'glib\.h' glib/ 'glib-object\.h' 'glib-unix\.h' gio/
  gobject/ 'gmodule\.h' cairo/ 'cairo[a-z-]*\.h' pango/ harfbuzz/ 'hb[a-z-]*\.h' atk/ graphene/
  epoxy/ fontconfig/ 'ft2build\.h' freetype/ javascriptcore/ jsc/ webkit/ webkit2/ libsoup/
  libayatana-appindicator/ libayatana-indicator/ libappindicator/ libdbusmenu-glib/
  'libdbusmenu-gtk[0-9]*/' x11/ xkbcommon/ 'wayland-[a-z-]*\.h' dbus/
)
posix=(
  'unistd\.h' 'fcntl\.h' 'pthread\.h' 'dlfcn\.h' sys/ 'poll\.h' 'dirent\.h' 'termios\.h'
  'pwd\.h' 'grp\.h' 'netdb\.h' netinet/ arpa/ net/ 'spawn\.h' 'semaphore\.h' 'syslog\.h'
  'libgen\.h' 'strings\.h' 'sched\.h' 'signal\.h' 'fnmatch\.h' 'glob\.h' 'wordexp\.h'
  'ftw\.h' 'utime\.h' 'langinfo\.h' 'iconv\.h' 'mqueue\.h' 'aio\.h' 'ifaddrs\.h' 'pty\.h'
  'paths\.h' 'mntent\.h' 'execinfo\.h' 'endian\.h' 'features\.h' linux/ asm/
)
windows=(
  'win[a-z0-9_]*\.h' 'shellapi\.h' 'shlobj\.h' 'shlobj_core\.h' 'shlwapi\.h' 'shobjidl\.h'
  'shobjidl_core\.h' 'shtypes\.h' 'shellscalingapi\.h' 'knownfolders\.h' 'commctrl\.h'
  'commdlg\.h' 'objbase\.h' 'objidl\.h' 'ole2\.h' 'oleauto\.h' 'oleidl\.h' 'olectl\.h'
  'ocidl\.h' 'propidl\.h' 'propvarutil\.h' 'propkey\.h' 'combaseapi\.h' 'unknwn\.h'
  'eventtoken\.h' 'bcrypt\.h' 'ncrypt\.h' 'ntsecapi\.h' 'ntstatus\.h' 'sddl\.h' 'aclapi\.h'
  'ws2tcpip\.h' 'iphlpapi\.h' 'dwmapi\.h' 'uxtheme\.h' 'processthreadsapi\.h' 'synchapi\.h'
  'fileapi\.h' 'handleapi\.h' 'psapi\.h' 'tlhelp32\.h' 'userenv\.h' 'versionhelpers\.h'
  'pathcch\.h' 'strsafe\.h' 'wrl\.h' wrl/ wil/ winrt/ 'roapi\.h' 'atlbase\.h' 'comdef\.h'
  'comip\.h' 'comutil\.h' 'webview2[a-z_]*\.h' 'tchar\.h' 'io\.h' 'direct\.h' 'process\.h'
  'dbghelp\.h' 'gdiplus\.h' 'd2d1[a-z_0-9]*\.h' 'd3d[0-9a-z_]*\.h' 'dxgi[0-9a-z_]*\.h'
)

# An include line of one of the header names (matched whole, in lower case; a name ending
# in / stands for its folder).
pattern_of() {
  local names=("${@/%\//\/[^>\"]*}")
  echo "^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*[<\"]($(IFS='|'; echo "${names[*]}"))[>\"]"
}

if [[ ! -d $root ]]; then
  echo "check_includes: no folder '$root'" >&2
  exit 2
fi
mapfile -d '' files < <(cd "$root" && find . -type f -regextype posix-extended \
  -regex '.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp)' -printf './%P\0' | sort -z)
if ((${#files[@]} == 0)); then
  echo "check_includes: no C or C++ source under '$root'" >&2
  exit 2
fi

found=$(
  cd "$root"
  LAYERS=$layers TOOLKIT=$(pattern_of "${toolkit[@]}") WINDOWS=$(pattern_of "${windows[@]}") \
  POSIX=$(pattern_of "${posix[@]}") ROOT=$root awk '
    BEGIN {
      root = ENVIRON["ROOT"]
      rows = split(ENVIRON["LAYERS"], row, "\n")
      for (r = 1; r <= rows; r++) {
        if (split(row[r], side, ":") != 2) continue
        n = split(side[1], folders, " ")
        m = split(side[2], allowed, " ")
        for (i = 1; i <= n; i++) {
          known[folders[i]] = 1
          for (j = 1; j <= m; j++) may[folders[i], allowed[j]] = 1
        }
      }
      for (a = 1; a < ARGC; a++) {
        folder = folder_of(substr(ARGV[a], 3))
        if (!(folder in known) && !(folder in told)) {
          told[folder] = 1
          print root "/" folder (folder == "" ? "" : "/") ": a folder with no row in the layer table"
        }
      }
    }
    # The folder of the layer table a path (relative to the root) lies in.
    function folder_of(path,   part, n) {
      n = split(path, part, "/")
      if (n == 1) return ""
      if (part[1] == "platform" && n > 2) return part[1] "/" part[2]
      return part[1]
    }
    function report(why) { print root "/" path ":" FNR ": " $0 "  (" why ")" }
    FNR == 1 {
      path = substr(FILENAME, 3)
      folder = folder_of(path)
    }
    # A quoted include names a header of ours by its folder.
    $0 ~ "^[ \t]*#[ \t]*include(_next)?[ \t]*\"[^\"/]*/" {
      target = $0
      sub(/^[^"]*"/, "", target)
      sub(/".*/, "", target)
      target = folder_of(target)
      if (folder in known && target != folder && !((folder, target) in may))
        report(folder "/ may not include " target "/")
    }
    {
      line = tolower($0)
      if (folder != "platform/gtk" && line ~ ENVIRON["TOOLKIT"]) report("a toolkit header outside platform/gtk/")
      if (folder != "platform/win32" && line ~ ENVIRON["WINDOWS"]) report("a Windows header outside platform/win32/")
      if (folder != "platform/posix" && folder != "platform/gtk" && line ~ ENVIRON["POSIX"])
        report("a POSIX header outside platform/posix/ and platform/gtk/")
    }
  ' "${files[@]}"
)
if [[ -n $found ]]; then
  sort -u <<<"$found"
  echo "check_includes: the lines above break the folder rules: the layer table and the header lists in $0" >&2
  exit 1
fi
exit 0
