# SPDX-License-Identifier: MIT
"""Builds the valdrin package with setuptools: the package and its compiled
module valdrin._native on CPython's stable ABI, one cp38-abi3 wheel for
Python 3.8 and later. pyproject.toml holds the metadata; this file adds what
it cannot say. Offline, with Debian's python3-setuptools, python3-wheel and
python3-dev:

    pip wheel --no-build-isolation --no-index -w dist ./bindings/python
    VALDRIN_WHEEL_LIBRARY=build/default/libvaldrin.so.1 \\
        pip wheel --no-build-isolation --no-index -w dist ./bindings/python

Settings, from the environment:

    VALDRIN_WHEEL_LIBRARY=PATH     a built libvaldrin.so.1 the wheel carries
                                   inside the package, stripped; the wheel's
                                   tag is then the manylinux one its files
                                   meet. A relative path is taken from the
                                   directory pip was started from.
    VALDRIN_WHEEL_MANYLINUX=TAG    another manylinux tag (a later one is
                                   given, one the files do not meet refused).
    VALDRIN_WHEEL_DEBUG_FILE=PATH  where the carried library's debug
                                   information goes (LIBRARY.debug beside it).
    VALDRIN_WHEEL_PROJECT_URLS     "LABEL, URL" lines for Project-URL fields.

The version is VALDRIN_VERSION_STRING of include/valdrin.h (an sdist carries
the header); the package gets it as valdrin/_version.py. Wheels and the
sdist are reproducible: SOURCE_DATE_EPOCH, else 2020-01-01, stamps them.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist
from wheel.bdist_wheel import bdist_wheel

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "_backend"))
import manylinux  # noqa: E402

os.environ.setdefault("SOURCE_DATE_EPOCH", "1577836800")  # 2020-01-01T00:00:00Z


def header_dir():
    """include/ of the sdist, else of the source tree."""
    for d in (os.path.join(HERE, "include"), os.path.join(HERE, os.pardir, os.pardir, "include")):
        if os.path.isfile(os.path.join(d, "valdrin.h")):
            return os.path.normpath(d)
    sys.exit("setup.py: no include/valdrin.h, here or in the source tree")


def version():
    with open(os.path.join(header_dir(), "valdrin.h"), encoding="utf-8") as f:
        m = re.search(r'^#define VALDRIN_VERSION_STRING "([^"]+)"$', f.read(), re.M)
    if not m:
        sys.exit("setup.py: no VALDRIN_VERSION_STRING in include/valdrin.h")
    return m.group(1)


def carried_library():
    """The library the wheel carries (an existing path), or None."""
    value = os.environ.get("VALDRIN_WHEEL_LIBRARY")
    if not value:
        return None
    bases = [""] if os.path.isabs(value) else [os.environ.get("PWD", ""), os.getcwd()]
    tried = [os.path.join(b, value) for b in bases]
    for path in tried:
        if os.path.isfile(path):
            return os.path.abspath(path)
    raise SystemExit("setup.py: VALDRIN_WHEEL_LIBRARY={}: no such file, relative to the directory pip was started "
                     "from (tried {}); give an absolute path".format(value, ", ".join(tried)))


def strip_into(library, target):
    """The library as the wheel carries it, without its debug information,
    which goes to VALDRIN_WHEEL_DEBUG_FILE (LIBRARY.debug beside it), named
    in the copy's .gnu_debuglink."""
    debug_file = os.environ.get("VALDRIN_WHEEL_DEBUG_FILE") or os.path.realpath(library) + ".debug"
    sections = subprocess.run(["objdump", "-h", library], capture_output=True, text=True, check=True).stdout
    if ".debug_" not in sections:
        shutil.copyfile(library, target)
        return
    with tempfile.TemporaryDirectory() as work:
        # The debug link records the file's name, so it is made under that name.
        debug = os.path.join(work, os.path.basename(debug_file))
        subprocess.run(["objcopy", "--only-keep-debug", library, debug], check=True)
        subprocess.run(["objcopy", "--strip-debug", "--strip-unneeded", "--add-gnu-debuglink=" + debug, library,
                        target], check=True)
        shutil.copyfile(debug, debug_file)


class BuildPy(build_py):
    """The package, with its version and, when asked, the library."""

    def run(self):
        super().run()
        package = os.path.join(self.build_lib, "valdrin")
        with open(os.path.join(package, "_version.py"), "w", encoding="utf-8") as f:
            f.write("# SPDX-License-Identifier: MIT\n# Written by setup.py from include/valdrin.h.\n"
                    "VERSION = {!r}\n".format(version()))
        library = carried_library()
        if library:
            strip_into(library, os.path.join(package, "libvaldrin.so.1"))


class BdistWheel(bdist_wheel):
    """cp38-abi3, for the platform; manylinux when the wheel carries the library."""

    def finalize_options(self):
        self.py_limited_api = "cp38"
        super().finalize_options()

    def get_tag(self):
        python, abi, platform = super().get_tag()
        if carried_library():
            build = self.get_finalized_command("build_py").build_lib
            files = [os.path.join(build, "valdrin", "libvaldrin.so.1")]
            files += self.get_finalized_command("build_ext").get_outputs()
            try:
                platform = manylinux.tag_of_paths(files, os.environ.get("VALDRIN_WHEEL_MANYLINUX"))
            except ValueError as e:
                raise SystemExit("setup.py: {}".format(e)) from None
        return python, abi, platform


class Sdist(sdist):
    """With the public header, and reproducible: entries sorted, owned by
    root, stamped SOURCE_DATE_EPOCH."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        os.makedirs(os.path.join(base_dir, "include"), exist_ok=True)
        shutil.copyfile(os.path.join(header_dir(), "valdrin.h"), os.path.join(base_dir, "include", "valdrin.h"))

    def make_archive(self, base_name, format, root_dir=None, base_dir=None, owner=None, group=None):
        epoch = int(os.environ["SOURCE_DATE_EPOCH"])
        name = base_name + ".tar.gz"

        def normal(info):
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.mtime = epoch
            info.mode = 0o755 if info.isdir() or info.mode & 0o100 else 0o644
            return info

        with open(name, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb", mtime=epoch, filename="") as gz, \
                tarfile.open(fileobj=gz, mode="w", format=tarfile.PAX_FORMAT) as tar:
            top = os.path.join(root_dir or os.curdir, base_dir)
            for folder, dirs, names in os.walk(top):
                dirs.sort()
                tar.add(folder, arcname=os.path.relpath(folder, root_dir or os.curdir), recursive=False,
                        filter=normal)
                for n in sorted(names):
                    path = os.path.join(folder, n)
                    tar.add(path, arcname=os.path.relpath(path, root_dir or os.curdir), filter=normal)
        return name


def project_urls():
    urls = {}
    for line in os.environ.get("VALDRIN_WHEEL_PROJECT_URLS", "").splitlines():
        label, sep, url = line.partition(",")
        if line.strip():
            if not sep or not url.strip():
                raise SystemExit("setup.py: VALDRIN_WHEEL_PROJECT_URLS: {!r} is not 'LABEL, URL'".format(line))
            urls[label.strip()] = url.strip()
    return urls


# A fresh build folder for each run: nothing of an earlier build (a library
# carried then) reaches this one, and the source tree stays clean.
BUILD = tempfile.mkdtemp(prefix="valdrin-build-")

setup(
    version=version(),
    packages=["valdrin"],
    py_modules=[],
    package_data={"valdrin": ["py.typed"]},
    project_urls=project_urls(),
    ext_modules=[Extension(
        "valdrin._native", ["src/native.c"], include_dirs=[header_dir()], libraries=["dl"], py_limited_api=True,
        # No debug information: it would name the build folder, and the
        # module is small; -s keeps the wheel the same from any folder.
        extra_compile_args=["-g0", "-fvisibility=hidden"], extra_link_args=["-s"])],
    cmdclass={"build_py": BuildPy, "bdist_wheel": BdistWheel, "sdist": Sdist},
    options={"build": {"build_base": BUILD}, "egg_info": {"egg_base": BUILD}},
)
shutil.rmtree(BUILD, ignore_errors=True)
