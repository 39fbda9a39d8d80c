# SPDX-License-Identifier: MIT
# The Python binding, built and installed with pip without network access:
# - the binding's own tests (label python): every test file of
#   bindings/python/tests against the built library and the shared vectors,
#   and again in each venv below (the writer's clock tests with the build's
#   test clock, when it made one);
# - the wheels and the sdist, each built twice, byte for byte the same; the
#   Linux wheel made with the README's command, from the top of the tree
#   with a relative library path; a wheel from the unpacked sdist;
# - the Linux wheel's manylinux tag, the one the library's highest GLIBC_
#   symbol version gives (as objdump -T lists them), and a lower tag refused;
#   its library stripped, the debug information beside it in the build;
# - the Linux wheel installed into a fresh venv away from the checkout with
#   no VALDRIN_LIBRARY, and the binding's tests run there against the
#   library inside the package; its metadata without made-up addresses;
# - the pure wheel in another venv, finding a library the system's loader
#   finds, and its tests against the built library;
# - an editable install, which runs the source tree with the build tree's library;
# - the win32 and win_amd64 wheels from the Windows builds of stage 40, each
#   holding its VALDRIN.dll, stripped (skipped when those builds are missing).
source "$(dirname "$0")/common.bash"
need_preset default
ctest --preset default -j "$jobs" -L python
src=$PWD
lib=$src/build/default
dist=$src/build/python-dist
pip_offline=(--no-index --no-cache-dir --disable-pip-version-check -q)
rm -rf "$dist" && mkdir -p "$dist/again"
version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' include/valdrin.h)
[ -n "$version" ] || { echo "FAIL: no VALDRIN_VERSION_STRING in include/valdrin.h" >&2; exit 1; }

# The tag the library's symbol versions give, read here with objdump.
glibc=$(objdump -T "$lib/libvaldrin.so.1" | grep -o '(GLIBC_[0-9.]*)' | tr -d '()' | sed 's/^GLIBC_//' |
  sort -V | tail -n 1)
IFS=. read -r glibc_major glibc_minor _ <<<"$glibc"
linux_tag=manylinux_${glibc_major}_${glibc_minor}_x86_64
backend_tag=$(python3 bindings/python/_backend/valdrin_backend.py tag --library build/default/libvaldrin.so.1)
[ "$backend_tag" = "py3-none-$linux_tag" ] ||
  { echo "FAIL: the backend tags the library '$backend_tag', its symbols say $linux_tag" >&2; exit 1; }
echo "the library needs GLIBC_$glibc at most: $linux_tag"

wheels() { # OUT_DIR: every wheel and the sdist, through pip and the backend
  python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$1" ./bindings/python
  # The README's command, from the top of the tree: pip runs the backend in
  # bindings/python, and the relative path is still the caller's.
  python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$1" -C library=build/default/libvaldrin.so.1 \
    -C debug-file="$1/libvaldrin.so.1.debug" ./bindings/python
  for arch in win32 win64; do
    if [ -f "build/$arch/VALDRIN.dll" ]; then
      python3 bindings/python/_backend/valdrin_backend.py wheel "$1" --library "build/$arch/VALDRIN.dll" \
        --debug-file "$1/VALDRIN-$arch.dll.debug" >/dev/null
    fi
  done
  python3 bindings/python/_backend/valdrin_backend.py sdist "$1" >/dev/null
}
wheels "$dist"
sleep 1 # a clock that moved on would show in the second build
wheels "$dist/again"
(cd "$dist" && for f in *.whl *.tar.gz; do
  cmp "$f" "again/$f" || { echo "FAIL: $f differs between two builds" >&2; exit 1; }
  sha256sum "$f"
done)
linux_wheel=$dist/valdrin-$version-py3-none-$linux_tag.whl
pure_wheel=$dist/valdrin-$version-py3-none-any.whl
[ -f "$linux_wheel" ] || { echo "FAIL: no $(basename "$linux_wheel"); there are: $(ls "$dist")" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The test clock the writer's clock tests interpose, when the build made it:
# the installed packages run those tests too.
interpose=$lib/tests/hardening/libvaldrin_clock_interpose.so
[ -f "$interpose" ] || interpose=

# A tag the library does not meet is refused, naming the symbol at fault.
if python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$work" -C library=build/default/libvaldrin.so.1 \
  -C manylinux=manylinux1 ./bindings/python >"$work/refused.log" 2>&1; then
  echo "FAIL: a manylinux1 wheel of a library that needs GLIBC_$glibc was made" >&2
  exit 1
fi
grep -q "needs GLIBC_$glibc" "$work/refused.log" ||
  { echo "FAIL: the refusal of manylinux1 does not name GLIBC_$glibc:" >&2; cat "$work/refused.log" >&2; exit 1; }
# A path that names nothing is an error that says where it was looked for.
if python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$work" -C library=build/nowhere/libvaldrin.so.1 \
  ./bindings/python >"$work/missing.log" 2>&1; then
  echo "FAIL: a wheel was made of a library that is not there" >&2
  exit 1
fi
grep -q "library=build/nowhere/libvaldrin.so.1: no such file, relative to the directory pip was started from" \
  "$work/missing.log" || { echo "FAIL: the error for a missing library:" >&2; cat "$work/missing.log" >&2; exit 1; }
# Project URLs only when the builder names them.
python3 bindings/python/_backend/valdrin_backend.py wheel "$work/urls" \
  --project-url "Source, https://git.invalid/valdrin" >/dev/null
python3 -m zipfile -e "$work/urls/valdrin-$version-py3-none-any.whl" "$work/urls/x"
grep -qx "Project-URL: Source, https://git.invalid/valdrin" "$work/urls/x/valdrin-$version.dist-info/METADATA" ||
  { echo "FAIL: the project-url setting is not in the metadata" >&2; exit 1; }

# A wheel built from the sdist, which has no header: the version from its PKG-INFO.
mkdir "$work/sdist" && tar -xzf "$dist/valdrin-$version.tar.gz" -C "$work/sdist"
python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$work/sdist" "$work/sdist/valdrin-$version"
[ -f "$work/sdist/valdrin-$version-py3-none-any.whl" ] ||
  { echo "FAIL: the sdist gives no valdrin-$version wheel: $(ls "$work/sdist")" >&2; exit 1; }

# The Linux wheel's library: stripped, its debug information beside it.
mkdir "$work/linux" && (cd "$work/linux" && python3 -m zipfile -e "$linux_wheel" .)
carried=$work/linux/valdrin/libvaldrin.so.1
grep -qx "Tag: py3-none-$linux_tag" "$work/linux/valdrin-$version.dist-info/WHEEL" ||
  { echo "FAIL: the Linux wheel's WHEEL file" >&2; exit 1; }
grep -qx "VERSION = '$version'" "$work/linux/valdrin/_version.py" ||
  { echo "FAIL: the Linux wheel's valdrin/_version.py" >&2; exit 1; }
if readelf -S "$carried" | grep -qE '\.debug_|\.symtab'; then
  echo "FAIL: the Linux wheel's library is not stripped" >&2
  exit 1
fi
readelf --string-dump=.gnu_debuglink "$carried" | grep -q libvaldrin.so.1.debug ||
  { echo "FAIL: the Linux wheel's library names no debug file" >&2; exit 1; }
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
if [ "$(build_id "$carried")" != "$(build_id "$dist/libvaldrin.so.1.debug")" ] ||
  ! readelf -S "$dist/libvaldrin.so.1.debug" | grep -q '\.debug_info'; then
  echo "FAIL: the debug file beside the build is not the carried library's" >&2
  exit 1
fi
echo "the Linux wheel carries $(stat -c %s "$carried") bytes of library ($(stat -c %s "$(readlink -f "$lib/libvaldrin.so.1")") built)"

# The Linux wheel, in a fresh venv away from the checkout, with nothing set.
python3 -m venv "$work/venv"
py=$work/venv/bin/python
cp "$linux_wheel" "$work/"
cp -r bindings/python/tests "$work/tests"
(cd "$work" && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH "$py" -m pip install "${pip_offline[@]}" ./"$(basename "$linux_wheel")")
where=$(cd "$work" && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH "$py" -c 'import valdrin; print(valdrin.library_path())')
case $where in
  "$work/venv/"*/valdrin/libvaldrin.so.1) echo "the Linux wheel loads $where" ;;
  *) echo "FAIL: the Linux wheel's package loaded '$where'" >&2; exit 1 ;;
esac
(cd "$work" && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1 \
  VALDRIN_VECTORS="$src/tests/vectors.txt" VALDRIN_WORDING="$src/tests/wording.txt" VALDRIN_CLI="$lib/valdrin" \
  VALDRIN_CLOCK_INTERPOSE="$interpose" "$py" -m unittest discover -s tests)
"$py" -m pip show valdrin | tee "$work/show.txt" | grep -E '^(Name|Version|Summary|Home-page|Author|License|Location):'
grep -qx "Version: $version" "$work/show.txt" || { echo "FAIL: pip show gives another version" >&2; exit 1; }
if grep -qiE 'example\.(org|com)|Home-page: .' "$work/show.txt"; then
  echo "FAIL: the metadata names a made-up address" >&2
  exit 1
fi

# The pure wheel: a library the system's loader finds, then the tests
# against the built library.
venv=$src/build/python-venv
py=$venv/bin/python
rm -rf "$venv"
python3 -m venv "$venv"
"$py" -m pip install "${pip_offline[@]}" "$pure_wheel"
where=$(cd / && "$py" -c 'import valdrin; print(valdrin.__file__)')
case $where in
  "$venv"/*) echo "installed: $where" ;;
  *) echo "FAIL: valdrin imports from $where, not from the venv" >&2; exit 1 ;;
esac
"$py" -c 'import os, valdrin; assert os.path.isfile(os.path.join(os.path.dirname(valdrin.__file__), "py.typed"))'
found=$(cd / && env -u VALDRIN_LIBRARY LD_LIBRARY_PATH="$lib" "$py" -c 'import valdrin; print(valdrin.library_path())')
[ "$found" = libvaldrin.so.1 ] || { echo "FAIL: the installed package loaded '$found'" >&2; exit 1; }
VALDRIN_LIBRARY=$lib/libvaldrin.so.1 VALDRIN_CLI=$lib/valdrin VALDRIN_CLOCK_INTERPOSE="$interpose" \
  "$py" -m unittest discover -s bindings/python/tests

# pip install of the source folder gives the pure wheel too.
"$py" -m pip install "${pip_offline[@]}" --force-reinstall ./bindings/python
[ ! -e "$(dirname "$("$py" -c 'import valdrin; print(valdrin.__file__)')")/libvaldrin.so.1" ] ||
  { echo "FAIL: pip install ./bindings/python carries a library" >&2; exit 1; }

# An editable install runs the source tree's package, with the build tree's library.
"$py" -m pip install "${pip_offline[@]}" -e ./bindings/python
where=$(cd / && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH "$py" -c 'import valdrin; print(valdrin.__file__, valdrin.library_path())')
case $where in
  "$src/bindings/python/valdrin/__init__.py $src/build/"*) echo "editable: $where" ;;
  *) echo "FAIL: the editable install gives '$where'" >&2; exit 1 ;;
esac

# The Windows wheels hold the DLL of their architecture, without its debug information.
for pair in win32:pei-i386:i686 win_amd64:pei-x86-64:x86_64; do
  IFS=: read -r tag format triple <<<"$pair"
  wheel=$dist/valdrin-$version-py3-none-$tag.whl
  if [ ! -f "$wheel" ]; then
    echo "no $tag wheel: the Windows builds of stage 40 are missing"
    continue
  fi
  mkdir -p "$work/$tag" && (cd "$work/$tag" && python3 -m zipfile -e "$wheel" .)
  "$triple"-w64-mingw32-objdump -f "$work/$tag/valdrin/VALDRIN.dll" | grep -q "file format $format" ||
    { echo "FAIL: the $tag wheel's VALDRIN.dll is not $format" >&2; exit 1; }
  if "$triple"-w64-mingw32-objdump -h "$work/$tag/valdrin/VALDRIN.dll" | grep -q '\.debug_'; then
    echo "FAIL: the $tag wheel's VALDRIN.dll carries debug information" >&2
    exit 1
  fi
  grep -qx "Tag: py3-none-$tag" "$work/$tag/valdrin-$version.dist-info/WHEEL" ||
    { echo "FAIL: the $tag wheel's WHEEL file" >&2; exit 1; }
  echo "$(basename "$wheel"):"
  python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print("  %9d  %s  %s" % (i.file_size, "%04d-%02d-%02d %02d:%02d" % i.date_time[:5], i.filename))' "$wheel"
done
