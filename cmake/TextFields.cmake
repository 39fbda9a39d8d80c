# SPDX-License-Identifier: MIT
# Helpers of the build's text writers (tools/completion/completions.cmake,
# tools/valdrin/manual_text.cmake, cmake/InstallDirs.cmake, cmake/ManPage.cmake,
# cmake/CallPages.cmake, boundary/CMakeLists.txt),
# which keep small records as fields joined by "|" and write files that other
# steps depend on. Usable from a script (cmake -P) as well.
#
#   valdrin_fields(RECORD NAME...)
#       the fields of RECORD, in order, into the caller's variables NAME...;
#       a field may be empty, and holds no "|" or ";". Fewer fields than
#       names stop the build.
#   valdrin_write_if_changed(FILE CONTENT)
#       FILE holds CONTENT, byte for byte; a FILE that held it already is
#       left as it was, so that nothing that depends on it is made again.
#   valdrin_file_lines(FILE OUT)
#       the lines of FILE as a list in OUT, the characters that CMake's lists
#       take apart (; [ ]) standing in as the control bytes in
#       VALDRIN_TEXT_SEMI, VALDRIN_TEXT_OPEN and VALDRIN_TEXT_CLOSE (1 to 3)
#       until valdrin_text_restore(TEXT OUT) puts them back.
include_guard(GLOBAL)

string(ASCII 1 VALDRIN_TEXT_SEMI)
string(ASCII 2 VALDRIN_TEXT_OPEN)
string(ASCII 3 VALDRIN_TEXT_CLOSE)

function(valdrin_file_lines file out)
  file(READ "${file}" text)
  string(REPLACE ";" "${VALDRIN_TEXT_SEMI}" text "${text}")
  string(REPLACE "[" "${VALDRIN_TEXT_OPEN}" text "${text}")
  string(REPLACE "]" "${VALDRIN_TEXT_CLOSE}" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(valdrin_text_restore text out)
  string(REPLACE "${VALDRIN_TEXT_SEMI}" ";" text "${text}")
  string(REPLACE "${VALDRIN_TEXT_OPEN}" "[" text "${text}")
  string(REPLACE "${VALDRIN_TEXT_CLOSE}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(valdrin_fields record)
  string(REPLACE "|" ";" fields "${record}")
  list(LENGTH fields count)
  list(LENGTH ARGN wanted)
  if(count LESS wanted)
    message(FATAL_ERROR "valdrin_fields: '${record}' has ${count} fields, not ${wanted}")
  endif()
  set(i 0)
  foreach(name IN LISTS ARGN)
    list(GET fields ${i} value)
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

function(valdrin_write_if_changed file content)
  file(WRITE "${file}.new" "${content}")
  file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
endfunction()
