# SPDX-License-Identifier: MIT
"""The manylinux tag of a wheel's compiled files, which no tool at hand
gives: the highest GLIBC_ symbol version they need, as ``objdump -p`` lists
their version needs, and a refusal of a file that needs a library outside
glibc or a private glibc symbol, which no manylinux tag promises.

    python3 bindings/python/_backend/manylinux.py FILE...    # prints the tag
"""

import os
import re
import subprocess
import sys

# The libraries a manylinux wheel may need: those of the C library itself.
GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "librt.so.1", "libpthread.so.0", "libresolv.so.2",
                   "libutil.so.1", "ld-linux-x86-64.so.2"}
# The legacy names, by the glibc they promise.
LEGACY = {"manylinux1": (2, 5), "manylinux2010": (2, 12), "manylinux2014": (2, 17)}
# Version needs that are no symbol's but mark a glibc feature, by the glibc that has it.
MARKERS = {"GLIBC_ABI_DT_RELR": (2, 36)}
OLDEST = (2, 5)  # manylinux1's glibc, the oldest a tag names


def needs(path):
    """(NEEDED libraries, {version: [undefined symbols bound to it]}) of an
    ELF file, as objdump lists them."""
    def objdump(flag):
        return subprocess.run(["objdump", flag, path], capture_output=True, text=True, check=True).stdout

    private = objdump("-p")
    needed = re.findall(r"^\s+NEEDED\s+(\S+)$", private, re.M)
    references = private.partition("Version References:")[2].partition("\n\n")[0]
    versions = {m.group(1): [] for m in re.finditer(r"^\s+0x\w+ 0x\w+ \d+ (\S+)$", references, re.M)}
    for line in objdump("-T").splitlines():
        m = re.search(r"\*UND\*\s+\S+\s+\(([^)]+)\)\s+(\S+)$", line)
        if m and m.group(1) in versions:
            versions[m.group(1)].append(m.group(2))
    return needed, versions


def glibc_needed(name, needed, versions):
    """((major, minor) of the highest glibc a file needs, the symbols that
    need it); ValueError, naming the file, for one no manylinux tag allows."""
    foreign = [n for n in needed if n not in GLIBC_LIBRARIES]
    if foreign:
        raise ValueError("{} needs {}, which a manylinux wheel cannot count on".format(name, ", ".join(foreign)))
    best, symbols = OLDEST, []
    for version, bound in versions.items():
        m = re.fullmatch(r"GLIBC_(\d+)\.(\d+)(?:\.\d+)?", version)
        if m:
            found = (int(m.group(1)), int(m.group(2)))
        elif version in MARKERS:
            found = MARKERS[version]
        elif version.startswith("GLIBC_"):
            raise ValueError("{} needs {} ({}), which no manylinux tag promises".format(
                name, version, ", ".join(sorted(bound)) or "no symbol"))
        else:
            continue
        if found > best:
            best, symbols = found, []
        if found == best:
            symbols += ["{} of {}".format(s, name) for s in sorted(bound)] or ["{} of {}".format(version, name)]
    return best, symbols


def parse(asked):
    """(major, minor) of a tag asked for: manylinux_2_28, 2_28, 2.28 or a legacy name."""
    if asked in LEGACY:
        return LEGACY[asked]
    m = re.fullmatch(r"(?:manylinux_)?(\d+)[_.](\d+)(?:_x86_64)?", asked)
    if not m:
        raise ValueError("manylinux={!r}: give a tag such as manylinux_2_28".format(asked))
    return int(m.group(1)), int(m.group(2))


def tag(files, asked=None):
    """The platform tag of a wheel holding these files, each (name, needed,
    versions): manylinux_X_Y_x86_64 for the highest glibc any needs, or the
    tag asked for when they all meet it; ValueError for one they do not
    meet, naming the symbols that need the newer glibc."""
    best, symbols = OLDEST, []
    for name, needed, versions in files:
        found, bound = glibc_needed(name, needed, versions)
        if found > best:
            best, symbols = found, []
        if found == best:
            symbols += bound
    if asked:
        want = parse(asked)
        if want < best:
            raise ValueError("manylinux={}: {} needs GLIBC_{}.{}, so the wheel meets manylinux_{}_{} and later, "
                             "not manylinux_{}_{}".format(asked, ", ".join(symbols), best[0], best[1], best[0],
                                                          best[1], want[0], want[1]))
        best = want
    return "manylinux_{}_{}_x86_64".format(*best)


def tag_of_paths(paths, asked=None):
    """The tag of a wheel holding the ELF files at these paths."""
    return tag([(os.path.basename(p),) + needs(p) for p in paths], asked)


if __name__ == "__main__":
    try:
        print(tag_of_paths(sys.argv[1:]))
    except (ValueError, OSError, subprocess.CalledProcessError) as e:
        sys.exit("manylinux: {}".format(e))
