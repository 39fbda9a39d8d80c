# SPDX-License-Identifier: MIT
# Where an install puts things, and the two helpers the folders install
# their own parts with; included before the folders when VALDRIN_INSTALL is
# on. The library, its CMake package and pkg-config file are installed by
# cmake/Install.cmake, the tools by tools/, their completions by
# tools/completion/, the manual pages by man/, the offline page by
# cmake/WebPage.cmake, and the Windows zip is cmake/Package.cmake's.
#
#   valdrin_install_tool(TARGET)
#       installs the program TARGET to BINDIR, finding the library through
#       its RUNPATH wherever the install is (see below)
#   valdrin_man_page(SOURCE OUT_VAR)
#       the manual page SOURCE as installed, with the build's version in its
#       .TH line (build/man/NAME); its path into OUT_VAR

# GNUInstallDirs' own rule for the library directory: the multiarch one
# (lib/x86_64-linux-gnu) only for the system prefix /usr on Debian, plain lib
# under any other prefix, where pkg-config and CMake hosts look for it.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/TextFields.cmake)

# What an install holds does not depend on the builder's umask or on the
# modes of the source files (git archive writes them 0664): directories are
# 0755, files 0644 (install(FILES) does so already), programs 0755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Installed anywhere, a tool finds the library in the install's LIBDIR
# through $ORIGIN; installed where the loader looks anyway (/usr), it carries
# no search path at all. The build tree's tool has the same search path, in
# which $ORIGIN finds the library beside it: CMake would otherwise give it the
# build directory padded with empty entries (read by the loader as the
# current directory) to make room for the install path.
#
# The install sets the search path of the file it installs, as this
# configuration gives it: a tree configured for another prefix and installed
# before it is built again still gets the one its library directory needs.
# A change of the search path also links the tool again (the file
# install-rpath.txt, which it depends on).
file(RELATIVE_PATH _valdrin_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set(VALDRIN_TOOL_RPATH "\$ORIGIN/${_valdrin_bin_to_lib};\$ORIGIN")
valdrin_write_if_changed(${PROJECT_BINARY_DIR}/install-rpath.txt "${VALDRIN_TOOL_RPATH}\n")
set(_valdrin_system_libdirs ${CMAKE_C_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES})
list(REMOVE_DUPLICATES _valdrin_system_libdirs)
set(VALDRIN_SYSTEM_LIBDIRS "${_valdrin_system_libdirs}")

function(valdrin_install_tool target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set_property(GLOBAL APPEND PROPERTY VALDRIN_INSTALLED_TOOLS ${_name})
  if(WIN32 OR APPLE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "${VALDRIN_TOOL_RPATH}"
    BUILD_WITH_INSTALL_RPATH ON)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_BINARY_DIR}/install-rpath.txt)
  string(REPLACE ";" ":" _rpath "${VALDRIN_TOOL_RPATH}")
  install(CODE "
    set(_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
    set(_libdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
    cmake_path(NORMAL_PATH _libdir)
    string(REGEX REPLACE \"(.)/$\" \"\\\\1\" _libdir \"\${_libdir}\")
    set(_system_libdirs [[${VALDRIN_SYSTEM_LIBDIRS}]])
    list(FIND _system_libdirs \"\${_libdir}\" _system)
    if(_system GREATER -1)
      file(RPATH_REMOVE FILE \"\${_file}\")
    else()
      file(RPATH_SET FILE \"\${_file}\" NEW_RPATH [[${_rpath}]])
    endif()" COMPONENT tools)
endfunction()

# The manual pages as installed: man/NAME with the version of the build in
# its .TH line, written to build/man/NAME (cmake/ManPage.cmake).
function(valdrin_man_page source out_var)
  get_filename_component(_name ${source} NAME)
  set(_out ${PROJECT_BINARY_DIR}/man/${_name})
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${_out} -DVERSION=${PROJECT_VERSION}
      -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Manual page ${_name}, version ${PROJECT_VERSION}" VERBATIM)
  set(${out_var} ${_out} PARENT_SCOPE)
endfunction()
