# SPDX-License-Identifier: MIT
# Packs Valdrin.VERSION.nupkg, a zip laid out as NuGet reads it, from the
# built assembly and the three native libraries; offline, with CMake and
# Python's zipfile (zip_package.py).
#   cmake -DOUT=... -DSTAGE=... -DASSEMBLY=... -DDOC=... -DNUSPEC=... -DLICENSE=... -DREADME=...
#         -DWIN32_DLL=... -DWIN64_DLL=... -DLINUX_SO=... -DOBJCOPY=... -DPYTHON=... -P nupkg.cmake
foreach(_input ASSEMBLY DOC NUSPEC LICENSE README LINUX_SO)
  if(NOT EXISTS "${${_input}}")
    message(FATAL_ERROR "Valdrin.nupkg: ${${_input}} is missing")
  endif()
endforeach()
if(NOT PYTHON)
  message(FATAL_ERROR "Valdrin.nupkg is zipped with Python 3, which the build did not find (Debian: python3)")
endif()
set(_missing)
foreach(_pair "WIN32_DLL;win32" "WIN64_DLL;win64")
  list(GET _pair 0 _var)
  list(GET _pair 1 _preset)
  if(NOT EXISTS "${${_var}}")
    list(APPEND _missing "  ${${_var}}: build it with cmake --preset ${_preset} && cmake --build --preset ${_preset}, "
      "or name another with -DVALDRIN_NUPKG_${_var}=PATH\n")
  endif()
endforeach()
if(_missing)
  string(JOIN "" _text ${_missing})
  message(FATAL_ERROR "Valdrin.nupkg carries both Windows DLLs, and these are not there:\n${_text}")
endif()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/lib/netstandard2.0" "${STAGE}/runtimes/win-x86/native"
  "${STAGE}/runtimes/win-x64/native" "${STAGE}/runtimes/linux-x64/native" "${STAGE}/_rels")
file(COPY_FILE "${NUSPEC}" "${STAGE}/Valdrin.nuspec")
file(COPY_FILE "${ASSEMBLY}" "${STAGE}/lib/netstandard2.0/Valdrin.dll")
file(COPY_FILE "${DOC}" "${STAGE}/lib/netstandard2.0/Valdrin.xml")
file(COPY_FILE "${WIN32_DLL}" "${STAGE}/runtimes/win-x86/native/VALDRIN.dll")
file(COPY_FILE "${WIN64_DLL}" "${STAGE}/runtimes/win-x64/native/VALDRIN.dll")
file(COPY_FILE "${LICENSE}" "${STAGE}/LICENSE")
file(COPY_FILE "${README}" "${STAGE}/README.md")
# The package carries the library without its debug information, as the
# Debian package and the wheels do.
execute_process(COMMAND "${OBJCOPY}" --strip-debug "${LINUX_SO}" "${STAGE}/runtimes/linux-x64/native/libvaldrin.so"
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "Valdrin.nupkg: ${OBJCOPY} --strip-debug ${LINUX_SO} failed")
endif()
# The parts of an Open Packaging Conventions zip that NuGet's own packer
# writes: the content types of the files, and the relation that names the
# manifest.
file(WRITE "${STAGE}/[Content_Types].xml" [=[<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="xml" ContentType="application/octet" />
  <Default Extension="so" ContentType="application/octet" />
  <Default Extension="md" ContentType="application/octet" />
  <Override PartName="/LICENSE" ContentType="application/octet" />
</Types>
]=])
file(WRITE "${STAGE}/_rels/.rels" [=[<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Valdrin.nuspec" Id="R1" />
</Relationships>
]=])
set(_files "[Content_Types].xml" _rels/.rels Valdrin.nuspec lib/netstandard2.0/Valdrin.dll
  lib/netstandard2.0/Valdrin.xml runtimes/win-x86/native/VALDRIN.dll runtimes/win-x64/native/VALDRIN.dll
  runtimes/linux-x64/native/libvaldrin.so LICENSE README.md)
file(REMOVE "${OUT}")
execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/zip_package.py" "${OUT}" "${STAGE}" ${_files}
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "Valdrin.nupkg: zipping ${STAGE} failed")
endif()
message(STATUS "packed ${OUT}")
