# Compiled-in web content. A host tool (app/src/origin/generator) turns a content folder
# into the C++ source of an AssetTable; ravelin_add_asset_table() compiles that source
# into a static library:
#
#   ravelin_add_asset_table(<target> CONTENT_DIR <dir> SYMBOL [<ns>::]<fn> [ASSETS_OUT <dir>])
#
# defines `const ravelin::AssetTable& <fn>()`. Pages (".html") get RAVELIN_PRIMARY_ORIGIN
# and RAVELIN_FALLBACK_ORIGIN written in; with ASSETS_OUT every file is also written there
# as served. Adding, removing or changing a content file regenerates the table.
include_guard(GLOBAL)

get_filename_component(_ravelin_generator_dir "${CMAKE_CURRENT_LIST_DIR}/../app/src/origin/generator" ABSOLUTE)

if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(${_ravelin_generator_dir} ${CMAKE_BINARY_DIR}/asset_generator)
  set_property(GLOBAL PROPERTY RAVELIN_ASSET_GENERATOR $<TARGET_FILE:ravelin_asset_generator>)
  set_property(GLOBAL PROPERTY RAVELIN_ASSET_GENERATOR_DEPENDS ravelin_asset_generator)
else()
  # The generator runs during the build, so it is built for the build machine: its own
  # configure with the host's default compilers and pkg-config, and no toolchain file.
  include(ExternalProject)
  set(_ravelin_host_dir ${CMAKE_BINARY_DIR}/host/asset_generator)
  ExternalProject_Add(ravelin_asset_generator_host
    SOURCE_DIR ${_ravelin_generator_dir}
    BINARY_DIR ${_ravelin_host_dir}
    CMAKE_COMMAND ${CMAKE_COMMAND} -E env
      --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
      --unset=CMAKE_TOOLCHAIN_FILE --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_SYSROOT_DIR
      ${CMAKE_COMMAND}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DRAVELIN_WERROR=${RAVELIN_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON  # the generator's own build decides whether anything changed
    BUILD_BYPRODUCTS ${_ravelin_host_dir}/ravelin_asset_generator)
  set_property(GLOBAL PROPERTY RAVELIN_ASSET_GENERATOR ${_ravelin_host_dir}/ravelin_asset_generator)
  set_property(GLOBAL PROPERTY RAVELIN_ASSET_GENERATOR_DEPENDS
               ravelin_asset_generator_host ${_ravelin_host_dir}/ravelin_asset_generator)
endif()

function(ravelin_add_asset_table target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CONTENT_DIR;SYMBOL;ASSETS_OUT" "")
  if(NOT ARG_CONTENT_DIR OR NOT ARG_SYMBOL)
    message(FATAL_ERROR "ravelin_add_asset_table(${target}) needs CONTENT_DIR and SYMBOL")
  endif()
  get_property(generator GLOBAL PROPERTY RAVELIN_ASSET_GENERATOR)
  get_property(generator_depends GLOBAL PROPERTY RAVELIN_ASSET_GENERATOR_DEPENDS)
  get_filename_component(content "${ARG_CONTENT_DIR}" ABSOLUTE)
  file(GLOB_RECURSE content_files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${content}/*")

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  set(served_files)
  set(served_option)
  if(ARG_ASSETS_OUT)
    get_filename_component(served_dir "${ARG_ASSETS_OUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    foreach(file IN LISTS content_files)
      file(RELATIVE_PATH relative "${content}" "${file}")
      list(APPEND served_files "${served_dir}/${relative}")
    endforeach()
    set(served_option --served "${served_dir}")
  endif()

  # A removed file or a changed origin leaves every input's time as it was, so the list
  # of inputs is kept in a file that changes with them.
  set(inputs "${CMAKE_CURRENT_BINARY_DIR}/${target}.inputs")
  string(JOIN "\n" listing "${RAVELIN_PRIMARY_ORIGIN}" "${RAVELIN_FALLBACK_ORIGIN}" ${content_files})
  set(previous "")
  if(EXISTS "${inputs}")
    file(READ "${inputs}" previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(WRITE "${inputs}" "${listing}")
  endif()

  add_custom_command(
    OUTPUT "${source}" ${served_files}
    COMMAND ${generator}
            --content "${content}" --output "${source}" --symbol "${ARG_SYMBOL}"
            --primary-origin "${RAVELIN_PRIMARY_ORIGIN}" --fallback-origin "${RAVELIN_FALLBACK_ORIGIN}"
            ${served_option}
    DEPENDS "${inputs}" ${content_files} ${generator_depends}
    COMMENT "Compressing ${content} into ${target}"
    VERBATIM)
  add_library(${target} STATIC "${source}")
  target_link_libraries(${target} PUBLIC ravelin_origin)
endfunction()
