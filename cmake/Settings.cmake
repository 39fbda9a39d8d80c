# SPDX-License-Identifier: MIT
# The code format's fixed values. A code string made under other settings
# decodes to an unrelated text, so peers must share them.

set(VALDRIN_ALPHABET "_.:+-/=@~]" CACHE STRING
  "The ten code symbols for the digits 0 to 9, in digit order")
# The master parameters were chosen by tools/find_master: no header field
# loses a byte at any clock reading from 1893 to 2146.
set(VALDRIN_MASTER_KEY 55838 CACHE STRING "Master key that enciphers the header (0..65535)")
set(VALDRIN_MASTER_MULTIPLIER 65279 CACHE STRING "Master multiplier (0..65535)")
set(VALDRIN_MASTER_ADDEND 50502 CACHE STRING "Master addend (0..65535)")

string(LENGTH "${VALDRIN_ALPHABET}" _len)
if(NOT _len EQUAL 10)
  message(FATAL_ERROR "VALDRIN_ALPHABET must have ten characters, not ${_len}: '${VALDRIN_ALPHABET}'")
endif()
set(VALDRIN_ALPHABET_CODES "")
set(_seen "")
foreach(_i RANGE 9)
  string(SUBSTRING "${VALDRIN_ALPHABET}" ${_i} 1 _c)
  string(HEX "${_c}" _hex)
  # Printable ASCII punctuation: 0x21..0x7e, neither letter nor digit.
  if(NOT _c MATCHES "^[!-/:-@[-`{-~]$")
    message(FATAL_ERROR "VALDRIN_ALPHABET: character ${_i} (0x${_hex}) is not printable ASCII punctuation")
  endif()
  if("${_hex}" IN_LIST _seen)
    message(FATAL_ERROR "VALDRIN_ALPHABET: character ${_i} (0x${_hex}) appears twice")
  endif()
  list(APPEND _seen "${_hex}")
  if(_i GREATER 0)
    string(APPEND VALDRIN_ALPHABET_CODES ", ")
  endif()
  string(APPEND VALDRIN_ALPHABET_CODES "'\\x${_hex}'")
endforeach()

foreach(_name KEY MULTIPLIER ADDEND)
  set(_value "${VALDRIN_MASTER_${_name}}")
  if(NOT _value MATCHES "^[0-9]+$" OR _value GREATER 65535)
    message(FATAL_ERROR "VALDRIN_MASTER_${_name} must be an integer from 0 to 65535, not '${_value}'")
  endif()
endforeach()
