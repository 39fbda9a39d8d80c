# SPDX-License-Identifier: MIT
# cmake -DIN=man/valdrin.1 -DOUT=build/man/valdrin.1 -DVERSION=1.0.1.2 -P ManPage.cmake
# A manual page as installed: the source with the version of its .TH line
# (the fourth field, "valdrin VERSION") set to the version of the build, which
# include/valdrin.h holds. The rest of the page is copied as it is.
include(${CMAKE_CURRENT_LIST_DIR}/TextFields.cmake)
file(READ "${IN}" _page)
set(_th "(^|\n)(\\.TH +[^ \n]+ +[^ \n]+ +[^ \n]+ +)\"valdrin [^\"\n]*\"")
if(NOT _page MATCHES "${_th}")
  message(FATAL_ERROR "${IN}: no .TH line with a \"valdrin VERSION\" field")
endif()
string(REGEX REPLACE "${_th}" "\\1\\2\"valdrin ${VERSION}\"" _page "${_page}")
valdrin_write_if_changed("${OUT}" "${_page}")
