# Compiles a resource script with llvm-rc and embeds the .res in a target.
#   ranvik_embed_resources(TARGET target RC file.rc SYMBOL name [DEPENDS files...])
# The target gets `extern const unsigned char <name>[]; extern const unsigned long <name>_size;`.
function(ranvik_compile_rc out_res rc_file)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(rc_abs ${rc_file} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  add_custom_command(
    OUTPUT ${out_res}
    # "--" because an absolute path such as /check/... would otherwise read as llvm-rc's /C option.
    COMMAND ${LLVM_RC} /nologo /I ${rc_dir} /FO ${out_res} -- ${rc_abs}
    DEPENDS ${rc_abs} ${ARG_DEPENDS}
    WORKING_DIRECTORY ${rc_dir}
    COMMENT "Compiling resources ${rc_file}"
    VERBATIM)
endfunction()

function(ranvik_embed_resources)
  cmake_parse_arguments(ARG "" "TARGET;RC;SYMBOL" "DEPENDS" ${ARGN})
  get_filename_component(stem ${ARG_RC} NAME_WE)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${stem}.res)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${stem}_res.cpp)
  ranvik_compile_rc(${res} ${ARG_RC} DEPENDS ${ARG_DEPENDS})
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${res} -DOUT=${cpp} -DSYMBOL=${ARG_SYMBOL}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    DEPENDS ${res} ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${cpp})
endfunction()
