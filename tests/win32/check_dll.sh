#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_dll.sh ARCH DLL EXPORTS IMPORTS [--drop NAME | --add LINE | --import NAME]
# Reads DLL's headers with objdump -p and checks that it is a DLL for ARCH
# (win32: PE32 for i386; win64: PE32+ for x86-64) whose export directory
# (module name, then ordinal and name of every export) is exactly EXPORTS and
# whose imported DLLs are exactly IMPORTS, all of them system DLLs. --drop and --add alter the export list first, --import the
# import list, to show that the check notices a difference.
set -euo pipefail
arch=$1
shift
dll=$1 exports=$2 imports=$3
case $arch in
  win32) format=pei-i386 magic='010b\t\(PE32\)' objdump=${OBJDUMP:-i686-w64-mingw32-objdump} ;;
  win64) format=pei-x86-64 magic='020b\t\(PE32\+\)' objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump} ;;
  *) echo "check_dll.sh: unknown architecture $arch" >&2; exit 2 ;;
esac

expected_exports=$(grep -v '^#' "$exports")
expected_imports=$(grep -v '^#' "$imports")
case "${4:-}" in
  --drop) expected_exports=$(awk -v n="$5" '$NF != n' <<<"$expected_exports") ;;
  --add) expected_exports=$(printf '%s\n%s\n' "$expected_exports" "$5") ;;
  --import) expected_imports=$(printf '%s\n%s\n' "$expected_imports" "$5") ;;
  "") ;;
  *) echo "check_dll.sh: unknown option $4" >&2; exit 2 ;;
esac

dump=$("$objdump" -p "$dll")
status=0

# PE32 for i386 or PE32+ for x86-64, with the DLL flag.
if ! grep -q "file format $format\$" <<<"$dump" ||
   ! grep -qP "^Magic\\t+$magic\$" <<<"$dump" ||
   ! awk '/^Characteristics/ {c = 1; next} c && /^\t/ {if ($0 == "\tDLL") f = 1; next} {c = 0} END {exit !f}' <<<"$dump"; then
  echo "$dll is not a $format DLL:" >&2
  sed -n '1,10p' <<<"$dump" >&2
  status=1
fi

# The export directory: "Name <rva> <module>", the ordinal base, the address
# table ("[i] +base[ordinal] rva ...") and the name table ("[i] name", i being
# the ordinal less the base). An address without a name is an export by
# ordinal only and shows as "<ordinal> (no name)".
actual_exports=$(awk '
  /^The Export Tables/ { e = 1 }
  !e { next }
  /^Name[ \t]/ { print "module", $3 }
  /^Ordinal Base/ { base = $3 }
  /^Export Address Table --/ { t = "address"; next }
  /^\[Ordinal\/Name Pointer\] Table/ { t = "name"; next }
  /^$/ { t = "" }
  /^PE File|^The .* Table|^There is/ && !/^The Export Tables/ { e = 0 }
  t == "address" && match($0, /\+base\[ *[0-9]+\]/) {
    s = substr($0, RSTART, RLENGTH); gsub(/[^0-9]/, "", s); addr[s + 0] = 1 }
  t == "name" && match($0, /^\t\[ *[0-9]+\] /) {
    i = substr($0, 2, RLENGTH - 2); gsub(/[^0-9]/, "", i)
    o = i + base; name[o] = substr($0, RLENGTH + 1); addr[o] = 1 }
  END {
    for (o in addr) print o, (o in name ? name[o] : "(no name)") | "sort -n"
  }' <<<"$dump")
# The module line first, then by ordinal.
actual_exports=$(grep '^module ' <<<"$actual_exports" || true; grep -v '^module ' <<<"$actual_exports" || true)
expected_exports=$(grep '^module ' <<<"$expected_exports" || true; grep -v '^module ' <<<"$expected_exports" | sort -n || true)
if ! diff <(echo "$expected_exports") <(echo "$actual_exports"); then
  echo "the export directory of $dll differs from $exports (< expected, > actual)" >&2
  status=1
fi

actual_imports=$(awk '/^\tDLL Name: / {print $3}' <<<"$dump" | sort -f)
expected_imports=$(sort -f <<<"$expected_imports")
if ! diff <(echo "$expected_imports") <(echo "$actual_imports"); then
  echo "the DLLs $dll imports differ from $imports (< expected, > actual)" >&2
  status=1
fi
# Whatever the list says, a host must need nothing beside the DLL.
while read -r d; do
  case "${d,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | api-ms-win-crt-*.dll) ;;
    *) echo "$dll imports $d, which is not a system DLL" >&2; status=1 ;;
  esac
done <<<"$actual_imports"

exit $status
