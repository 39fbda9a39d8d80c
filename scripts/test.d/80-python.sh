# SPDX-License-Identifier: MIT
# The Python binding, built and installed with pip without network access:
# - the binding's own test (label python): a fresh venv, its tests against
#   the built library and the shared vectors;
# - the wheels and the sdist, each built twice, byte for byte the same;
# - the Linux wheel, which carries libvaldrin.so.1, installed into a fresh
#   venv away from the checkout with no VALDRIN_LIBRARY, and the binding's
#   tests run there against the library inside the package;
# - the pure wheel in another venv, finding a library the system's loader
#   finds, and its tests against the built library;
# - an editable install, which runs the source tree with the build tree's library;
# - the win32 and win_amd64 wheels from the Windows builds of stage 40, each
#   holding its VALDRIN.dll (skipped when those builds are missing).
source "$(dirname "$0")/common.bash"
need_preset default
ctest --preset default -j "$jobs" -L python
src=$PWD
lib=$src/build/default
dist=$src/build/python-dist
pip_offline=(--no-index --no-cache-dir --disable-pip-version-check -q)
rm -rf "$dist" && mkdir -p "$dist/again"

# The libraries the wheels carry, without their debugging sections.
stripped=$dist/libraries
mkdir -p "$stripped/linux" "$stripped/win32" "$stripped/win64"
strip --strip-unneeded -o "$stripped/linux/libvaldrin.so.1" "$lib/libvaldrin.so.1"
[ ! -f build/win32/VALDRIN.dll ] || i686-w64-mingw32-strip -o "$stripped/win32/VALDRIN.dll" build/win32/VALDRIN.dll
[ ! -f build/win64/VALDRIN.dll ] || x86_64-w64-mingw32-strip -o "$stripped/win64/VALDRIN.dll" build/win64/VALDRIN.dll

wheels() { # OUT_DIR: every wheel and the sdist, through pip and the backend
  python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$1" ./bindings/python
  python3 -m pip wheel "${pip_offline[@]}" --no-deps -w "$1" -C library="$stripped/linux/libvaldrin.so.1" \
    ./bindings/python
  for arch in win32 win64; do
    if [ -f "$stripped/$arch/VALDRIN.dll" ]; then
      python3 bindings/python/_backend/valdrin_backend.py wheel "$1" --library "$stripped/$arch/VALDRIN.dll" >/dev/null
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
linux_wheel=$dist/valdrin-1.0.1.2-py3-none-linux_x86_64.whl
pure_wheel=$dist/valdrin-1.0.1.2-py3-none-any.whl

# The Linux wheel, in a venv away from the checkout, with nothing set.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
  VALDRIN_VECTORS="$src/tests/vectors.txt" VALDRIN_CLI="$lib/valdrin" "$py" -m unittest discover -s tests)
"$py" -m pip show valdrin | grep -E '^(Name|Version|Summary|Home-page|Author-email|License|Location):'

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
VALDRIN_LIBRARY=$lib/libvaldrin.so.1 VALDRIN_CLI=$lib/valdrin "$py" -m unittest discover -s bindings/python/tests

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

# The Windows wheels hold the DLL of their architecture.
for pair in win32:pei-i386:i686 win_amd64:pei-x86-64:x86_64; do
  IFS=: read -r tag format triple <<<"$pair"
  wheel=$dist/valdrin-1.0.1.2-py3-none-$tag.whl
  if [ ! -f "$wheel" ]; then
    echo "no $tag wheel: the Windows builds of stage 40 are missing"
    continue
  fi
  mkdir -p "$work/$tag" && (cd "$work/$tag" && python3 -m zipfile -e "$wheel" .)
  "$triple"-w64-mingw32-objdump -f "$work/$tag/valdrin/VALDRIN.dll" | grep -q "file format $format" ||
    { echo "FAIL: the $tag wheel's VALDRIN.dll is not $format" >&2; exit 1; }
  grep -qx "Tag: py3-none-$tag" "$work/$tag/valdrin-1.0.1.2.dist-info/WHEEL" ||
    { echo "FAIL: the $tag wheel's WHEEL file" >&2; exit 1; }
  echo "$(basename "$wheel"):"
  python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print("  %9d  %s  %s" % (i.file_size, "%04d-%02d-%02d %02d:%02d" % i.date_time[:5], i.filename))' "$wheel"
done
