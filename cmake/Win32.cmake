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

# Resources of a program or library.
#   add_win32_resources(TARGET script.rc [INCLUDES dir...])
# compiles the script with tools/rc at build time and links the resources
# into TARGET, where the win32 loader finds them (FindResourceA, LoadStringA ...).
function(add_win32_resources target script)
  cmake_parse_arguments(R "" "" "INCLUDES" ${ARGN})
  set(include_args "")
  foreach(dir IN LISTS R_INCLUDES)
    list(APPEND include_args -I "${dir}")
  endforeach()
  get_filename_component(script_abs "${script}" ABSOLUTE)
  get_filename_component(script_name "${script}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_rc.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "$<TARGET_FILE:rc>" ${include_args} -o "${out}" --depfile "${out}.d" "${script_abs}"
    DEPENDS rc "${script_abs}"
    DEPFILE "${out}.d"
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PRIVATE win32_api)  # the directory layout lives in deskrsrc.h
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # The loader finds a program's resources by this symbol through dlsym.
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=desk_resource_directory")
  endif()
endfunction()

# The exports of a library, declared once in a module-definition file as on
# Windows.
#   add_win32_exports(TARGET library.def)
# generates the export table the loader reads (GetProcAddress by the .def's
# names and ordinals) and leaves nothing else of the library visible.
function(add_win32_exports target def)
  get_filename_component(def_abs "${def}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.cpp")
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map")
  add_custom_command(
    OUTPUT "${out}" "${map}"
    COMMAND python3 "${PROJECT_SOURCE_DIR}/cmake/def_exports.py" "${def_abs}" "${out}" "${map}"
    DEPENDS "${PROJECT_SOURCE_DIR}/cmake/def_exports.py" "${def_abs}"
    COMMENT "Generating the export table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PRIVATE win32_api)  # the table's layout lives in deskexport.h
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()
