# SPDX-License-Identifier: MIT
# Run by cpack after it has built the Debian packages (CPACK_POST_BUILD_SCRIPTS).
# CPack gives a package that holds a library under /usr/lib postinst and
# postrm scripts that run ldconfig; Debian packages leave that to the
# ldconfig trigger, which libvaldrin1 declares (debian/triggers). This takes
# the two scripts out of libvaldrin1 again, after checking that they do
# nothing else; it gives the packages of CPACK_VALDRIN_MULTIARCH_SAME their
# Multi-Arch field, which this CPack does not write; and it rebuilds each
# package it changed with dpkg-deb.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(_name ${_deb} NAME)
  if(NOT _name MATCHES "^([^_]+)_.*\\.deb$")
    continue()
  endif()
  set(_package ${CMAKE_MATCH_1})
  set(_same FALSE)
  if(_package IN_LIST CPACK_VALDRIN_MULTIARCH_SAME)
    set(_same TRUE)
  endif()
  if(NOT _package STREQUAL "libvaldrin1" AND NOT _same)
    continue()
  endif()
  set(_tree ${CPACK_TOPLEVEL_DIRECTORY}/fix-${_name})
  file(REMOVE_RECURSE ${_tree})
  execute_process(COMMAND dpkg-deb -R ${_deb} ${_tree} COMMAND_ERROR_IS_FATAL ANY)
  if(_package STREQUAL "libvaldrin1")
    foreach(_script postinst postrm)
      set(_file ${_tree}/DEBIAN/${_script})
      if(NOT EXISTS ${_file})
        continue()
      endif()
      file(STRINGS ${_file} _lines)
      list(FILTER _lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|\t?ldconfig|fi|)$")
      if(_lines)
        message(FATAL_ERROR "${_name}: ${_script} does more than run ldconfig: ${_lines}")
      endif()
      file(REMOVE ${_file})
    endforeach()
    if(NOT EXISTS ${_tree}/DEBIAN/triggers)
      message(FATAL_ERROR "${_name} has no ldconfig trigger")
    endif()
  endif()
  if(_same)
    file(READ ${_tree}/DEBIAN/control _control)
    if(NOT _control MATCHES "\nMulti-Arch:")
      string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" _control "${_control}")
      file(WRITE ${_tree}/DEBIAN/control "${_control}")
    endif()
  endif()
  # dpkg-deb -R and file(MAKE_DIRECTORY) follow the umask: the folders as
  # every package has them.
  execute_process(COMMAND find ${_tree} -type d -exec chmod 0755 {} + COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${_tree} ${_deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_tree})
endforeach()

# The -dbgsym packages as Debian's own tools make them: the debug files
# 0644, md5sums naming them by their path in the package, and the package's
# documents found through a link to those of the package it belongs to
# (on which it depends, at the same version).
file(GLOB _ddebs ${CPACK_TOPLEVEL_DIRECTORY}/*-dbgsym_*.ddeb)
foreach(_deb IN LISTS CPACK_PACKAGE_FILES _ddebs)
  get_filename_component(_name ${_deb} NAME)
  if(NOT _name MATCHES "^(.*)-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(_of ${CMAKE_MATCH_1})
  set(_tree ${CPACK_TOPLEVEL_DIRECTORY}/fix-${_name})
  file(REMOVE_RECURSE ${_tree})
  execute_process(COMMAND dpkg-deb -R ${_deb} ${_tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE _debug RELATIVE ${_tree} ${_tree}/usr/lib/debug/*)
  set(_sums "")
  foreach(_f IN LISTS _debug)
    file(CHMOD ${_tree}/${_f} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${_tree}/${_f} _md5)
    string(APPEND _sums "${_md5}  ${_f}\n")
  endforeach()
  file(WRITE ${_tree}/DEBIAN/md5sums "${_sums}")
  file(MAKE_DIRECTORY ${_tree}/usr/share/doc)
  file(CREATE_LINK ${_of} ${_tree}/usr/share/doc/${_of}-dbgsym SYMBOLIC)
  # dpkg-deb -R and file(MAKE_DIRECTORY) follow the umask: the folders as
  # every package has them.
  execute_process(COMMAND find ${_tree} -type d -exec chmod 0755 {} + COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${_tree} ${_deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_tree})
endforeach()
