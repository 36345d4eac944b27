# ravelin_embed_text(<target> <symbol> <file>): compiles the text of <file> into
# <target> as `extern const std::string_view <symbol>` (namespace ravelin).
function(ravelin_embed_text target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol}
            -P "${RAVELIN_CMAKE_DIR}/embed_text.cmake"
    DEPENDS "${abs}" "${RAVELIN_CMAKE_DIR}/embed_text.cmake"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
