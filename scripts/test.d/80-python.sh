# SPDX-License-Identifier: MIT
# The Python binding, built with setuptools and installed with pip without
# network access:
# - the binding's own tests (label python): every test file of
#   bindings/python/tests against the built library and compiled module and
#   the shared vectors, and again in each venv below (the writer's clock
#   tests with the build's test clock, when it made one);
# - the wheels (cp38-abi3: the compiled module on the stable ABI) and the
#   sdist, each built twice, byte for byte the same; the wheel that carries
#   the library made with the README's command, from the top of the tree with
#   a relative library path; a wheel from the unpacked sdist;
# - that wheel's manylinux tag, the one the highest GLIBC_ symbol version of
#   its library and module gives (as objdump -T lists them), and a lower tag
#   refused; its library stripped, the debug information beside it;
# - that wheel installed into a fresh venv away from the checkout with no
#   VALDRIN_LIBRARY, and the binding's tests run there against the library
#   inside the package; its metadata without made-up addresses;
# - the wheel without the library in another venv, finding a library the
#   system's loader finds, and its tests against the built library;
# - pip install of the source folder, and an editable install, which runs
#   the source tree's package with the build tree's library;
# - the benchmark, once over a few IDs (its figures are not checked).
source "$(dirname "$0")/common.bash"
need_preset default
ctest --preset default -j "$jobs" -L python
src=$PWD
lib=$src/build/default
module=$lib/bindings/python/_native.abi3.so
dist=$src/build/python-dist
pip_offline=(--no-index --no-cache-dir --disable-pip-version-check -q)
rm -rf "$dist" && mkdir -p "$dist/again"
version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' include/valdrin.h)
[ -n "$version" ] || { echo "FAIL: no VALDRIN_VERSION_STRING in include/valdrin.h" >&2; exit 1; }

# The Python that builds: the first with setuptools, wheel and its headers
# (Debian's python3 with python3-setuptools, python3-wheel, python3-dev).
python=
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import setuptools, sysconfig, os, wheel
assert os.path.isfile(os.path.join(sysconfig.get_paths()["include"], "Python.h"))' 2>/dev/null; then
    python=$p
    break
  fi
done
[ -n "$python" ] || {
  echo "FAIL: no python3 with setuptools, wheel and Python.h (Debian: python3-setuptools python3-wheel python3-dev)" >&2
  exit 1
}
echo "building with $python ($("$python" -c 'import sys; print(sys.version.split()[0])'))"
build_env=(env -u VALDRIN_WHEEL_LIBRARY -u VALDRIN_WHEEL_MANYLINUX -u VALDRIN_WHEEL_DEBUG_FILE -u VALDRIN_WHEEL_PROJECT_URLS)
pip_wheel() { # [NAME=VALUE...] PIP_ARGUMENT...: pip wheel with those settings alone
  local settings=()
  while [[ $1 =~ ^[A-Z_]+= ]]; do
    settings+=("$1")
    shift
  done
  "${build_env[@]}" "${settings[@]}" "$python" -m pip wheel "${pip_offline[@]}" --no-build-isolation --no-deps "$@"
}

wheels() { # OUT_DIR: the wheel without the library, the wheel with it, the sdist
  pip_wheel -w "$1" ./bindings/python
  # The README's command, from the top of the tree: pip runs setup.py in
  # bindings/python, and the relative path is still the caller's.
  pip_wheel VALDRIN_WHEEL_LIBRARY=build/default/libvaldrin.so.1 VALDRIN_WHEEL_DEBUG_FILE="$1/libvaldrin.so.1.debug" \
    -w "$1" ./bindings/python
  (cd bindings/python && "${build_env[@]}" "$python" -c 'import sys
from setuptools import build_meta
build_meta.build_sdist(sys.argv[1])' "$1" >/dev/null)
}
wheels "$dist"
sleep 1 # a clock that moved on would show in the second build
wheels "$dist/again"
(cd "$dist" && for f in *.whl *.tar.gz; do
  cmp "$f" "again/$f" || { echo "FAIL: $f differs between two builds" >&2; exit 1; }
  sha256sum "$f"
done)
plain_wheel=$dist/valdrin-$version-cp38-abi3-linux_x86_64.whl
[ -f "$plain_wheel" ] || { echo "FAIL: no $(basename "$plain_wheel"); there are: $(ls "$dist")" >&2; exit 1; }

# The tag the symbol versions of the library and the module give, read here with objdump.
glibc=$(for f in "$lib/libvaldrin.so.1" "$module"; do objdump -T "$f"; done | grep -o '(GLIBC_[0-9.]*)' |
  tr -d '()' | sed 's/^GLIBC_//' | sort -V | tail -n 1)
IFS=. read -r glibc_major glibc_minor _ <<<"$glibc"
linux_tag=manylinux_${glibc_major}_${glibc_minor}_x86_64
linux_wheel=$dist/valdrin-$version-cp38-abi3-$linux_tag.whl
[ -f "$linux_wheel" ] ||
  { echo "FAIL: no $(basename "$linux_wheel") (the files need GLIBC_$glibc); there are: $(ls "$dist")" >&2; exit 1; }
echo "the library and the module need GLIBC_$glibc at most: $linux_tag"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The test clock the writer's clock tests interpose, when the build made it:
# the installed packages run those tests too.
interpose=$lib/tests/hardening/libvaldrin_clock_interpose.so
[ -f "$interpose" ] || interpose=

# A tag the files do not meet is refused, naming the symbols at fault.
if pip_wheel VALDRIN_WHEEL_LIBRARY="$lib/libvaldrin.so.1" VALDRIN_WHEEL_DEBUG_FILE="$work/x.debug" \
  VALDRIN_WHEEL_MANYLINUX=manylinux1 -w "$work" ./bindings/python >"$work/refused.log" 2>&1; then
  echo "FAIL: a manylinux1 wheel of files that need GLIBC_$glibc was made" >&2
  exit 1
fi
grep -q "needs GLIBC_$glibc" "$work/refused.log" ||
  { echo "FAIL: the refusal of manylinux1 does not name GLIBC_$glibc:" >&2; cat "$work/refused.log" >&2; exit 1; }
# A path that names nothing is an error that says where it was looked for.
if pip_wheel VALDRIN_WHEEL_LIBRARY=build/nowhere/libvaldrin.so.1 -w "$work" ./bindings/python \
  >"$work/missing.log" 2>&1; then
  echo "FAIL: a wheel was made of a library that is not there" >&2
  exit 1
fi
grep -q "VALDRIN_WHEEL_LIBRARY=build/nowhere/libvaldrin.so.1: no such file, relative to the directory pip was started from" \
  "$work/missing.log" || { echo "FAIL: the error for a missing library:" >&2; cat "$work/missing.log" >&2; exit 1; }
# Project URLs only when the builder names them.
pip_wheel VALDRIN_WHEEL_PROJECT_URLS="Source, https://git.invalid/valdrin" -w "$work/urls" ./bindings/python
"$python" -m zipfile -e "$work/urls/$(basename "$plain_wheel")" "$work/urls/x"
grep -qx "Project-URL: Source, https://git.invalid/valdrin" "$work/urls/x/valdrin-$version.dist-info/METADATA" ||
  { echo "FAIL: the project URL setting is not in the metadata" >&2; exit 1; }

# A wheel built from the sdist, which carries the header.
mkdir "$work/sdist" && tar -xzf "$dist/valdrin-$version.tar.gz" -C "$work/sdist"
[ -f "$work/sdist/valdrin-$version/include/valdrin.h" ] || { echo "FAIL: the sdist has no include/valdrin.h" >&2; exit 1; }
pip_wheel -w "$work/sdist" "$work/sdist/valdrin-$version"
[ -f "$work/sdist/$(basename "$plain_wheel")" ] ||
  { echo "FAIL: the sdist gives no $(basename "$plain_wheel"): $(ls "$work/sdist")" >&2; exit 1; }

# The Linux wheel's library: stripped, its debug information beside it.
mkdir "$work/linux" && (cd "$work/linux" && "$python" -m zipfile -e "$linux_wheel" .)
carried=$work/linux/valdrin/libvaldrin.so.1
grep -qx "Tag: cp38-abi3-$linux_tag" "$work/linux/valdrin-$version.dist-info/WHEEL" ||
  { echo "FAIL: the Linux wheel's WHEEL file" >&2; exit 1; }
grep -qx "VERSION = '$version'" "$work/linux/valdrin/_version.py" ||
  { echo "FAIL: the Linux wheel's valdrin/_version.py" >&2; exit 1; }
for f in "$carried" "$work/linux/valdrin/_native.abi3.so"; do
  if readelf -S "$f" | grep -qE '\.debug_|\.symtab'; then
    echo "FAIL: the Linux wheel's $(basename "$f") is not stripped" >&2
    exit 1
  fi
done
readelf --string-dump=.gnu_debuglink "$carried" | grep -q libvaldrin.so.1.debug ||
  { echo "FAIL: the Linux wheel's library names no debug file" >&2; exit 1; }
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
if [ "$(build_id "$carried")" != "$(build_id "$dist/libvaldrin.so.1.debug")" ] ||
  ! readelf -S "$dist/libvaldrin.so.1.debug" | grep -q '\.debug_info'; then
  echo "FAIL: the debug file beside the build is not the carried library's" >&2
  exit 1
fi
echo "the Linux wheel carries $(stat -c %s "$carried") bytes of library ($(stat -c %s "$(readlink -f "$lib/libvaldrin.so.1")") built)"

tests_env=(env -u VALDRIN_LIBRARY -u VALDRIN_EXTENSION -u LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1
  VALDRIN_VECTORS="$src/tests/vectors.txt" VALDRIN_WORDING="$src/tests/wording.txt" VALDRIN_CLI="$lib/valdrin"
  VALDRIN_CLOCK_INTERPOSE="$interpose")

# The Linux wheel, in a fresh venv away from the checkout, with nothing set.
"$python" -m venv "$work/venv"
py=$work/venv/bin/python
cp "$linux_wheel" "$work/"
cp -r bindings/python/tests "$work/tests"
(cd "$work" && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH "$py" -m pip install "${pip_offline[@]}" ./"$(basename "$linux_wheel")")
where=$(cd "$work" && "${tests_env[@]}" "$py" -c 'import valdrin; print(valdrin.library_path(), valdrin._native.__file__)')
case $where in
  "$work/venv/"*/valdrin/libvaldrin.so.1" $work/venv/"*/valdrin/_native.abi3.so) echo "the Linux wheel loads $where" ;;
  *) echo "FAIL: the Linux wheel's package loaded '$where'" >&2; exit 1 ;;
esac
(cd "$work" && "${tests_env[@]}" "$py" -m unittest discover -s tests)
"$py" -m pip show valdrin | tee "$work/show.txt" | grep -E '^(Name|Version|Summary|Home-page|Author|License|Location):'
grep -qx "Version: $version" "$work/show.txt" || { echo "FAIL: pip show gives another version" >&2; exit 1; }
if grep -qiE 'example\.(org|com)|Home-page: .' "$work/show.txt"; then
  echo "FAIL: the metadata names a made-up address" >&2
  exit 1
fi

# The wheel without the library: a library the system's loader finds, then
# the tests against the built library.
venv=$src/build/python-venv
py=$venv/bin/python
rm -rf "$venv"
# The system's packages too: setuptools and wheel, for the source installs below.
"$python" -m venv --system-site-packages "$venv"
"$py" -m pip install "${pip_offline[@]}" "$plain_wheel"
where=$(cd / && "$py" -c 'import valdrin; print(valdrin.__file__)')
case $where in
  "$venv"/*) echo "installed: $where" ;;
  *) echo "FAIL: valdrin imports from $where, not from the venv" >&2; exit 1 ;;
esac
"$py" -c 'import os, valdrin; assert os.path.isfile(os.path.join(os.path.dirname(valdrin.__file__), "py.typed"))'
found=$(cd / && env -u VALDRIN_LIBRARY -u VALDRIN_EXTENSION LD_LIBRARY_PATH="$lib" "$py" -c 'import valdrin; print(valdrin.library_path())')
[ "$found" = libvaldrin.so.1 ] || { echo "FAIL: the installed package loaded '$found'" >&2; exit 1; }
(cd "$work" && "${tests_env[@]}" VALDRIN_LIBRARY="$lib/libvaldrin.so.1" "$py" -m unittest discover -s tests)

# pip install of the source folder gives the wheel without the library.
"${build_env[@]}" "$py" -m pip install "${pip_offline[@]}" --no-build-isolation --force-reinstall ./bindings/python
[ ! -e "$(dirname "$(cd / && "$py" -c 'import valdrin; print(valdrin.__file__)')")/libvaldrin.so.1" ] ||
  { echo "FAIL: pip install ./bindings/python carries a library" >&2; exit 1; }

# An editable install runs the source tree's package, with the build tree's library.
"${build_env[@]}" "$py" -m pip install "${pip_offline[@]}" --no-build-isolation -e ./bindings/python
where=$(cd / && env -u VALDRIN_LIBRARY -u VALDRIN_EXTENSION -u LD_LIBRARY_PATH "$py" -c 'import valdrin; print(valdrin.__file__, valdrin.library_path())')
case $where in
  "$src/bindings/python/valdrin/__init__.py $src/build/"*) echo "editable: $where" ;;
  *) echo "FAIL: the editable install gives '$where'" >&2; exit 1 ;;
esac
# It built the module into the source tree's package: out again, so that the
# source tree takes the module of its build, not a copy that ages.
rm -f bindings/python/valdrin/_native*.so

# The benchmark runs (a smoke test: few IDs, figures unchecked).
env -u VALDRIN_LIBRARY -u VALDRIN_EXTENSION "$py" bindings/python/bench.py --quick
