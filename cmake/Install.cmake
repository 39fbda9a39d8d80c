# Install rules, the CMake package valdrin::valdrin, the pkg-config file and
# the CPack packages: a Debian package on Linux, a zip on Windows.
#
#   cmake --install build/default --prefix /opt/valdrin
#   cd build/default && cpack -G DEB
#
# Hosts then write find_package(valdrin 1.0 REQUIRED) and link
# valdrin::valdrin, or ask pkg-config for valdrin.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VALDRIN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/valdrin" CACHE STRING
  "Where the CMake package files go, relative to the install prefix")
set(VALDRIN_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
  "Where valdrin.pc goes, relative to the install prefix")

# The library with its SOVERSION links (libvaldrin.so -> .so.1 -> .so.1.0.1.2);
# on Windows the DLL goes to bin and its import library to lib.
install(TARGETS valdrin EXPORT valdrinTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/valdrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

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
      # Installed anywhere, a tool finds the library beside it in ../lib.
      if(NOT WIN32 AND NOT APPLE)
        file(RELATIVE_PATH _rel "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
        set_target_properties(${_t} PROPERTIES INSTALL_RPATH "\$ORIGIN/${_rel}")
      endif()
      install(TARGETS ${_t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      set_property(GLOBAL APPEND PROPERTY VALDRIN_INSTALLED_TOOLS ${_name})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    _valdrin_install_tools(${_d})
  endforeach()
endfunction()
if(VALDRIN_BUILD_TOOLS)
  _valdrin_install_tools(${PROJECT_SOURCE_DIR}/tools)
endif()

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/man/valdrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/man/valdrin.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/format.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
    install(FILES ${VALDRIN_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/valdrin)
  endif()
endif()

# The CMake package. SameMajorVersion: 1.x hosts accept any 1.y, and the
# basic version file also turns down a package built for another pointer
# size (the 32-bit DLL for a 64-bit host).
install(EXPORT valdrinTargets
  NAMESPACE valdrin::
  DESTINATION ${VALDRIN_INSTALL_CMAKEDIR})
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
  DESTINATION ${VALDRIN_INSTALL_CMAKEDIR})

# pkg-config. The prefix is found from the file's own place, so the same file
# serves cmake --install --prefix anywhere and the Debian package's /usr.
file(RELATIVE_PATH VALDRIN_PC_TO_PREFIX "/${VALDRIN_INSTALL_PKGCONFIGDIR}" "/")
string(REGEX REPLACE "/$" "" VALDRIN_PC_TO_PREFIX "${VALDRIN_PC_TO_PREFIX}")
get_target_property(_valdrin_libname valdrin OUTPUT_NAME)
if(NOT _valdrin_libname)
  set(_valdrin_libname valdrin)
endif()
set(VALDRIN_PC_LIBNAME ${_valdrin_libname})
configure_file(${CMAKE_CURRENT_LIST_DIR}/valdrin.pc.in ${PROJECT_BINARY_DIR}/valdrin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/valdrin.pc DESTINATION ${VALDRIN_INSTALL_PKGCONFIGDIR})

# Packages: only for a top-level build, so a host that adds this folder keeps
# its own CPack settings.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME valdrin)
set(CPACK_PACKAGE_VENDOR "valdrin developers")
set(CPACK_PACKAGE_CONTACT "valdrin developers <valdrin@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "valdrin turns a device enumeration identifier into a code string of ten\n\
punctuation symbols and back. The code is clock-randomized and self-verifying;\n\
it is obfuscation, not cryptographic protection. This package holds the shared\n\
library, its header, the CMake and pkg-config files, the command-line tools,\n\
their manual pages and, when the build includes it, the offline page\n\
valdrin.html.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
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
  set(CPACK_PACKAGE_FILE_NAME valdrin-${PROJECT_VERSION}-${VALDRIN_WINDOWS_ARCH})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  endif()
  # Where the README's links point.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/format.md DESTINATION docs)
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
  foreach(_page valdrin.1 valdrin.3)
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
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: from the libraries the binaries need; shlibs and the ldconfig
  # trigger for the library itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
endif()

include(CPack)
