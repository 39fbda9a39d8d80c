# SPDX-License-Identifier: MIT
# Install rules, the CMake package valdrin::valdrin, the pkg-config file and
# the CPack packages: three Debian packages on Linux, a zip on Windows.
#
#   cmake --install build/default --prefix /opt/valdrin
#   cd build/default && cpack -G DEB
#
# Hosts then write find_package(valdrin 1.0 REQUIRED) and link
# valdrin::valdrin (or valdrin::valdrin_static), or ask pkg-config for
# valdrin.
#
# Components, one Debian package each:
#   lib    the shared library                           libvaldrin1
#   dev    header, .so link, static library, CMake and
#          pkg-config files, valdrin(3)                 libvaldrin-dev
#   tools  the tools, their manual pages, the documents valdrin

# GNUInstallDirs' own rule for the library directory: the multiarch one
# (lib/x86_64-linux-gnu) only for the system prefix /usr on Debian, plain lib
# under any other prefix, where pkg-config and CMake hosts look for it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# What an install holds does not depend on the builder's umask or on the
# modes of the source files (git archive writes them 0664): directories are
# 0755, files 0644 (install(FILES) does so already), programs 0755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Below the library directory unless set: empty settings follow
# CMAKE_INSTALL_LIBDIR, which GNUInstallDirs changes with the prefix (a tree
# configured first for /usr/local and then for /usr moves to lib/<triplet>).
set(VALDRIN_INSTALL_CMAKEDIR "" CACHE STRING
  "Where the CMake package files go, relative to the install prefix (empty: LIBDIR/cmake/valdrin)")
set(VALDRIN_INSTALL_PKGCONFIGDIR "" CACHE STRING
  "Where valdrin.pc goes, relative to the install prefix (empty: LIBDIR/pkgconfig)")
set(_valdrin_cmakedir "${VALDRIN_INSTALL_CMAKEDIR}")
if(NOT _valdrin_cmakedir)
  set(_valdrin_cmakedir "${CMAKE_INSTALL_LIBDIR}/cmake/valdrin")
endif()
set(_valdrin_pkgconfigdir "${VALDRIN_INSTALL_PKGCONFIGDIR}")
if(NOT _valdrin_pkgconfigdir)
  set(_valdrin_pkgconfigdir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()

# The library with its SOVERSION links (libvaldrin.so -> .so.1 -> .so.1.0.1.2):
# the soname's file for the library package, the link name for development.
# On Windows the DLL goes to bin and its import library to lib.
set(_valdrin_libraries valdrin)
if(TARGET valdrin_static)
  list(APPEND _valdrin_libraries valdrin_static)
endif()
install(TARGETS ${_valdrin_libraries} EXPORT valdrinTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/valdrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# Installed anywhere, a tool finds the library in the install's LIBDIR
# through $ORIGIN; installed where the loader looks anyway (/usr), it carries
# no search path at all. The build tree's tool has the same search path, in
# which $ORIGIN finds the library beside it: CMake would otherwise give it the
# build directory padded with empty entries (read by the loader as the
# current directory) to make room for the install path.
file(RELATIVE_PATH _valdrin_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set(_valdrin_system_libdirs ${CMAKE_C_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES})
list(REMOVE_DUPLICATES _valdrin_system_libdirs)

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

# The tools are found by the names they are installed under, so the folders
# that build them keep their own target names.
set(_valdrin_tool_names valdrin valdrin-trace)
function(_valdrin_install_tools dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(_name ${_t} OUTPUT_NAME)
    if(NOT _name)
      set(_name ${_t})
    endif()
    if(_name IN_LIST _valdrin_tool_names)
      install(TARGETS ${_t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
      if(NOT WIN32 AND NOT APPLE)
        set_target_properties(${_t} PROPERTIES
          INSTALL_RPATH "\$ORIGIN/${_valdrin_bin_to_lib};\$ORIGIN"
          BUILD_WITH_INSTALL_RPATH ON)
        install(CODE "
          set(_libdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
          cmake_path(NORMAL_PATH _libdir)
          string(REGEX REPLACE \"(.)/$\" \"\\\\1\" _libdir \"\${_libdir}\")
          list(FIND _valdrin_system_libdirs \"\${_libdir}\" _system)
          if(_system GREATER -1)
            file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${_t}>\")
          endif()" COMPONENT tools)
      endif()
      set_property(GLOBAL APPEND PROPERTY VALDRIN_INSTALLED_TOOLS ${_name})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    _valdrin_install_tools(${_d})
  endforeach()
endfunction()
if(VALDRIN_BUILD_TOOLS)
  install(CODE "set(_valdrin_system_libdirs [[${_valdrin_system_libdirs}]])" COMPONENT tools)
  _valdrin_install_tools(${PROJECT_SOURCE_DIR}/tools)
endif()

# A manual page of its own for every call the library exports (man
# valdrin_check, whatis cl_decrypt, ...), made from valdrin(3) by
# cmake/CallPages.cmake: its NAME line, prototype and entry. The names come
# from the committed export list, so a new call gets its page.
set(_valdrin_exports ${PROJECT_SOURCE_DIR}/boundary/exports.linux.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_valdrin_exports})
file(STRINGS ${_valdrin_exports} _valdrin_calls REGEX "^(valdrin|cl)_[a-z0-9_]+$")
set(_valdrin_links)
foreach(_call IN LISTS _valdrin_calls)
  list(APPEND _valdrin_links ${PROJECT_BINARY_DIR}/man/links/${_call}.3)
endforeach()
add_custom_command(OUTPUT ${_valdrin_links}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${PROJECT_SOURCE_DIR}/man/valdrin.3 -DEXPORTS=${_valdrin_exports}
    -DVERSION=${PROJECT_VERSION} -DOUT_DIR=${PROJECT_BINARY_DIR}/man/links
    -P ${PROJECT_SOURCE_DIR}/cmake/CallPages.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/man/valdrin.3 ${_valdrin_exports} ${PROJECT_SOURCE_DIR}/cmake/CallPages.cmake
    ${PROJECT_SOURCE_DIR}/cmake/TextFields.cmake
  COMMENT "A manual page for each exported call, from valdrin.3"
  VERBATIM)
add_custom_target(valdrin_call_pages ALL DEPENDS ${_valdrin_links})

if(NOT WIN32)
  # Manual pages compressed as Debian has them: gzip -9n, no name or time in
  # the header, so the same page gives the same bytes.
  find_program(VALDRIN_GZIP gzip REQUIRED)
  set(_valdrin_gz)
  set(_valdrin_pages ${PROJECT_SOURCE_DIR}/man/valdrin.3)
  if(VALDRIN_BUILD_TOOLS)
    list(APPEND _valdrin_pages ${PROJECT_SOURCE_DIR}/man/valdrin.1 ${PROJECT_SOURCE_DIR}/man/valdrin-trace.1)
  endif()
  foreach(_page IN LISTS _valdrin_pages)
    get_filename_component(_name ${_page} NAME)
    string(REGEX MATCH "[0-9]$" _section "${_name}")
    set(_out ${PROJECT_BINARY_DIR}/man/man${_section}/${_name}.gz)
    valdrin_man_page(${_page} _versioned)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/man${_section}
      COMMAND ${VALDRIN_GZIP} -9nc ${_versioned} > ${_out}
      DEPENDS ${_versioned} VERBATIM)
    list(APPEND _valdrin_gz ${_out})
    if(_section STREQUAL "3")
      set(_component dev)
    else()
      set(_component tools)
    endif()
    install(FILES ${_out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section} COMPONENT ${_component})
  endforeach()
  # The calls' own pages, compressed as the pages are, with valdrin(3).
  foreach(_link IN LISTS _valdrin_links)
    get_filename_component(_name ${_link} NAME)
    set(_out ${PROJECT_BINARY_DIR}/man/man3/${_name}.gz)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/man3
      COMMAND ${VALDRIN_GZIP} -9nc ${_link} > ${_out}
      DEPENDS ${_link} VERBATIM)
    list(APPEND _valdrin_gz ${_out})
    install(FILES ${_out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev)
  endforeach()
  if(VALDRIN_BUILD_TOOLS)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/format.md
      ${PROJECT_SOURCE_DIR}/docs/device-id.md ${PROJECT_SOURCE_DIR}/LICENSE
      DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/Debian.cmake)
  # The Debian packages put the library where the system prefix keeps it,
  # which only a tree configured for /usr has as its library directory.
  if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
    set(_valdrin_deb_check ${PROJECT_BINARY_DIR}/CPackDebianCheck.cmake)
    file(WRITE ${_valdrin_deb_check} "if(CPACK_GENERATOR STREQUAL \"DEB\")
  message(FATAL_ERROR \"Debian packages need the library in lib/${CMAKE_LIBRARY_ARCHITECTURE}: \"
    \"configure this tree with -DCMAKE_INSTALL_PREFIX=/usr (its library directory is now ${CMAKE_INSTALL_LIBDIR})\")
endif()
")
    set(CPACK_PROJECT_CONFIG_FILE ${_valdrin_deb_check})
  else()
    file(REMOVE ${PROJECT_BINARY_DIR}/CPackDebianCheck.cmake)
  endif()
  add_custom_target(valdrin_compressed ALL DEPENDS ${_valdrin_gz})
  # The calls' pages are made once, by their own target, before they are compressed.
  add_dependencies(valdrin_compressed valdrin_call_pages)
endif()

# valdrin.html, the offline page, installed with the tools (the valdrin
# package, the zips). It is made from the WebAssembly build, which needs
# emscripten and Node: with VALDRIN_BUILD_WEB on and both here, this build
# makes it in web-page/ (the wasm preset's build, with this build's format
# settings); VALDRIN_WEB_PAGE names a page made elsewhere instead:
#   cmake --preset default -DVALDRIN_WEB_PAGE="$(scripts/web-page.sh)"
set(VALDRIN_WEB_PAGE "" CACHE FILEPATH
  "valdrin.html to install with the tools; empty: the page this build makes (VALDRIN_BUILD_WEB)")
set(_valdrin_page "")
if(VALDRIN_WEB_PAGE AND NOT EXISTS "${VALDRIN_WEB_PAGE}")
  message(WARNING "VALDRIN_WEB_PAGE: no ${VALDRIN_WEB_PAGE} (scripts/web-page.sh builds it); not installed")
elseif(VALDRIN_WEB_PAGE)
  set(_valdrin_page ${VALDRIN_WEB_PAGE})
elseif(VALDRIN_BUILD_WEB AND VALDRIN_BUILD_TOOLS)
  find_program(VALDRIN_EMCMAKE emcmake DOC "emscripten's emcmake, for the offline page (Debian: emscripten)")
  find_program(VALDRIN_NODE node DOC "Node.js, which assembles the npm package and the page")
  if(VALDRIN_EMCMAKE AND VALDRIN_NODE)
    include(ExternalProject)
    set(_web ${PROJECT_BINARY_DIR}/web-page)
    # The format settings in a cache file of their own: a symbol such as ';'
    # or a bracket would not pass through a list of arguments.
    file(WRITE ${_web}-settings.cmake
      "set(CMAKE_BUILD_TYPE Release CACHE STRING \"\")\n"
      "set(VALDRIN_BUILD_TESTS OFF CACHE BOOL \"\")\n"
      "set(VALDRIN_ALPHABET [==[${VALDRIN_ALPHABET}]==] CACHE STRING \"\" FORCE)\n")
    foreach(_name KEY MULTIPLIER ADDEND)
      file(APPEND ${_web}-settings.cmake
        "set(VALDRIN_MASTER_${_name} ${VALDRIN_MASTER_${_name}} CACHE STRING \"\" FORCE)\n")
    endforeach()
    ExternalProject_Add(valdrin_web_page
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${_web}
      CMAKE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${VALDRIN_EMCMAKE} ${CMAKE_COMMAND}
      CMAKE_ARGS -C ${_web}-settings.cmake
      BUILD_COMMAND ${CMAKE_COMMAND} --build ${_web} --target valdrin_page
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${_web}/valdrin.html
      INSTALL_COMMAND ""
      USES_TERMINAL_BUILD ON)
    set(_valdrin_page ${_web}/valdrin.html)
  else()
    message(STATUS "emcmake or Node.js not found: the offline page is left out of the packages (Debian: emscripten, nodejs)")
  endif()
endif()
set(VALDRIN_PAGE_INSTALLED "${_valdrin_page}" CACHE INTERNAL "The offline page this build installs, if any")
if(_valdrin_page)
  if(WIN32)
    install(FILES ${_valdrin_page} DESTINATION .)
  else()
    install(FILES ${_valdrin_page} DESTINATION ${CMAKE_INSTALL_DATADIR}/valdrin COMPONENT tools)
  endif()
endif()

# The CMake package. SameMajorVersion: 1.x hosts accept any 1.y, and the
# basic version file also turns down a package built for another pointer
# size (the 32-bit DLL for a 64-bit host).
install(EXPORT valdrinTargets
  NAMESPACE valdrin::
  DESTINATION ${_valdrin_cmakedir} COMPONENT dev)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/valdrinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/valdrinConfig.cmake
  INSTALL_DESTINATION ${_valdrin_cmakedir})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/valdrinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/valdrinConfig.cmake
  ${PROJECT_BINARY_DIR}/valdrinConfigVersion.cmake
  DESTINATION ${_valdrin_cmakedir} COMPONENT dev)

# pkg-config, written at install time with the prefix the install has, so
# the same rules serve cmake --install --prefix anywhere and the Debian
# package's /usr (where pkg-config then prints just -lvaldrin). The Windows
# zip is unpacked wherever its user likes: there the prefix is the .pc
# file's own folder, two levels up (${pcfiledir}, which pkg-config and
# pkgconf both know).
get_target_property(_valdrin_libname valdrin OUTPUT_NAME)
if(NOT _valdrin_libname)
  set(_valdrin_libname valdrin)
endif()
set(VALDRIN_PC_LIBNAME ${_valdrin_libname})
if(WIN32)
  file(RELATIVE_PATH _valdrin_pc_up "/${_valdrin_pkgconfigdir}" "/")
  string(REGEX REPLACE "/$" "" _valdrin_pc_up "${_valdrin_pc_up}")
  set(VALDRIN_PC_PREFIX "\${pcfiledir}/${_valdrin_pc_up}")
else()
  set(VALDRIN_PC_PREFIX "@VALDRIN_PC_PREFIX@")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/valdrin.pc.in ${PROJECT_BINARY_DIR}/valdrin.pc.in @ONLY)
# Written to the build directory first and installed from there, so that the
# file and its folder get the modes of every other install (file(INSTALL)).
install(CODE "
  set(VALDRIN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/valdrin.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/valdrin.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${_valdrin_pkgconfigdir}\" TYPE FILE
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIR_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS}
    FILES \"${PROJECT_BINARY_DIR}/pkgconfig/valdrin.pc\")" COMPONENT dev)

# Packages: only for a top-level build, so a host that adds this folder keeps
# its own CPack settings.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME valdrin)
set(CPACK_PACKAGE_VENDOR "The valdrin authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SOURCE_GENERATOR "")
# The zips' binaries stripped; the Debian packages are stripped by the step
# that moves their debug information to the -dbgsym packages (Debian.cmake).
if(WIN32)
  set(CPACK_STRIP_FILES ON)
endif()

if(WIN32)
  # The Windows zip, one per architecture (valdrin-<version>-win32.zip,
  # -win64.zip), under one top folder: the DLL and the tools in bin; in lib
  # the import libraries for MinGW (libvaldrin.dll.a) and Visual Studio
  # (VALDRIN.lib), the .def they come from, and the CMake package, which
  # offers each compiler its own; the header; the README, the licence, the
  # format reference, the manual pages as text, and valdrin.html when given.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_PACKAGE_FILE_NAME valdrin-${PROJECT_VERSION}-${VALDRIN_WINDOWS_ARCH})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # Where the README's links point.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/format.md ${PROJECT_SOURCE_DIR}/docs/device-id.md DESTINATION docs)
  get_target_property(_valdrin_def valdrin VALDRIN_DEF_FILE)
  if(_valdrin_def)
    install(FILES ${_valdrin_def} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  get_target_property(_valdrin_vc_implib valdrin VALDRIN_VC_IMPLIB)
  if(_valdrin_vc_implib)
    install(FILES ${_valdrin_vc_implib} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  # The manual pages rendered as plain text, for a machine without man.
  find_program(VALDRIN_GROFF groff DOC "groff, which renders the manual pages as text (Debian: groff-base)")
  if(NOT VALDRIN_GROFF)
    message(FATAL_ERROR "groff not found: it renders the manual pages for the zip (Debian: groff-base)")
  endif()
  set(_valdrin_man_texts)
  foreach(_page valdrin.1 valdrin-trace.1 valdrin.3)
    set(_txt ${PROJECT_BINARY_DIR}/man/${_page}.txt)
    valdrin_man_page(${PROJECT_SOURCE_DIR}/man/${_page} _versioned)
    add_custom_command(OUTPUT ${_txt}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${VALDRIN_GROFF} -t -man -Tascii -P-cbou -rLL=78n -rcR=1 ${_versioned} > ${_txt}
      DEPENDS ${_versioned}
      COMMENT "Manual page as text: ${_page}.txt"
      VERBATIM)
    list(APPEND _valdrin_man_texts ${_txt})
  endforeach()
  add_custom_target(valdrin_man_texts ALL DEPENDS ${_valdrin_man_texts})
  install(FILES ${_valdrin_man_texts} DESTINATION man)
  # And valdrin(3) as a page, with a page for every call, for a man that is
  # given the folder (man -M man valdrin_check).
  install(FILES ${PROJECT_BINARY_DIR}/man/valdrin.3 ${_valdrin_links} DESTINATION man/man3)
else()
  # The package settings are in Debian.cmake.
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
