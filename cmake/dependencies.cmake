# Third-party libraries, all from Debian's packages (see script/setup).

# nlohmann JSON is header-only; the same headers serve the cross build.
if(WIN32)
  # The host's /usr/include must not reach the mingw include path (its C library headers
  # would shadow mingw's), so the cross build sees a folder holding only nlohmann's headers.
  set(RAVELIN_NLOHMANN_HOST_DIR "/usr/include/nlohmann" CACHE PATH
      "Host folder of nlohmann JSON's headers, offered to the cross build")
  if(NOT EXISTS "${RAVELIN_NLOHMANN_HOST_DIR}/json.hpp")
    message(FATAL_ERROR "No nlohmann/json.hpp in ${RAVELIN_NLOHMANN_HOST_DIR} (package nlohmann-json3-dev)")
  endif()
  set(RAVELIN_NLOHMANN_INCLUDE_DIR "${CMAKE_BINARY_DIR}/_deps/nlohmann-include")
  file(MAKE_DIRECTORY "${RAVELIN_NLOHMANN_INCLUDE_DIR}")
  file(CREATE_LINK "${RAVELIN_NLOHMANN_HOST_DIR}" "${RAVELIN_NLOHMANN_INCLUDE_DIR}/nlohmann" SYMBOLIC)
endif()
find_package(nlohmann_json 3.10 QUIET)
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json_headers INTERFACE)
  target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${RAVELIN_NLOHMANN_INCLUDE_DIR})
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)
endif()

# Brotli: the decoder is linked into the program.
if(WIN32)
  # The cross build compiles the decoder from Debian's source package of brotli, which
  # script/build-windows fetches into a folder that is never committed.
  set(RAVELIN_BROTLI_SOURCE_DIR "" CACHE PATH "Brotli's source tree, for the cross build's decoder")
  if(NOT EXISTS "${RAVELIN_BROTLI_SOURCE_DIR}/c/include/brotli/decode.h")
    message(FATAL_ERROR "RAVELIN_BROTLI_SOURCE_DIR ('${RAVELIN_BROTLI_SOURCE_DIR}') holds no brotli "
                        "source: script/build-windows fetches it and passes its folder")
  endif()
  file(GLOB brotli_dec_sources "${RAVELIN_BROTLI_SOURCE_DIR}/c/common/*.c"
                               "${RAVELIN_BROTLI_SOURCE_DIR}/c/dec/*.c")
  add_library(brotli_dec STATIC ${brotli_dec_sources})
  target_include_directories(brotli_dec SYSTEM PUBLIC "${RAVELIN_BROTLI_SOURCE_DIR}/c/include")
  add_library(brotli::dec ALIAS brotli_dec)
endif()
if(NOT TARGET brotli::dec)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  add_library(brotli::dec ALIAS PkgConfig::BROTLIDEC)
endif()

if(RAVELIN_GTK)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
  # Tray icons as StatusNotifierItems.
  pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
endif()
