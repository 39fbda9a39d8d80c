# SPDX-License-Identifier: MIT
# Shell completion for valdrin and valdrin-trace, installed where
# bash-completion and zsh look: one bash file under each command's name (it
# completes both), one zsh function on the vendor completion path (Debian's
# zsh reads it; elsewhere add the directory to fpath).
include(GNUInstallDirs)
set(VALDRIN_INSTALL_BASH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" CACHE STRING
  "Where the bash completions go, relative to the install prefix")
set(VALDRIN_INSTALL_ZSH_COMPLETIONDIR "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions" CACHE STRING
  "Where the zsh completion goes, relative to the install prefix")
if(VALDRIN_BUILD_TOOLS AND NOT WIN32)
  foreach(_command valdrin valdrin-trace)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/valdrin.bash
      DESTINATION ${VALDRIN_INSTALL_BASH_COMPLETIONDIR} RENAME ${_command} COMPONENT tools)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/_valdrin DESTINATION ${VALDRIN_INSTALL_ZSH_COMPLETIONDIR}
    COMPONENT tools)
endif()
