# SPDX-License-Identifier: MIT
# Shell completion for valdrin and valdrin-trace, installed where
# bash-completion, zsh and fish look: one bash file under each command's name
# (it completes both), one zsh function on the vendor completion path
# (Debian's zsh reads it; elsewhere add the directory to fpath), one fish
# file under each command's name in fish's vendor_completions.d. They are
# written from tools/completion/options.txt (tools/completion/CMakeLists.txt).
include(GNUInstallDirs)
set(VALDRIN_INSTALL_BASH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" CACHE STRING
  "Where the bash completions go, relative to the install prefix")
set(VALDRIN_INSTALL_ZSH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions" CACHE STRING
  "Where the zsh completion goes, relative to the install prefix")
set(VALDRIN_INSTALL_FISH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" CACHE STRING
  "Where the fish completions go, relative to the install prefix")
if(VALDRIN_BUILD_TOOLS AND NOT WIN32)
  foreach(_command valdrin valdrin-trace)
    install(FILES ${PROJECT_BINARY_DIR}/completion/valdrin.bash
      DESTINATION ${VALDRIN_INSTALL_BASH_COMPLETIONDIR} RENAME ${_command} COMPONENT tools)
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/completion/_valdrin DESTINATION ${VALDRIN_INSTALL_ZSH_COMPLETIONDIR}
    COMPONENT tools)
  # fish loads a command's completion from the file of its name.
  foreach(_command valdrin valdrin-trace)
    install(FILES ${PROJECT_BINARY_DIR}/completion/valdrin.fish
      DESTINATION ${VALDRIN_INSTALL_FISH_COMPLETIONDIR} RENAME ${_command}.fish COMPONENT tools)
  endforeach()
endif()
