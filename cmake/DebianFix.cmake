# SPDX-License-Identifier: MIT
# Run by cpack after it has built the Debian packages (CPACK_POST_BUILD_SCRIPTS).
# CPack gives a package that holds a library under /usr/lib postinst and
# postrm scripts that run ldconfig; Debian packages leave that to the
# ldconfig trigger, which libvaldrin1 declares (debian/triggers). This takes
# the two scripts out of libvaldrin1 again, after checking that they do
# nothing else, and rebuilds it with dpkg-deb.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(_name ${_deb} NAME)
  if(NOT _name MATCHES "^libvaldrin1_.*\\.deb$")
    continue()
  endif()
  set(_tree ${CPACK_TOPLEVEL_DIRECTORY}/fix-${_name})
  file(REMOVE_RECURSE ${_tree})
  execute_process(COMMAND dpkg-deb -R ${_deb} ${_tree} COMMAND_ERROR_IS_FATAL ANY)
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
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${_tree} ${_deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_tree})
endforeach()
