# SPDX-License-Identifier: MIT
"""Tests of the wheel backend's reading of a library: the symbol versions a
Linux library needs, the manylinux tag they give, and the stripped copy a
wheel carries. They need the source tree's backend and binutils; elsewhere
(an installed wheel's tests) they are skipped."""

import ctypes.util
import importlib.util
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import valdrin

HERE = os.path.dirname(os.path.abspath(__file__))
BACKEND = os.path.join(os.path.dirname(HERE), "_backend", "valdrin_backend.py")


def load_backend():
    spec = importlib.util.spec_from_file_location("valdrin_backend", BACKEND)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def needed_versions(path):
    """{version: {symbol, ...}}: the versions objdump -p lists as needed, with
    the undefined symbols objdump -T binds to each."""
    def objdump(flag):
        return subprocess.run(["objdump", flag, path], capture_output=True, text=True, check=True).stdout

    references = objdump("-p").partition("Version References:")[2].partition("\n\n")[0]
    found = {m.group(1): set() for m in re.finditer(r"^\s+0x\w+ 0x\w+ \d+ (\S+)$", references, re.M)}
    for line in objdump("-T").splitlines():
        m = re.search(r"\*UND\*\s+\S+\s+\(([^)]+)\)\s+(\S+)$", line)
        if m:
            found[m.group(1)].add(m.group(2))
    return found


def elf_libraries():
    """The library under test and a few of the system's, as paths."""
    paths = [os.path.realpath(valdrin.library_path())] if os.path.isabs(valdrin.library_path()) else []
    for name in ("m", "stdc++", "z"):
        found = ctypes.util.find_library(name)
        for folder in ("/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"):
            if found and os.path.isfile(os.path.join(folder, found)):
                paths.append(os.path.realpath(os.path.join(folder, found)))
                break
    elf = []
    for path in paths:
        with open(path, "rb") as f:
            if f.read(4) == b"\x7fELF":
                elf.append(path)
    return elf


@unittest.skipUnless(os.path.isfile(BACKEND), "no source tree with the backend")
@unittest.skipUnless(shutil.which("objdump"), "no objdump")
class LinuxLibraries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.backend = load_backend()
        cls.libraries = elf_libraries()
        if not cls.libraries:
            raise unittest.SkipTest("no ELF library to read")

    def test_symbol_versions_as_objdump_lists_them(self):
        for path in self.libraries:
            with self.subTest(library=path):
                with open(path, "rb") as f:
                    elf = self.backend.Elf(f.read())
                mine = {}
                for index, (_, version) in elf.versions.items():
                    mine.setdefault(version, set()).update(elf.symbols.get(index, []))
                self.assertEqual(mine, needed_versions(path))

    def test_the_tag_is_that_of_the_highest_glibc_version(self):
        for path in self.libraries:
            with open(path, "rb") as f:
                data = f.read()
            versions = needed_versions(path)
            glibc = [(2, 5)] + [tuple(int(n) for n in v[len("GLIBC_"):].split(".")[:2]) for v in versions
                                if re.fullmatch(r"GLIBC_[0-9.]+", v)]
            glibc += [(2, 36)] if "GLIBC_ABI_DT_RELR" in versions else []
            major, minor = max(glibc)
            with self.subTest(library=path):
                elf = self.backend.Elf(data)
                if not set(elf.needed) <= self.backend._GLIBC_LIBRARIES:
                    with self.assertRaisesRegex(ValueError, "manylinux wheel cannot count on"):
                        self.backend.manylinux_tag(data)
                    continue
                if "GLIBC_PRIVATE" in versions:
                    with self.assertRaisesRegex(ValueError, r"GLIBC_PRIVATE \(\w+.*no manylinux tag"):
                        self.backend.manylinux_tag(data)
                    continue
                tag = "manylinux_{}_{}_x86_64".format(major, minor)
                self.assertEqual(self.backend.manylinux_tag(data), tag)
                self.assertEqual(self.backend.manylinux_tag(data, "{}_{}".format(major, minor)), tag)
                self.assertEqual(self.backend.manylinux_tag(data, "manylinux_2_99"), "manylinux_2_99_x86_64")
                if (major, minor) > (2, 5):
                    with self.assertRaisesRegex(ValueError, r"needs GLIBC_{}\.{} \(\w+".format(major, minor)):
                        self.backend.manylinux_tag(data, "manylinux1")
        with self.assertRaisesRegex(ValueError, "give a tag"):
            self.backend.manylinux_tag(data, "musllinux_1_2")

    def test_the_wheel_carries_the_library_stripped(self):
        path = self.libraries[0]
        with open(path, "rb") as f:
            data = f.read()
        if not self.backend._debug_sections(data):
            self.skipTest("the library has no debug information to strip")
        if not shutil.which("objcopy"):
            self.skipTest("no objcopy")
        with tempfile.TemporaryDirectory() as d:
            debug = os.path.join(d, "lib.debug")
            stripped = self.backend._stripped(path, data, "linux_x86_64", debug)
            with open(debug, "rb") as f:
                kept = f.read()
            copy = os.path.join(d, "lib")
            with open(copy, "wb") as f:
                f.write(stripped)
            readelf = [subprocess.run(["readelf", flag, p], capture_output=True, text=True, errors="replace").stdout
                       for flag, p in (("--string-dump=.gnu_debuglink", copy), ("-n", copy), ("-n", debug))]
            link, ids = readelf[0], readelf[1:]
        self.assertEqual(self.backend._debug_sections(stripped), [])
        self.assertLess(len(stripped), len(data))
        self.assertIn(".debug_info", self.backend.Elf(kept).names)
        self.assertIn("lib.debug", link)
        build_ids = [re.search(r"Build ID: (\w+)", text) for text in ids]
        self.assertTrue(all(build_ids), ids)
        self.assertEqual(build_ids[0].group(1), build_ids[1].group(1))
        self.assertEqual(self.backend.Elf(stripped).versions, self.backend.Elf(data).versions)


if __name__ == "__main__":
    unittest.main()
