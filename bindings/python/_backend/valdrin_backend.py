# SPDX-License-Identifier: MIT
"""A build backend for the valdrin binding that needs only the standard library.

The binding is one pure-Python package that loads libvaldrin at run time. A
wheel is a zip of the package folder and its metadata: the pure wheel
(py3-none-any) for use with an installed library, or, given a built library,
a platform wheel that carries it inside the package (libvaldrin.so.1 for
linux_x86_64, VALDRIN.dll for win32 or win_amd64, the platform read from the
library itself). pip calls the hooks below (the interface of PEP 517 and, for
`pip install -e`, PEP 660); nothing has to be downloaded to build:

    pip wheel --no-index -w dist ./bindings/python                        # pure
    pip wheel --no-index -w dist -C library=build/default/libvaldrin.so.1 ./bindings/python
    python3 bindings/python/_backend/valdrin_backend.py wheel dist [--library PATH]
    python3 bindings/python/_backend/valdrin_backend.py sdist dist

Wheels and sdists are reproducible: entries in a fixed order with fixed
modes, and every timestamp SOURCE_DATE_EPOCH when it is set, else
2020-01-01T00:00:00Z.
"""

import base64
import gzip
import hashlib
import io
import os
import re
import struct
import sys
import tarfile
import time
import zipfile

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_PACKAGE = "valdrin"
_PURE_TAG = "py3-none-any"
# The library as the binding looks for it inside its package, by platform.
_LIBRARY_NAMES = {"linux_x86_64": "libvaldrin.so.1", "win32": "VALDRIN.dll", "win_amd64": "VALDRIN.dll"}
_PLATFORM_CLASSIFIERS = {
    "linux_x86_64": "Operating System :: POSIX :: Linux",
    "win32": "Operating System :: Microsoft :: Windows",
    "win_amd64": "Operating System :: Microsoft :: Windows",
}


def _epoch():
    return int(os.environ.get("SOURCE_DATE_EPOCH", "1577836800"))


# ----------------------------------------------------------- pyproject.toml

def _toml_value(text):
    """A TOML value of the kinds pyproject.toml uses here: a basic string,
    an array of them or of inline tables, an inline table of strings."""
    value, rest = _toml_parse(text.strip())
    if rest.strip():
        raise ValueError("pyproject.toml: cannot read " + text)
    return value


def _toml_parse(s):
    s = s.lstrip()
    if s.startswith('"'):
        m = re.match(r'"((?:[^"\\]|\\.)*)"', s)
        return m.group(1).encode("latin-1", "backslashreplace").decode("unicode_escape"), s[m.end():]
    if s.startswith("["):
        items, s = [], s[1:]
        while True:
            s = s.lstrip().lstrip(",").lstrip()
            if s.startswith("]"):
                return items, s[1:]
            item, s = _toml_parse(s)
            items.append(item)
    if s.startswith("{"):
        table, s = {}, s[1:]
        while True:
            s = s.lstrip().lstrip(",").lstrip()
            if s.startswith("}"):
                return table, s[1:]
            m = re.match(r"([A-Za-z0-9_-]+)\s*=", s)
            value, s = _toml_parse(s[m.end():])
            table[m.group(1)] = value
    raise ValueError("pyproject.toml: cannot read " + s[:40])


def _project():
    """The [project] table of pyproject.toml, with its urls."""
    with open(os.path.join(_ROOT, "pyproject.toml"), "rb") as f:
        data = f.read().decode("utf-8")
    try:
        import tomllib
    except ImportError:  # before Python 3.11: the subset of TOML this file uses
        tables, table, pending = {}, None, ""
        for line in data.splitlines():
            if not pending and line.strip().startswith("["):
                table = tables.setdefault(line.strip().strip("[]"), {})
                continue
            if not pending and (not line.strip() or line.strip().startswith("#")):
                continue
            pending += line + "\n"
            key, _, value = pending.partition("=")
            if value.count("[") > value.count("]") or value.count("{") > value.count("}"):
                continue  # an array or table that goes on
            pending = ""
            if table is not None:
                table[key.strip()] = _toml_value(value)
        project = dict(tables["project"])
        if "project.urls" in tables:
            project["urls"] = tables["project.urls"]
        return project
    return tomllib.loads(data)["project"]


# ----------------------------------------------------------------- metadata

def _license_file():
    """LICENSE beside the binding, else at the top of the source tree."""
    for path in (os.path.join(_ROOT, "LICENSE"), os.path.join(_ROOT, "..", "..", "LICENSE")):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
    return None


def _metadata(platform=None):
    p = _project()
    lines = [
        "Metadata-Version: 2.1",
        "Name: " + p["name"],
        "Version: " + p["version"],
        "Summary: " + p.get("description", ""),
    ]
    urls = p.get("urls", {})
    if "Homepage" in urls:
        lines.append("Home-page: " + urls["Homepage"])
    for author in p.get("authors", []):
        if "name" in author and "email" in author:
            lines.append('Author-email: "{}" <{}>'.format(author["name"], author["email"]))
        elif "name" in author:
            lines.append("Author: " + author["name"])
    if "license" in p:
        lines.append("License: " + p["license"]["text"])
    if p.get("keywords"):
        lines.append("Keywords: " + ",".join(p["keywords"]))
    for classifier in p.get("classifiers", []):
        lines.append("Classifier: " + classifier)
    if platform:
        lines.append("Classifier: " + _PLATFORM_CLASSIFIERS[platform])
    else:
        lines.append("Classifier: Operating System :: OS Independent")
    for label, url in urls.items():
        lines.append("Project-URL: {}, {}".format(label, url))
    if "requires-python" in p:
        lines.append("Requires-Python: " + p["requires-python"])
    body = ""
    if "readme" in p:
        lines.append("Description-Content-Type: text/markdown")
        with open(os.path.join(_ROOT, p["readme"]), encoding="utf-8") as f:
            body = f.read()
    return p, ("\n".join(lines) + "\n\n" + body).encode("utf-8")


def _dist_info(p):
    return "{}-{}.dist-info".format(p["name"], p["version"])


def _tag(platform):
    return "py3-none-" + platform if platform else _PURE_TAG


def _wheel_file(platform):
    return ("Wheel-Version: 1.0\nGenerator: valdrin_backend\nRoot-Is-Purelib: {}\nTag: {}\n".format(
        "false" if platform else "true", _tag(platform))).encode()


# ------------------------------------------------------------------ content

def _package_files():
    """(archive name, bytes) of every file of the package, sorted; a library
    lying in the folder is not part of it."""
    out = []
    base = os.path.join(_ROOT, _PACKAGE)
    for folder, dirs, files in os.walk(base):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(files):
            if name.endswith((".pyc", ".pyo")) or name in _LIBRARY_NAMES.values():
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                out.append((os.path.relpath(path, _ROOT).replace(os.sep, "/"), f.read()))
    return out


def library_platform(data):
    """The wheel platform of a built library, from its ELF or PE header."""
    if data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1:
        machine = struct.unpack_from("<H", data, 18)[0]
        if machine == 62:
            return "linux_x86_64"
        raise ValueError("an ELF library for machine {}, not x86-64".format(machine))
    if data[:2] == b"MZ":
        pe = struct.unpack_from("<I", data, 60)[0]
        if data[pe:pe + 4] == b"PE\0\0":
            machine = struct.unpack_from("<H", data, pe + 4)[0]
            if machine == 0x14C:
                return "win32"
            if machine == 0x8664:
                return "win_amd64"
            raise ValueError("a PE library for machine 0x{:x}".format(machine))
    raise ValueError("neither an ELF nor a PE library")


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "{},sha256={},{}".format(name, digest, len(data))


def _write_wheel(wheel_directory, files, library=None):
    platform = None
    files = list(files)
    if library:
        with open(library, "rb") as f:
            data = f.read()
        platform = library_platform(data)
        files.append(("{}/{}".format(_PACKAGE, _LIBRARY_NAMES[platform]), data))
        files.sort()
    p, metadata = _metadata(platform)
    info = _dist_info(p)
    files += [
        (info + "/METADATA", metadata),
        (info + "/WHEEL", _wheel_file(platform)),
        (info + "/top_level.txt", (_PACKAGE + "\n").encode()),
    ]
    licence = _license_file()
    if licence is not None:
        files.append((info + "/LICENSE", licence))
    record = [_record_line(n, d) for n, d in files] + [info + "/RECORD,,"]
    files.append((info + "/RECORD", ("\n".join(record) + "\n").encode()))
    name = "{}-{}-{}.whl".format(p["name"], p["version"], _tag(platform))
    date = max(_epoch(), 315532800)  # zip dates start in 1980
    date_time = time.gmtime(date)[:6]
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as z:
        for n, d in files:
            entry = zipfile.ZipInfo(n, date_time=date_time)
            mode = 0o755 if n.endswith((".so.1", ".dll")) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(entry, d)
    return name


def _write_metadata_dir(metadata_directory, platform=None):
    p, metadata = _metadata(platform)
    info = os.path.join(metadata_directory, _dist_info(p))
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "wb") as f:
        f.write(metadata)
    with open(os.path.join(info, "WHEEL"), "wb") as f:
        f.write(_wheel_file(platform))
    return _dist_info(p)


def _library_setting(config_settings):
    library = (config_settings or {}).get("library")
    if isinstance(library, list):  # given more than once
        library = library[-1]
    return library or None


# -------------------------------------------------------------------- hooks

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    library = _library_setting(config_settings)
    platform = None
    if library:
        with open(library, "rb") as f:
            platform = library_platform(f.read(4096))
    return _write_metadata_dir(metadata_directory, platform)


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return _write_metadata_dir(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, _package_files(), _library_setting(config_settings))


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    # A .pth file puts this folder on sys.path, so edits take effect at once.
    return _write_wheel(wheel_directory, [("_valdrin_editable.pth", (_ROOT + "\n").encode())])


def build_sdist(sdist_directory, config_settings=None):
    p, metadata = _metadata()
    base = "{}-{}".format(p["name"], p["version"])
    name = base + ".tar.gz"
    members = [("PKG-INFO", metadata)]
    for extra in ("pyproject.toml", "README.md", "_backend/valdrin_backend.py"):
        with open(os.path.join(_ROOT, extra), "rb") as f:
            members.append((extra, f.read()))
    licence = _license_file()
    if licence is not None:
        members.append(("LICENSE", licence))
    members += _package_files()
    tests = os.path.join(_ROOT, "tests")
    for test in sorted(os.listdir(tests)):
        if test.endswith(".py"):
            with open(os.path.join(tests, test), "rb") as f:
                members.append(("tests/" + test, f.read()))
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as t:
        for n, d in members:
            entry = tarfile.TarInfo(base + "/" + n)
            entry.size = len(d)
            entry.mode = 0o644
            entry.mtime = _epoch()
            entry.uid = entry.gid = 0
            entry.uname = entry.gname = ""
            t.addfile(entry, io.BytesIO(d))
    # gzip records a time and a file name of its own: none here.
    with open(os.path.join(sdist_directory, name), "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0) as z:
            z.write(raw.getvalue())
    return name


def main(argv):
    import argparse
    parser = argparse.ArgumentParser(description="Build the valdrin binding's wheels and sdist.")
    parser.add_argument("what", choices=["wheel", "sdist"])
    parser.add_argument("directory", help="where the file is written")
    parser.add_argument("--library", help="a built libvaldrin.so.1 or VALDRIN.dll for a platform wheel")
    args = parser.parse_args(argv)
    os.makedirs(args.directory, exist_ok=True)
    if args.what == "sdist":
        print(build_sdist(args.directory))
    else:
        print(build_wheel(args.directory, {"library": args.library} if args.library else None))


if __name__ == "__main__":
    main(sys.argv[1:])
