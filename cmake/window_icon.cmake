# ravelin_window_icon(<target> <png>): decodes <png>, which must be 32x32, into RGBA bytes
# (rows from the top) at build time and compiles them into <target> as
# `extern const std::uint8_t default_window_icon_rgba[4096]` (namespace ravelin).
# The decoder runs on the build machine, so the Windows cross build works the same way.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(ravelin_window_icon target png)
  get_filename_component(abs "${png}" ABSOLUTE)
  set(decoder "${RAVELIN_CMAKE_DIR}/window_icon.py")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/default_window_icon.cpp")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND Python3::Interpreter "${decoder}" "${abs}" "${out}" default_window_icon_rgba
    DEPENDS "${abs}" "${decoder}"
    COMMENT "Decoding the default window icon ${png}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
