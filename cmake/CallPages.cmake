# SPDX-License-Identifier: MIT
# cmake -DPAGE=man/valdrin.3 -DEXPORTS=boundary/exports.linux.txt -DVERSION=1.0.1.2
#       -DOUT_DIR=DIR -P CallPages.cmake
# A manual page of its own for every call the library exports, DIR/CALL.3,
# made from valdrin(3), so that `whatis CALL` gives the call's own line and
# `man CALL` opens at what concerns it: the .TH line of valdrin(3) with the
# call's name and the build's version; NAME, the call and its line from the
# ".\" page CALL: ..." comments of valdrin(3); LIBRARY as there; SYNOPSIS,
# the header and the call's prototype; DESCRIPTION, the call's .TP entry;
# and valdrin(3) for the rest. A call without a line, a prototype or an
# entry stops the build, naming what is missing.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/TextFields.cmake)

if(NOT PAGE OR NOT EXPORTS OR NOT VERSION OR NOT OUT_DIR)
  message(FATAL_ERROR "usage: cmake -DPAGE=valdrin.3 -DEXPORTS=exports.linux.txt -DVERSION=V -DOUT_DIR=DIR -P CallPages.cmake")
endif()

# The page's lines, with what CMake's lists would take apart standing in
# until a page is written (TextFields.cmake).
valdrin_file_lines("${PAGE}" _lines)
file(READ "${PAGE}" _page)

if(NOT _page MATCHES "(^|\n)\\.TH +[^ \n]+ +3 +([^ \n]+) +\"valdrin [^\"\n]*\" +(\"[^\"\n]*\")")
  message(FATAL_ERROR "${PAGE}: no .TH line of section 3 with a \"valdrin VERSION\" field")
endif()
set(_date "${CMAKE_MATCH_2}")
set(_manual "${CMAKE_MATCH_3}")

# The LIBRARY section, as it is.
set(_library "")
set(_in "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^\\.SH ")
    set(_in "${_line}")
    if(_line STREQUAL ".SH LIBRARY")
      continue()
    endif()
  endif()
  if(_in STREQUAL ".SH LIBRARY")
    string(APPEND _library "${_line}\n")
  endif()
endforeach()

file(STRINGS "${EXPORTS}" _calls REGEX "^(valdrin|cl)_[a-z0-9_]+$")
foreach(_call IN LISTS _calls)
  set(_about "")
  set(_synopsis "")
  set(_entry "")
  # Where the walk is: in the call's prototype, in its entry.
  set(_proto OFF)
  set(_taking OFF)
  set(_previous "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^\\.\\\\\" page ${_call}: (.+)$")
      set(_about "${CMAKE_MATCH_1}")
    endif()
    # A prototype: a .B or .BI line that names the call before "(", and the
    # lines that go on with it (a string that starts with spaces).
    if(_proto AND _line MATCHES "^\\.BI? \"  +")
      string(APPEND _synopsis "${_line}\n")
    else()
      set(_proto OFF)
    endif()
    if(_line MATCHES "^\\.BI? \"?[^\"]*[ *]${_call}\\(")
      string(APPEND _synopsis "${_line}\n")
      set(_proto ON)
    endif()
    # The entry: from ".TP" and ".BR CALL ()" to the next .TP, .SS or .SH.
    if(_taking AND _line MATCHES "^\\.(TP|SS|SH)( |$)")
      set(_taking OFF)
    endif()
    if(_taking)
      string(APPEND _entry "${_line}\n")
    endif()
    if(_previous STREQUAL ".TP" AND _line STREQUAL ".BR ${_call} ()")
      set(_taking ON)
    endif()
    set(_previous "${_line}")
  endforeach()
  foreach(_part _about _synopsis _entry)
    if(_part STREQUAL "_about")
      set(_what "a line \".\\\" page ${_call}: ...\"")
    elseif(_part STREQUAL "_synopsis")
      set(_what "a prototype in SYNOPSIS")
    else()
      set(_what "a .TP entry \".BR ${_call} ()\" in DESCRIPTION")
    endif()
    if("${${_part}}" STREQUAL "")
      message(FATAL_ERROR "${PAGE}: the exported call ${_call} has no ${_what}")
    endif()
  endforeach()
  string(TOUPPER "${_call}" _title)
  set(_out ".\\\" SPDX-License-Identifier: MIT\n")
  string(APPEND _out ".\\\" Made from valdrin.3 by cmake/CallPages.cmake.\n")
  string(APPEND _out ".TH ${_title} 3 ${_date} \"valdrin ${VERSION}\" ${_manual}\n")
  string(APPEND _out ".SH NAME\n${_call} \\- ${_about}\n.SH LIBRARY\n${_library}")
  string(APPEND _out ".SH SYNOPSIS\n.nf\n.B #include <valdrin.h>\n.PP\n${_synopsis}.fi\n")
  string(APPEND _out ".SH DESCRIPTION\n.TP\n.BR ${_call} ()\n${_entry}.PP\n")
  string(APPEND _out "The types and constants, what every call returns, the statuses and an example are in\n")
  string(APPEND _out ".BR valdrin (3).\n.SH SEE ALSO\n.BR valdrin (3)\n")
  valdrin_text_restore("${_out}" _out)
  valdrin_write_if_changed("${OUT_DIR}/${_call}.3" "${_out}")
endforeach()
