# SPDX-License-Identifier: MIT
# Warnings on for the project's own targets only; errors when VALDRIN_WERROR
# is on (a top-level build), so a host's newer compiler cannot break its build.
function(valdrin_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(VALDRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
