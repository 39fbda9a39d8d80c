# SPDX-License-Identifier: MIT
# The library as hosts find it: the shared and static libraries, the header,
# the documents, the CMake package valdrin::valdrin and the pkg-config file.
# The folders install their own parts (cmake/InstallDirs.cmake says which).
#
#   cmake --install build/default --prefix /opt/valdrin
#
# Hosts then write find_package(valdrin 1.0 REQUIRED) and link
# valdrin::valdrin (or valdrin::valdrin_static), or ask pkg-config for
# valdrin.
#
# Components:
#   lib    the shared library
#   dev    header, .so link, static library, CMake and pkg-config files,
#          valdrin(3)
#   tools  the tools, their manual pages and completions, the documents
include(CMakePackageConfigHelpers)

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

if(VALDRIN_BUILD_TOOLS AND NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/format.md
    ${PROJECT_SOURCE_DIR}/docs/device-id.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools)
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

