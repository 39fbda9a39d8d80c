# SPDX-License-Identifier: MIT
# The .NET binding under Debian's Mono (ctest -L dotnet): the NUnit tests
# against this build's libvaldrin.so, the shared tables, every error path,
# 16 threads, the loader with the library found and not found; a short run
# of scripts/bench-dotnet.sh; the README's C# example, compiled and run;
# then the NuGet package, packed twice byte for byte the same, unpacked,
# its layout and manifest checked, and its assembly loaded from it with its
# Linux library. The package needs both
# Windows DLLs: the trees of stage 40 when they are there, else in CI the
# win32 and win64 presets are built here; elsewhere the package is left out
# with a message. Outside CI a machine without Mono skips the stage.
source "$(dirname "$0")/common.bash"
missing=()
command -v mono >/dev/null || missing+=(mono-devel)
command -v mcs >/dev/null || missing+=(mono-mcs)
[ -f /usr/lib/nunit/nunit-console.exe ] || missing+=(nunit-console)
[ -d /usr/lib/cli/nunit.framework-2.6.3 ] || missing+=(libnunit-cil-dev)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "85-dotnet: ${missing[*]} missing in CI: scripts/setup.sh test installs them" >&2
    exit 1
  fi
  echo "85-dotnet: skipped: Mono or NUnit is missing (${missing[*]}); scripts/setup.sh test installs them (as root)"
  exit 0
fi
need_preset default
dir=build/default/bindings/dotnet
[ -f "$dir/Valdrin.Tests.dll" ] ||
  { echo "FAIL: the default build made no $dir/Valdrin.Tests.dll (see its configure messages)" >&2; exit 1; }
ctest --preset default -j "$jobs" -L dotnet
scripts/bench-dotnet.sh --smoke

# The README's C# example, compiled and run as a user would: its code is
# made at the current time, so only the shape of what it prints is fixed (the
# code it was is always among the suggestions, not always the first three).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2016 # the backquotes are the README's
sed -n '/^```csharp$/,/^```$/p' bindings/dotnet/README.md | sed '1d;$d' >"$work/app.cs"
[ -s "$work/app.cs" ] || { echo "FAIL: bindings/dotnet/README.md has no C# example" >&2; exit 1; }
cp "$dir/Valdrin.dll" "$dir/Valdrin.dll.config" "$work/"
mcs -nologo -warnaserror+ -r:"$work/Valdrin.dll" -out:"$work/app.exe" "$work/app.cs"
status=0
(cd "$work" && LD_LIBRARY_PATH=$OLDPWD/build/default mono app.exe >out.txt 2>err.txt) || status=$?
cat "$work/out.txt" "$work/err.txt"
code=$(sed -n 's/ -> USB\\VID_046D&PID_C52B$//p' "$work/out.txt")
if [ "$status" -ne 1 ] || [ -z "$code" ] || ! grep -q "^valdrin: '#' is not a code symbol (position 17" "$work/err.txt" ||
  ! grep -qx '  did you mean [^ ]* (.*)?' "$work/err.txt"; then
  echo "FAIL: the README's C# example (exit status $status)" >&2
  exit 1
fi

version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' include/valdrin.h)
nupkg=$dir/Valdrin.$version.nupkg
for preset in win32 win64; do
  if [ ! -f "build/$preset/VALDRIN.dll" ]; then
    if [ "${CI:-}" != true ]; then
      echo "no Valdrin.$version.nupkg: build/$preset/VALDRIN.dll is missing (stage 40, or cmake --preset $preset" \
        "&& cmake --build --preset $preset, builds it)"
      exit 0
    fi
    need_preset $preset -DVALDRIN_LINUX_LIBRARY="$PWD/build/default/libvaldrin.so" -DVALDRIN_WEB_PAGE=
  fi
done
cmake --build --preset default --target valdrin_nupkg
cp "$nupkg" "$work/first.nupkg"
sleep 1 # a time taken from the clock or the files would show in the second packing
cmake --build --preset default --target valdrin_nupkg >/dev/null
cmp "$nupkg" "$work/first.nupkg" || { echo "FAIL: $nupkg differs between two packings" >&2; exit 1; }

echo "$(basename "$nupkg"):"
python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print("  %9d  %s" % (i.file_size, i.filename))' "$nupkg"
python3 -c 'import sys, zipfile
print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$nupkg" >"$work/names.txt"
sort >"$work/expected.txt" <<'NAMES'
[Content_Types].xml
_rels/.rels
Valdrin.nuspec
lib/netstandard2.0/Valdrin.dll
lib/netstandard2.0/Valdrin.xml
runtimes/win-x86/native/VALDRIN.dll
runtimes/win-x64/native/VALDRIN.dll
runtimes/linux-x64/native/libvaldrin.so
LICENSE
README.md
NAMES
diff -u "$work/expected.txt" "$work/names.txt" || { echo "FAIL: the package's files" >&2; exit 1; }
pkg=$work/pkg
mkdir "$pkg" && python3 -m zipfile -e "$nupkg" "$pkg"
python3 - "$pkg/Valdrin.nuspec" "$version" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"n": "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"}
meta = ET.parse(sys.argv[1]).getroot().find("n:metadata", ns)
def field(name):
    e = meta.find("n:" + name, ns)
    return None if e is None else (e.text or "").strip()
want = {"id": "Valdrin", "version": sys.argv[2], "readme": "README.md", "license": "MIT"}
for name, value in want.items():
    if field(name) != value:
        sys.exit(f"FAIL: Valdrin.nuspec: <{name}> is {field(name)!r}, not {value!r}")
for name in ("authors", "description", "copyright", "tags"):
    if not field(name):
        sys.exit(f"FAIL: Valdrin.nuspec has no <{name}>")
if meta.find("n:license", ns).get("type") != "expression":
    sys.exit("FAIL: Valdrin.nuspec: the licence is no SPDX expression")
text = open(sys.argv[1]).read()
if "example.com" in text or "example.org" in text:
    sys.exit("FAIL: Valdrin.nuspec names a made-up address")
print("Valdrin.nuspec: id, version, licence, readme, authors, description, copyright and tags")
PY
i686-w64-mingw32-objdump -f "$pkg/runtimes/win-x86/native/VALDRIN.dll" | grep -q 'file format pei-i386' ||
  { echo "FAIL: runtimes/win-x86/native/VALDRIN.dll is not PE32 i386" >&2; exit 1; }
x86_64-w64-mingw32-objdump -f "$pkg/runtimes/win-x64/native/VALDRIN.dll" | grep -q 'file format pei-x86-64' ||
  { echo "FAIL: runtimes/win-x64/native/VALDRIN.dll is not PE32+ x86-64" >&2; exit 1; }
file -b "$pkg/runtimes/linux-x64/native/libvaldrin.so" | grep -q 'ELF 64-bit LSB shared object, x86-64' ||
  { echo "FAIL: runtimes/linux-x64/native/libvaldrin.so is no x86-64 shared object" >&2; exit 1; }
if readelf -S "$pkg/runtimes/linux-x64/native/libvaldrin.so" | grep -q '\.debug_'; then
  echo "FAIL: the package's libvaldrin.so carries debug information" >&2
  exit 1
fi
for pair in "lib/netstandard2.0/Valdrin.dll:$dir/Valdrin.dll" LICENSE:LICENSE README.md:bindings/dotnet/README.md; do
  cmp "$pkg/${pair%%:*}" "${pair#*:}" || { echo "FAIL: the package's ${pair%%:*} is not ${pair#*:}" >&2; exit 1; }
done
grep -q '<member name="M:Valdrin.Codes.Decrypt(System.String)">' "$pkg/lib/netstandard2.0/Valdrin.xml" ||
  { echo "FAIL: the package's Valdrin.xml documents no Codes.Decrypt" >&2; exit 1; }

# The assembly as the package has it, with the package's Linux library.
cp "$dir/Valdrin.Probe.exe" "$pkg/lib/netstandard2.0/"
code=$(build/default/valdrin encrypt --at 2024-05-17T13:45:30.124Z -- 'PCI\VEN_8086&DEV_15B8')
(cd "$pkg/lib/netstandard2.0" && env -u MONO_PATH LD_LIBRARY_PATH="$pkg/runtimes/linux-x64/native" \
  mono Valdrin.Probe.exe "$code") >"$work/probe.txt"
cat "$work/probe.txt"
for line in "assembly $pkg/lib/netstandard2.0/Valdrin.dll" "library $version" 'text PCI\VEN_8086&DEV_15B8'; do
  grep -qxF "$line" "$work/probe.txt" || { echo "FAIL: the probe of the package printed no '$line'" >&2; exit 1; }
done
echo "the package's assembly loads from it and decodes with its libvaldrin.so"
