# SPDX-License-Identifier: MIT
# valdrin.wasm: the exported interface as a standalone WebAssembly module,
# with no JavaScript glue. It exports the C functions of exports.linux.txt,
# its memory and __heap_base (the caller's scratch space starts there: the
# library allocates nothing), and imports only the clock,
# wasi_snapshot_preview1.clock_time_get, which the host supplies.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/exports.linux.txt _symbols REGEX "^[a-z_]+$")
list(TRANSFORM _symbols PREPEND _)
list(JOIN _symbols "," _exported)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS exports.linux.txt)

add_executable(valdrin_wasm api.cpp clock.cpp)
target_include_directories(valdrin_wasm PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(valdrin_wasm PRIVATE VALDRIN_BUILDING)
target_link_libraries(valdrin_wasm PRIVATE valdrin_advice valdrin_cipher)
set_target_properties(valdrin_wasm PROPERTIES
  OUTPUT_NAME valdrin
  SUFFIX .wasm
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# The library's deepest call needs well under 4 KiB of stack; 64 KiB is the
# smallest stack emscripten lays out by default pages. The memory grows only
# when the host asks for scratch space past its end (a very long line to check).
target_link_options(valdrin_wasm PRIVATE
  -sSTANDALONE_WASM
  --no-entry
  -sEXPORTED_FUNCTIONS=${_exported}
  -sERROR_ON_UNDEFINED_SYMBOLS=1
  -sTOTAL_STACK=65536
  -sINITIAL_MEMORY=262144
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=67108864
  -Wl,--export=__heap_base)
valdrin_warnings(valdrin_wasm)
