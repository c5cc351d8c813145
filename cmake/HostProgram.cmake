# Programs that load packages, and the modules they load.
#
# A host program holds the whole platform library and exports its names; a module (a package,
# the terminal's front end) links none of it and binds to the program's copy when it is loaded.
# Where the C++ runtime is linked statically (the default but for sanitizer and fuzzing builds,
# whose runtimes replace parts of it), the host program holds all of libstdc++ too and exports
# it, and a module links without it: the process then has one C++ runtime and no libstdc++.so
# to load, which is most of what a C++ program's start costs over a C one.
if(RANVIK_SANITIZE OR RANVIK_FUZZ)
  set(ranvik_static_runtime_default OFF)
else()
  set(ranvik_static_runtime_default ON)
endif()
option(RANVIK_STATIC_RUNTIME "Link libstdc++ into the programs that load packages"
       ${ranvik_static_runtime_default})

#   ranvik_host_program(target)
function(ranvik_host_program target)
  set_target_properties(${target} PROPERTIES RANVIK_HOST ON)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ranvik-platform>")
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  if(RANVIK_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ LINKER:--whole-archive -l:libstdc++.a
                        LINKER:--no-whole-archive)
  endif()
endfunction()

#   ranvik_module(target)
function(ranvik_module target)
  # It needs no library of ours, so it has no run path to search either.
  set_target_properties(${target} PROPERTIES RANVIK_MODULE ON INSTALL_RPATH "")
  if(RANVIK_STATIC_RUNTIME)
    # The C libraries the compiler driver links by default, without libstdc++.
    target_link_options(${target} PRIVATE -nodefaultlibs)
    target_link_libraries(${target} PRIVATE c m gcc_s gcc)
  endif()
endfunction()
