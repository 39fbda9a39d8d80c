# SPDX-License-Identifier: MIT
# valdrin_windows_binary(TARGET DESCRIPTION TEXT)
# For a program valdrin ships on Windows: its version resource (the layout of
# boundary/version.rc, with TEXT as its FileDescription and the program's
# file name) and its debug information split off as it is linked.
#
# valdrin_split_debug(TARGET)
# The debug information of TARGET's binary moved to TARGET.debug beside it,
# which the binary names (.gnu_debuglink), so that gdb finds it; the binary
# keeps its symbols, and the zips' copies are stripped (CPACK_STRIP_FILES).
function(valdrin_split_debug target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
      $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Debug information of $<TARGET_FILE_NAME:${target}> in $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
endfunction()

function(valdrin_windows_binary target description)
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  file(CONFIGURE OUTPUT ${_rc} CONTENT "/* SPDX-License-Identifier: MIT */
// The version resource of ${_name}.exe (boundary/version.rc holds its layout).
#define VALDRIN_RC_DESCRIPTION \"${description}\"
#define VALDRIN_RC_INTERNAL_NAME \"${_name}\"
#define VALDRIN_RC_ORIGINAL_NAME \"${_name}.exe\"
#define VALDRIN_RC_FILETYPE VFT_APP
#include \"version.rc\"
")
  target_sources(${target} PRIVATE ${_rc})
  set_property(SOURCE ${_rc} APPEND PROPERTY INCLUDE_DIRECTORIES
    ${PROJECT_SOURCE_DIR}/boundary ${PROJECT_SOURCE_DIR}/include)
  valdrin_split_debug(${target})
endfunction()
