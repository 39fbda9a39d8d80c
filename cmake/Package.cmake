# SPDX-License-Identifier: MIT
# The Windows zip, one per architecture (valdrin-<version>-win32.zip,
# -win64.zip), made by CPack from the install rules:
#
#   (cd build/win64 && cpack -G ZIP)
#
# under one top folder: the DLL and the tools in bin; in lib the import
# libraries for MinGW (libvaldrin.dll.a) and Visual Studio (VALDRIN.lib), the
# .def they come from, and the CMake package, which offers each compiler its
# own; the header; the README, the licence, the format reference, the manual
# pages as text, and valdrin.html when the build has it. Only for a
# top-level build, so a host that adds this folder keeps its own CPack
# settings. The Debian packages are debhelper's (debian/, scripts/deb.sh):
# cpack in a Linux tree says so and makes nothing.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
if(NOT WIN32)
  # cpack in a Linux tree says where the packages come from.
  set(_valdrin_cpack_note ${PROJECT_BINARY_DIR}/CPackNote.cmake)
  file(WRITE ${_valdrin_cpack_note} "message(FATAL_ERROR \"valdrin's Debian packages are built by debhelper: \"
  \"run scripts/deb.sh in the source tree (${PROJECT_SOURCE_DIR}); cpack makes the Windows zips alone\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${_valdrin_cpack_note})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SOURCE_GENERATOR "")
  include(CPack)
  return()
endif()

set(CPACK_PACKAGE_NAME valdrin)
set(CPACK_PACKAGE_VENDOR "The valdrin authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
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
# And valdrin(3) as a page, with a name for every call, for a man that is
# given the folder (man -M man valdrin_check).
install(FILES ${PROJECT_BINARY_DIR}/man/valdrin.3 ${VALDRIN_MAN_LINKS} DESTINATION man/man3)

include(CPack)
