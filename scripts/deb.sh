#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/deb.sh [--no-page] [OUT]
# The Debian packages libvaldrin1, libvaldrin-dev and valdrin, with their
# -dbgsym packages, in OUT (default build/deb), built by dpkg-buildpackage -b
# from debian/ in a copy of this tree (a scratch folder in OUT, removed once
# the packages are made), so that the tree itself gets none of debhelper's
# files. The copy holds the files a commit would: the tracked ones and the
# new ones .gitignore does not name.
#
# The offline page goes in the valdrin package when its build dependencies
# (emscripten, nodejs, node-acorn) are installed; without them, or with
# --no-page, the packages are built with the pkg.valdrin.nopage profile,
# which leaves it out.
#
#   VALDRIN_DEB_MAINTAINER  their Maintainer, "Name <address>" (default:
#                           $DEBFULLNAME <$DEBEMAIL>, else debian/control's)
#   VALDRIN_DEB_RELEASE     the Debian revision (default 1)
#   VALDRIN_JOBS            build jobs (default: every core)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd -P)
page=1
if [ "${1:-}" = --no-page ]; then
  page=
  shift
fi
case ${1:-} in
-h | --help)
  sed -n '3,/^[^#]/s/^# \{0,1\}//p' "$0"
  exit 0
  ;;
-*)
  echo "deb.sh: unknown option '$1' (usage: scripts/deb.sh [--no-page] [OUT])" >&2
  exit 2
  ;;
esac
[ $# -le 1 ] || { echo "usage: scripts/deb.sh [--no-page] [OUT]" >&2; exit 2; }
out=${1:-$src/build/deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in dpkg-buildpackage dh; do
  command -v "$tool" >/dev/null ||
    { echo "deb.sh: no $tool: install debhelper and dpkg-dev (scripts/setup.sh package)" >&2; exit 1; }
done

version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' "$src/include/valdrin.h")
[ -n "$version" ] || { echo "deb.sh: no VALDRIN_VERSION_STRING in include/valdrin.h" >&2; exit 1; }
release=${VALDRIN_DEB_RELEASE:-1}
[[ $release =~ ^[0-9][0-9a-z.+~]*$ ]] || { echo "deb.sh: VALDRIN_DEB_RELEASE '$release' is no Debian revision" >&2; exit 1; }
maintainer=${VALDRIN_DEB_MAINTAINER:-}
if [ -z "$maintainer" ] && [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
fi
[ -n "$maintainer" ] || maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
[[ $maintainer =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
  { echo "deb.sh: the maintainer must read \"Name <address>\", not '$maintainer'" >&2; exit 1; }

# A fresh copy: what a build left there before is never packaged again.
# Only this script's own files are removed from OUT.
rm -f "$out"/{libvaldrin1,libvaldrin-dev,valdrin}{,-dbgsym}_*.deb "$out"/valdrin_*.{buildinfo,changes}
scratch=$(mktemp -d "$out/.deb-build.XXXXXX")
copy=$scratch/valdrin-$version
mkdir "$copy"
# (A tree exported below another checkout is not that checkout.)
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
  git -C "$src" ls-files -z --cached --others --exclude-standard
else
  "$src/scripts/ls-files.sh" -z
fi | (cd "$src" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
  tar -C "$src" --null -T - -cf - | tar -C "$copy" -xf -
sed -e "s/@VERSION@/$version/g; s/@RELEASE@/$release/g" -e "s|@MAINTAINER@|$maintainer|g" \
  "$copy/debian/changelog.in" >"$copy/debian/changelog"
sed -i "s|^Maintainer: .*|Maintainer: $maintainer|" "$copy/debian/control"

# The page needs emscripten, Node and acorn as Debian packages (debian/control):
# where they are missing, the packages are built without it, saying so; any
# other missing build dependency stops dpkg-buildpackage with its own word.
profiles=()
if [ -z "$page" ]; then
  profiles=(-Ppkg.valdrin.nopage)
elif ! missing=$(cd "$copy" && dpkg-checkbuilddeps 2>&1) &&
  (cd "$copy" && dpkg-checkbuilddeps -Ppkg.valdrin.nopage) >/dev/null 2>&1; then
  echo "deb.sh: ${missing#dpkg-checkbuilddeps: error: }: the packages are built without the offline page"
  profiles=(-Ppkg.valdrin.nopage)
fi

jobs=${VALDRIN_JOBS:-$(nproc)}
log=$out/build.log
echo "deb.sh: dpkg-buildpackage -b${profiles[*]:+ ${profiles[*]}} in $copy (log: $log)"
(cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -uc -us "${profiles[@]}") >"$log" 2>&1 ||
  { tail -n 40 "$log" >&2; echo "deb.sh: dpkg-buildpackage failed (the whole log: $log; the tree: $copy)" >&2; exit 1; }
# dpkg-buildpackage writes beside the folder it builds in.
mv "$scratch"/*.deb "$scratch"/*.buildinfo "$scratch"/*.changes "$out"/
rm -rf "$scratch"
ls "$out"/*.deb
