# SPDX-License-Identifier: MIT
# valdrin.wasm and valdrin-simd.wasm: the exported interface as standalone
# WebAssembly modules, with no JavaScript glue. Each exports the C functions
# of exports.linux.txt, strnlen and decrypt_many, its memory and __heap_base
# (the caller's scratch space starts there: the library allocates nothing),
# and imports only the clock, wasi_snapshot_preview1.clock_time_get, which
# the host supplies.
# valdrin-simd.wasm is the same sources built with WebAssembly SIMD (128-bit),
# the cipher room included, so that its SIMD reader level is compiled in;
# valdrin.wasm is the portable build, for engines without SIMD. The npm
# package carries both and picks at load time.
#
# The SIMD build's options beyond -msimd128, each measured under Node 20 by
# scripts/bench-wasm.sh: -mbulk-memory turns the copies of a length known only
# at run time (a text into the caller's buffer) into memory.copy rather than
# calls of the C library's memcpy, and -flto lets the reader's callers
# inline across the rooms (check_code into valdrin_decrypt). Every engine with
# WebAssembly SIMD has bulk memory; the portable build keeps neither, for the
# engines that have neither.
set(VALDRIN_WASM_SIMD_OPTIONS -msimd128 -mbulk-memory -flto)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/exports.linux.txt _symbols REGEX "^[a-z_]+$")
# Beside them, the C library's strnlen, for the package to check that a text
# or a code it copied in holds no zero byte, which the zero-terminated calls
# would stop at (the SIMD build's own, below); and decrypt_many, many codes
# a call (decrypt_many.cpp).
list(APPEND _symbols strnlen decrypt_many)
list(TRANSFORM _symbols PREPEND _)
list(JOIN _symbols "," _exported)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS exports.linux.txt)

# COPY: the static library TARGET once more, from its own sources, include
# folders and options, with SIMD on, and linked to the SIMD copies of the
# libraries named in the later arguments (pairs: original, copy).
function(valdrin_simd_copy target copy)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  list(TRANSFORM _sources PREPEND ${_dir}/ REGEX "^[^/$]")
  add_library(${copy} STATIC ${_sources})
  foreach(_property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                    LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(_value ${target} ${_property})
    if(_value)
      set(_pairs ${ARGN})
      while(_pairs)
        list(POP_FRONT _pairs _original _replacement)
        list(TRANSFORM _value REPLACE "^${_original}$" ${_replacement})
      endwhile()
      set_property(TARGET ${copy} PROPERTY ${_property} "${_value}")
    endif()
  endforeach()
  target_compile_options(${copy} PRIVATE ${VALDRIN_WASM_SIMD_OPTIONS})
endfunction()
# The cipher room with SIMD, which holds the one-pass reader's wasm_simd128
# level; the code that links it (the SIMD module, the cipher's tests in
# tests/wasm) is built with SIMD too. Then the time and advice rooms over it.
set(_cipher_simd valdrin_cipher_simd128)
valdrin_simd_copy(valdrin_cipher ${_cipher_simd})
target_compile_options(${_cipher_simd} INTERFACE -msimd128)
valdrin_simd_copy(valdrin_time valdrin_time_simd valdrin_cipher ${_cipher_simd})
valdrin_simd_copy(valdrin_advice valdrin_advice_simd valdrin_cipher ${_cipher_simd} valdrin_time valdrin_time_simd)

# The library's deepest call needs well under 4 KiB of stack; 64 KiB is the
# smallest stack emscripten lays out by default pages. The memory grows only
# when the host asks for scratch space past its end (many readings at once).
function(valdrin_wasm_module target name libraries)
  add_executable(${target} api.cpp clock.cpp decrypt_many.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${target} PRIVATE VALDRIN_BUILDING)
  target_link_libraries(${target} PRIVATE ${libraries})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    SUFFIX .wasm
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_compile_options(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE
    ${ARGN}
    -sSTANDALONE_WASM
    --no-entry
    -sEXPORTED_FUNCTIONS=${_exported}
    -sERROR_ON_UNDEFINED_SYMBOLS=1
    -sTOTAL_STACK=65536
    -sINITIAL_MEMORY=262144
    -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=67108864
    -Wl,--export=__heap_base)
  valdrin_warnings(${target})
endfunction()
valdrin_wasm_module(valdrin_wasm valdrin "valdrin_advice;valdrin_time;valdrin_cipher")
valdrin_wasm_module(valdrin_wasm_simd valdrin-simd "valdrin_advice_simd;valdrin_time_simd;${_cipher_simd}" ${VALDRIN_WASM_SIMD_OPTIONS})
# Its own strnlen and memcmp, sixteen bytes a step, in place of the C
# library's (string_simd128.cpp says what they buy).
target_sources(valdrin_wasm_simd PRIVATE string_simd128.cpp)
set_source_files_properties(string_simd128.cpp PROPERTIES COMPILE_OPTIONS -fno-builtin)
