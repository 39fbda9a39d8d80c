# SPDX-License-Identifier: MIT
"""The manylinux tag a wheel's compiled files get (_backend/manylinux.py):
cases of version needs, and the built library read with objdump."""

import importlib.util
import os
import shutil
import unittest

import valdrin

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(os.path.dirname(HERE), "_backend", "manylinux.py")


def load():
    spec = importlib.util.spec_from_file_location("manylinux", MODULE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@unittest.skipUnless(os.path.isfile(MODULE), "no source tree with _backend/manylinux.py")
class Tags(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.m = load()

    def test_cases(self):
        libc = ["libc.so.6"]
        cases = [
            # (files as (name, needed, versions), asked, tag or the error's words)
            ([("a", libc, {})], None, "manylinux_2_5_x86_64"),
            ([("a", libc, {"GLIBC_2.2.5": ["free"], "GLIBC_2.14": ["memcpy"]})], None, "manylinux_2_14_x86_64"),
            ([("a", libc, {"GLIBC_2.14": ["memcpy"]}), ("b", libc + ["libm.so.6"], {"GLIBC_2.34": ["dlopen"]})],
             None, "manylinux_2_34_x86_64"),
            ([("a", libc, {"GLIBC_ABI_DT_RELR": []})], None, "manylinux_2_36_x86_64"),
            ([("a", libc, {"GLIBC_2.17": ["x"]})], "manylinux2014", "manylinux_2_17_x86_64"),
            ([("a", libc, {"GLIBC_2.17": ["x"]})], "2_28", "manylinux_2_28_x86_64"),
            ([("a", libc, {"GLIBC_2.17": ["x"]})], "manylinux_2_99", "manylinux_2_99_x86_64"),
            ([("a", libc, {"GLIBC_2.34": ["dlopen"]})], "manylinux1",
             "manylinux=manylinux1: dlopen of a needs GLIBC_2.34, so the wheel meets manylinux_2_34 and later, "
             "not manylinux_2_5"),
            ([("a", libc, {"GLIBC_2.17": ["x"]})], "musllinux_1_2", "manylinux='musllinux_1_2': give a tag"),
            ([("a", libc + ["libstdc++.so.6"], {})], None, "a needs libstdc++.so.6, which a manylinux wheel cannot"),
            ([("a", libc, {"GLIBC_PRIVATE": ["_dl_x"]})], None, "a needs GLIBC_PRIVATE (_dl_x), which no manylinux"),
            ([("a", libc, {"GCC_3.0": ["_Unwind"]})], None, "manylinux_2_5_x86_64"),
        ]
        for files, asked, want in cases:
            with self.subTest(files=files, asked=asked):
                if want.startswith("manylinux_"):
                    self.assertEqual(self.m.tag(files, asked), want)
                else:
                    with self.assertRaises(ValueError) as caught:
                        self.m.tag(files, asked)
                    self.assertIn(want, str(caught.exception))

    @unittest.skipUnless(shutil.which("objdump"), "no objdump")
    def test_the_library_and_the_module(self):
        # The built files need glibc alone, and at least the version that
        # has dlopen in libc itself (the module calls it).
        paths = [os.path.realpath(valdrin.library_path())] if os.path.isabs(valdrin.library_path()) else []
        paths.append(valdrin._native.__file__)
        for path in paths:
            with self.subTest(path=path):
                needed, versions = self.m.needs(path)
                self.assertIn("libc.so.6", needed)
                self.assertTrue(any(v.startswith("GLIBC_2.") for v in versions), versions)
                self.assertRegex(self.m.tag_of_paths([path]), r"^manylinux_2_\d+_x86_64$")
        each = [self.m.tag_of_paths([p]) for p in paths]
        self.assertEqual(self.m.tag_of_paths(paths), max(each, key=lambda t: tuple(int(n) for n in t.split("_")[1:3])))


if __name__ == "__main__":
    unittest.main()
