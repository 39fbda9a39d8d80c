# The Python binding: installed with pip into a fresh venv without network
# access, then its tests against the built library and the shared vectors.
source "$(dirname "$0")/common.bash"
need_preset default
ctest --preset default -j "$jobs" -L python
src=$PWD
lib=$src/build/default
venv=$src/build/python-venv
py=$venv/bin/python
rm -rf "$venv"
python3 -m venv "$venv"
"$py" -m pip install --no-index --no-cache-dir --disable-pip-version-check -q ./bindings/python
where=$(cd / && "$py" -c 'import valdrin; print(valdrin.__file__)')
case $where in
  "$venv"/*) echo "installed: $where" ;;
  *) echo "FAIL: valdrin imports from $where, not from the venv" >&2; exit 1 ;;
esac
"$py" -c 'import os, valdrin; assert os.path.isfile(os.path.join(os.path.dirname(valdrin.__file__), "py.typed"))'

# The installed package finds a library the system's loader finds.
found=$(cd / && env -u VALDRIN_LIBRARY LD_LIBRARY_PATH="$lib" "$py" -c 'import valdrin; print(valdrin.library_path())')
[ "$found" = libvaldrin.so.1 ] || { echo "FAIL: the installed package loaded '$found'" >&2; exit 1; }

VALDRIN_LIBRARY=$lib/libvaldrin.so.1 VALDRIN_CLI=$lib/valdrin "$py" -m unittest discover -s bindings/python/tests

# An editable install runs the source tree's package, with the build tree's library.
"$py" -m pip install --no-index --no-cache-dir --disable-pip-version-check -q -e ./bindings/python
where=$(cd / && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH "$py" -c 'import valdrin; print(valdrin.__file__, valdrin.library_path())')
case $where in
  "$src/bindings/python/valdrin/__init__.py $src/build/"*) echo "editable: $where" ;;
  *) echo "FAIL: the editable install gives '$where'" >&2; exit 1 ;;
esac
