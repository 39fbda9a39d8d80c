# SPDX-License-Identifier: MIT
# valdrin.html, the offline page, installed with the tools (the valdrin
# package, the zips). It is made from the WebAssembly build, which needs
# emscripten and Node: with VALDRIN_BUILD_WEB on and both here, this build
# makes it in web-page/ (the wasm preset's build, with this build's format
# settings); VALDRIN_WEB_PAGE names a page made elsewhere instead:
#   cmake --preset default -DVALDRIN_WEB_PAGE="$(scripts/web-page.sh)"
# VALDRIN_WEB_PAGE_REQUIRED turns a missing emscripten or Node into an error
# (the Debian packages, which list the page, set it).
set(VALDRIN_WEB_PAGE "" CACHE FILEPATH
  "valdrin.html to install with the tools; empty: the page this build makes (VALDRIN_BUILD_WEB)")
option(VALDRIN_WEB_PAGE_REQUIRED "Fail when the offline page cannot be made" OFF)
set(_valdrin_page "")
if(VALDRIN_WEB_PAGE AND NOT EXISTS "${VALDRIN_WEB_PAGE}")
  message(WARNING "VALDRIN_WEB_PAGE: no ${VALDRIN_WEB_PAGE} (scripts/web-page.sh builds it); not installed")
elseif(VALDRIN_WEB_PAGE)
  set(_valdrin_page ${VALDRIN_WEB_PAGE})
elseif(VALDRIN_BUILD_WEB AND VALDRIN_BUILD_TOOLS)
  find_program(VALDRIN_EMCMAKE emcmake DOC "emscripten's emcmake, for the offline page (Debian: emscripten)")
  find_program(VALDRIN_NODE node DOC "Node.js, which assembles the npm package and the page")
  if(VALDRIN_EMCMAKE AND VALDRIN_NODE)
    include(ExternalProject)
    set(_web ${PROJECT_BINARY_DIR}/web-page)
    # The format settings in a cache file of their own: a symbol such as ';'
    # or a bracket would not pass through a list of arguments.
    file(WRITE ${_web}-settings.cmake
      "set(CMAKE_BUILD_TYPE Release CACHE STRING \"\")\n"
      "set(VALDRIN_BUILD_TESTS OFF CACHE BOOL \"\")\n"
      "set(VALDRIN_ALPHABET [==[${VALDRIN_ALPHABET}]==] CACHE STRING \"\" FORCE)\n")
    foreach(_name KEY MULTIPLIER ADDEND)
      file(APPEND ${_web}-settings.cmake
        "set(VALDRIN_MASTER_${_name} ${VALDRIN_MASTER_${_name}} CACHE STRING \"\" FORCE)\n")
    endforeach()
    # The native compiler's flags from the environment (a Debian package
    # build's hardening flags) are not emscripten's.
    set(_unset --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS)
    ExternalProject_Add(valdrin_web_page
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${_web}
      CMAKE_COMMAND ${CMAKE_COMMAND} -E env ${_unset} NODE_PATH=/usr/share/nodejs ${VALDRIN_EMCMAKE} ${CMAKE_COMMAND}
      CMAKE_ARGS -C ${_web}-settings.cmake
      BUILD_COMMAND ${CMAKE_COMMAND} -E env ${_unset} ${CMAKE_COMMAND} --build ${_web} --target valdrin_page
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${_web}/valdrin.html
      INSTALL_COMMAND ""
      USES_TERMINAL_BUILD ON)
    set(_valdrin_page ${_web}/valdrin.html)
  elseif(VALDRIN_WEB_PAGE_REQUIRED)
    message(FATAL_ERROR "emcmake or Node.js not found, and VALDRIN_WEB_PAGE_REQUIRED asks for the offline page (Debian: emscripten, nodejs)")
  else()
    message(STATUS "emcmake or Node.js not found: the offline page is left out of the packages (Debian: emscripten, nodejs)")
  endif()
endif()
if(VALDRIN_WEB_PAGE_REQUIRED AND NOT _valdrin_page)
  message(FATAL_ERROR "VALDRIN_WEB_PAGE_REQUIRED: this build makes no offline page (VALDRIN_BUILD_WEB and VALDRIN_BUILD_TOOLS are off)")
endif()
set(VALDRIN_PAGE_INSTALLED "${_valdrin_page}" CACHE INTERNAL "The offline page this build installs, if any")
if(_valdrin_page)
  if(WIN32)
    install(FILES ${_valdrin_page} DESTINATION .)
  else()
    install(FILES ${_valdrin_page} DESTINATION ${CMAKE_INSTALL_DATADIR}/valdrin COMPONENT tools)
  endif()
endif()
