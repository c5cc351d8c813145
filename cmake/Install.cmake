# `cmake --install BUILD --prefix DIR`: ranvik-ide in DIR/bin; the package and the shared
# libraries the program loads in DIR/lib/ranvik, where the installed program finds them from any
# folder (by a path relative to itself); the demo project in DIR/share/ranvik/Demo; and the
# manual page DIR/share/man/man1/ranvik-ide.1, made by help2man from the program's --help and
# app/ranvik-ide.h2m (its FILES and SEE ALSO).
include(GNUInstallDirs)
set(RANVIK_INSTALL_LIBRARIES ${CMAKE_INSTALL_LIBDIR}/ranvik)
set(RANVIK_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/ranvik)
file(RELATIVE_PATH ranvik_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${RANVIK_INSTALL_LIBRARIES})
file(RELATIVE_PATH ranvik_bin_to_data /${CMAKE_INSTALL_BINDIR} /${RANVIK_INSTALL_DATA})

# The program starts with no library of ours (the platform is inside it) and loads its package
# and the terminal's front end by their paths (app/Paths.h), so it has no run path to search.
set_target_properties(ranvik-ide PROPERTIES INSTALL_RPATH "")
target_compile_definitions(ranvik-ide PRIVATE RANVIK_INSTALLED_LIBRARIES="${ranvik_bin_to_lib}"
                                              RANVIK_INSTALLED_DATA="${ranvik_bin_to_data}")
install(TARGETS ranvik-ide RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The package and the terminal front end loaded on first use (the platform and the IDE are
# inside the program).
foreach(library RanvikD2007 vcl-terminal)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${RANVIK_INSTALL_LIBRARIES})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/Demo/ DESTINATION ${RANVIK_INSTALL_DATA}/Demo
        PATTERN "make-icon.py" EXCLUDE)

find_program(HELP2MAN help2man REQUIRED)
set(ranvik_man ${CMAKE_BINARY_DIR}/man/ranvik-ide.1)
add_custom_command(
  OUTPUT ${ranvik_man}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr
          --name "the IDE program that runs the application manifest add-in"
          --include ${PROJECT_SOURCE_DIR}/app/ranvik-ide.h2m
          --output ${ranvik_man} $<TARGET_FILE:ranvik-ide>
  DEPENDS ranvik-ide ${PROJECT_SOURCE_DIR}/app/ranvik-ide.h2m
  COMMENT "Writing the manual page from ranvik-ide --help")
add_custom_target(ranvik-man ALL DEPENDS ${ranvik_man})
install(FILES ${ranvik_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
