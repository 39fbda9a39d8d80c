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

set(VALDRIN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/valdrin" CACHE STRING
  "Where the CMake package files go, relative to the install prefix")
set(VALDRIN_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
  "Where valdrin.pc goes, relative to the install prefix")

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

# A manual page name for every call the library exports (man valdrin_check,
# man cl_decrypt, ...): a page of one line that sources valdrin(3). The
# names come from the committed export list, so a new call gets its page.
set(_valdrin_exports ${PROJECT_SOURCE_DIR}/boundary/exports.linux.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_valdrin_exports})
file(STRINGS ${_valdrin_exports} _valdrin_calls REGEX "^(valdrin|cl)_[a-z0-9_]+$")
set(_valdrin_links)
foreach(_call IN LISTS _valdrin_calls)
  set(_link ${PROJECT_BINARY_DIR}/man/links/${_call}.3)
  file(CONFIGURE OUTPUT ${_link} CONTENT ".so man3/valdrin.3\n" @ONLY)
  list(APPEND _valdrin_links ${_link})
endforeach()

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
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/man${_section}
      COMMAND ${VALDRIN_GZIP} -9nc ${_page} > ${_out}
      DEPENDS ${_page} VERBATIM)
    list(APPEND _valdrin_gz ${_out})
    if(_section STREQUAL "3")
      set(_component dev)
    else()
      set(_component tools)
    endif()
    install(FILES ${_out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section} COMPONENT ${_component})
  endforeach()
  # The calls' page names, compressed as the pages are, with valdrin(3).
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
endif()

# valdrin.html, the offline page, is made by the wasm preset (it needs
# emscripten, which a native or Windows build does not); a build installs it
# with the tools when VALDRIN_WEB_PAGE names the page that build made:
#   scripts/web-page.sh   (cmake --preset wasm, then the valdrin_page target)
#   cmake --preset default -DVALDRIN_WEB_PAGE=$PWD/build/wasm/valdrin.html
set(VALDRIN_WEB_PAGE "" CACHE FILEPATH "valdrin.html made by the wasm preset, installed with the tools")
if(VALDRIN_WEB_PAGE AND NOT EXISTS "${VALDRIN_WEB_PAGE}")
  message(WARNING "VALDRIN_WEB_PAGE: no ${VALDRIN_WEB_PAGE} (scripts/web-page.sh builds it); not installed")
elseif(VALDRIN_WEB_PAGE)
  if(WIN32)
    install(FILES ${VALDRIN_WEB_PAGE} DESTINATION .)
  else()
    install(FILES ${VALDRIN_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/valdrin COMPONENT tools)
  endif()
endif()

# The CMake package. SameMajorVersion: 1.x hosts accept any 1.y, and the
# basic version file also turns down a package built for another pointer
# size (the 32-bit DLL for a 64-bit host).
install(EXPORT valdrinTargets
  NAMESPACE valdrin::
  DESTINATION ${VALDRIN_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/valdrinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/valdrinConfig.cmake
  INSTALL_DESTINATION ${VALDRIN_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/valdrinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/valdrinConfig.cmake
  ${PROJECT_BINARY_DIR}/valdrinConfigVersion.cmake
  DESTINATION ${VALDRIN_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config, written at install time with the prefix the install has, so
# the same rules serve cmake --install --prefix anywhere and the Debian
# package's /usr (where pkg-config then prints just -lvaldrin).
get_target_property(_valdrin_libname valdrin OUTPUT_NAME)
if(NOT _valdrin_libname)
  set(_valdrin_libname valdrin)
endif()
set(VALDRIN_PC_LIBNAME ${_valdrin_libname})
set(VALDRIN_PC_PREFIX "@VALDRIN_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/valdrin.pc.in ${PROJECT_BINARY_DIR}/valdrin.pc.in @ONLY)
install(CODE "
  set(VALDRIN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VALDRIN_INSTALL_PKGCONFIGDIR}/valdrin.pc\")
  message(STATUS \"Installing: \${_pc}\")
  configure_file(\"${PROJECT_BINARY_DIR}/valdrin.pc.in\" \"\${_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_pc}\")" COMPONENT dev)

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
set(CPACK_STRIP_FILES ON)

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
    add_custom_command(OUTPUT ${_txt}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${VALDRIN_GROFF} -t -man -Tascii -P-cbou -rLL=78n -rcR=1 ${PROJECT_SOURCE_DIR}/man/${_page} > ${_txt}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${_page}
      COMMENT "Manual page as text: ${_page}.txt"
      VERBATIM)
    list(APPEND _valdrin_man_texts ${_txt})
  endforeach()
  add_custom_target(valdrin_man_texts ALL DEPENDS ${_valdrin_man_texts})
  install(FILES ${_valdrin_man_texts} DESTINATION man)
  # And valdrin(3) as a page, with a name for every call, for a man that is
  # given the folder (man -M man valdrin_check).
  install(FILES ${PROJECT_SOURCE_DIR}/man/valdrin.3 ${_valdrin_links} DESTINATION man/man3)
else()
  # The package settings are in Debian.cmake.
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
