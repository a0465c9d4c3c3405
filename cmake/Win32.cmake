# Programs of the emulated machine.
#   add_win32_program(NAME WINPATH path [WINDOWED] SOURCES ... LIBS ...)
# builds NAME against the Win32 libraries and records that the machine
# installs it at WINPATH (a link to the build output).
set_property(GLOBAL PROPERTY DESK_INSTALL_LINES "")

function(desk_install_file host_path win_path)
  set_property(GLOBAL APPEND PROPERTY DESK_INSTALL_LINES "${host_path}\t${win_path}")
endfunction()

function(add_win32_program name)
  cmake_parse_arguments(P "WINDOWED" "WINPATH" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE win32_api kernel32 advapi32 user32 shlwapi msvcrt ${P_LIBS})
  if(P_WINDOWED)
    target_link_libraries(${name} PRIVATE win32_crt0)
  endif()
  if(P_WINPATH)
    desk_install_file("$<TARGET_FILE:${name}>" "${P_WINPATH}")
  endif()
endfunction()

function(desk_write_install_manifest)
  get_property(lines GLOBAL PROPERTY DESK_INSTALL_LINES)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/machine-install.txt CONTENT "${text}\n")
endfunction()
