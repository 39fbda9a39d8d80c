# SPDX-License-Identifier: MIT
# The Debian packages, from the install components (see Install.cmake):
#
#   libvaldrin1     lib   the shared library              Section libs
#   libvaldrin-dev  dev   what building against it needs  Section libdevel
#   valdrin         tools the tools and their manuals     Section utils
#
# Each holds the DEP-5 copyright and changelog.Debian.gz in its own
# /usr/share/doc folder (components <name>_deb, installed only into the
# packages). libvaldrin1 and libvaldrin-dev are Multi-Arch: same (every file
# outside the triplet's library folder is the same for every architecture);
# libvaldrin1 has a symbols file made from boundary/exports.linux.txt; each
# package with programs or libraries has its -dbgsym package beside it. The
# maintainer and the Debian revision are settings:
#
#   cmake --preset default -DVALDRIN_DEB_MAINTAINER="Name <address>"
#
# The maintainer is whoever builds the packages: by default $DEBFULLNAME
# <$DEBEMAIL> as Debian's tools take it, else the git identity of the
# source tree, else the user on this machine.
include(${CMAKE_CURRENT_LIST_DIR}/TextFields.cmake)

if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(_valdrin_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(_valdrin_maintainer "")
  find_program(VALDRIN_GIT git)
  # (Outside a checkout, as in a release tarball, git gives the user's own.)
  if(VALDRIN_GIT)
    execute_process(COMMAND ${VALDRIN_GIT} -C ${PROJECT_SOURCE_DIR} config user.name
      OUTPUT_VARIABLE _name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${VALDRIN_GIT} -C ${PROJECT_SOURCE_DIR} config user.email
      OUTPUT_VARIABLE _email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_name AND _email)
      set(_valdrin_maintainer "${_name} <${_email}>")
    endif()
  endif()
  if(NOT _valdrin_maintainer)
    cmake_host_system_information(RESULT _host QUERY FQDN)
    set(_user "$ENV{USER}")
    if(NOT _user)
      set(_user "$ENV{LOGNAME}")
    endif()
    if(NOT _user)
      execute_process(COMMAND id -un OUTPUT_VARIABLE _user OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    set(_valdrin_maintainer "${_user} <${_user}@${_host}>")
  endif()
endif()
# A build tree configured when the default was a made-up address gets the
# new default.
if(VALDRIN_DEB_MAINTAINER STREQUAL "The valdrin authors <valdrin@example.org>")
  unset(VALDRIN_DEB_MAINTAINER CACHE)
endif()
set(VALDRIN_DEB_MAINTAINER "${_valdrin_maintainer}" CACHE STRING
  "Maintainer field of the Debian packages, \"Name <address>\" (default: $DEBFULLNAME <$DEBEMAIL>, git's user, the local user)")
set(VALDRIN_DEB_RELEASE 1 CACHE STRING "Debian revision of the packages")
if(NOT VALDRIN_DEB_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "VALDRIN_DEB_MAINTAINER must read \"Name <address>\", not '${VALDRIN_DEB_MAINTAINER}'")
endif()
set(VALDRIN_DEB_VERSION ${PROJECT_VERSION}-${VALDRIN_DEB_RELEASE})

# copyright in the machine-readable format, the licence text from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _license)
list(FILTER _license EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(_text "")
set(_started FALSE)
foreach(_line IN LISTS _license)
  if(NOT _started AND _line STREQUAL "")
    continue()
  endif()
  set(_started TRUE)
  if(_line STREQUAL "")
    string(APPEND _text " .\n")
  else()
    string(APPEND _text " ${_line}\n")
  endif()
endforeach()
set(_deb_dir ${PROJECT_BINARY_DIR}/debian)
valdrin_write_if_changed(${_deb_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: valdrin
Upstream-Contact: ${VALDRIN_DEB_MAINTAINER}

Files: *
Copyright: 2026 The valdrin authors
License: MIT

License: MIT
${_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${_deb_dir}/changelog.Debian @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
add_custom_command(OUTPUT ${_deb_dir}/changelog.Debian.gz
  COMMAND ${VALDRIN_GZIP} -9nc ${_deb_dir}/changelog.Debian > ${_deb_dir}/changelog.Debian.gz
  DEPENDS ${_deb_dir}/changelog.Debian VERBATIM)
list(APPEND _valdrin_gz ${_deb_dir}/changelog.Debian.gz)

foreach(_pair lib:libvaldrin1 dev:libvaldrin-dev tools:valdrin)
  string(REPLACE ":" ";" _pair "${_pair}")
  list(GET _pair 0 _component)
  list(GET _pair 1 _package)
  install(FILES ${_deb_dir}/copyright ${_deb_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_package}
    COMPONENT ${_component}_deb EXCLUDE_FROM_ALL)
  install(FILES ${_deb_dir}/overrides/${_package}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    COMPONENT ${_component}_deb EXCLUDE_FROM_ALL)
endforeach()
# The packages are not uploaded to Debian, so their first changelog entry
# closes no bug asking for them.
foreach(_package libvaldrin1 libvaldrin-dev valdrin)
  valdrin_write_if_changed(${_deb_dir}/overrides/${_package}
    "# Not a Debian upload: there is no request-for-package bug to close.\n${_package}: initial-upload-closes-no-bugs\n")
endforeach()

# libvaldrin1's symbols file: every symbol of boundary/exports.linux.txt with
# the version that first had it. The list is grouped under "# since VERSION"
# lines; a symbol above any such line, or added without one, has the version
# of this build. The package test checks it against the library with
# dpkg-gensymbols, so a call exported but not listed, or listed but gone,
# fails there.
file(STRINGS ${PROJECT_SOURCE_DIR}/boundary/exports.linux.txt _exports)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/boundary/exports.linux.txt)
set(_since ${PROJECT_VERSION})
set(_symbols "libvaldrin.so.${PROJECT_VERSION_MAJOR} libvaldrin${PROJECT_VERSION_MAJOR} #MINVER#\n")
foreach(_line IN LISTS _exports)
  if(_line MATCHES "^# *since +([0-9][0-9.]*)$")
    set(_since ${CMAKE_MATCH_1})
  elseif(_line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    string(APPEND _symbols " ${_line}@Base ${_since}\n")
  endif()
endforeach()
valdrin_write_if_changed(${_deb_dir}/symbols "${_symbols}")

# The project's own change log, under the name Debian gives it.
add_custom_command(OUTPUT ${_deb_dir}/changelog.gz
  COMMAND ${VALDRIN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${_deb_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
list(APPEND _valdrin_gz ${_deb_dir}/changelog.gz)
install(FILES ${_deb_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools_deb EXCLUDE_FROM_ALL)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL lib lib_deb dev dev_deb)
if(VALDRIN_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tools tools_deb)
endif()
foreach(_c lib dev tools)
  string(TOUPPER ${_c} _C)
  set(CPACK_COMPONENT_${_C}_GROUP ${_c})
  set(CPACK_COMPONENT_${_C}_DEB_GROUP ${_c})
endforeach()

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR and the prefix /usr, so that the install rules see
# the prefix the package has.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VALDRIN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VALDRIN_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

# The first line of a description is its synopsis; CPack indents the rest
# and writes an empty line as " .".
set(_about "valdrin turns a device enumeration identifier into a code string of ten
punctuation symbols and back. The code is clock-randomized and self-verifying;
it is obfuscation, not cryptographic protection.
")
# CPack puts a summary that is not its default before each description; the
# descriptions here carry their own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libvaldrin1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_DESCRIPTION "device IDs to code strings and back - shared library\n${_about}\nThis package holds the shared library.\n")
# shlibs for the packages that link it; the loader cache through the
# ldconfig trigger (DebianFix.cmake removes the ldconfig scripts CPack adds).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${_deb_dir}/symbols)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debug information in libvaldrin1-dbgsym and valdrin-dbgsym (.ddeb, under
# /usr/lib/debug/.build-id), the packages' own files stripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvaldrin-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "device IDs to code strings and back - development files\n${_about}\nThis package holds the header, the static library, the CMake package,\nthe pkg-config file and the manual page valdrin(3).\n")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvaldrin1 (= ${VALDRIN_DEB_VERSION})")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME valdrin)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "device IDs to code strings and back - command-line tools\n${_about}\nThis package holds the command-line tool valdrin and the trace viewer\nvaldrin-trace.\n")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libvaldrin1 (= ${VALDRIN_DEB_VERSION})")
# dpkg-shlibdeps finds libvaldrin.so.1 in the build directory.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})

# Multi-Arch: same holds for both: their files outside the triplet's folder
# (the header, the manual page, the documents) are the same for every
# architecture. DebianFix.cmake writes the field.
set(CPACK_VALDRIN_MULTIARCH_SAME libvaldrin1 libvaldrin-dev)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFix.cmake)
