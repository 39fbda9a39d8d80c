# SPDX-License-Identifier: MIT
"""A build backend for the valdrin binding that needs only the standard library.

The binding is one pure-Python package that loads libvaldrin at run time. A
wheel is a zip of the package folder and its metadata: the pure wheel
(py3-none-any) for use with an installed library, or, given a built library,
a platform wheel that carries it inside the package (libvaldrin.so.1 for
Linux on x86-64, VALDRIN.dll for win32 or win_amd64, the platform read from
the library itself). pip calls the hooks below (the interface of PEP 517 and,
for `pip install -e`, PEP 660); nothing has to be downloaded to build:

    pip wheel --no-index -w dist ./bindings/python                        # pure
    pip wheel --no-index -w dist -C library=build/default/libvaldrin.so.1 ./bindings/python
    python3 bindings/python/_backend/valdrin_backend.py wheel dist [--library PATH]
    python3 bindings/python/_backend/valdrin_backend.py sdist dist

Settings (pip's -C NAME=VALUE, or the options of the command line):

    library=PATH       the library the platform wheel carries. A relative path
                       is taken from the directory pip was started from (pip
                       runs this backend inside bindings/python), else from
                       the current directory.
    manylinux=TAG      the tag a Linux wheel is to have (manylinux_2_28,
                       2_28, manylinux2014...). By default the tag is the one
                       the library's highest GLIBC_ symbol version gives; a
                       tag the library does not meet is refused.
    debug-file=PATH    where a library's debug information goes when it is
                       stripped for the wheel: by default beside the library,
                       as LIBRARY.debug, named in the stripped copy's
                       .gnu_debuglink.
    project-url=LABEL, URL
                       a Project-URL of the metadata (as often as needed);
                       there is none by default.

The version is the library's, VALDRIN_VERSION_STRING of include/valdrin.h
(in an sdist, its PKG-INFO): the wheel writes it into the package as
valdrin/_version.py. Wheels and sdists are reproducible: entries in a fixed
order with fixed modes, and every timestamp SOURCE_DATE_EPOCH when it is
set, else 2020-01-01T00:00:00Z.
"""

import base64
import gzip
import hashlib
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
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


# ------------------------------------------------------------------ version

_VERSION_FILE = "_version.py"


def _version():
    """VALDRIN_VERSION_STRING of the source tree's public header; in an
    sdist, which has no header, the version its PKG-INFO was written with."""
    header = os.path.join(_ROOT, "..", "..", "include", "valdrin.h")
    if os.path.isfile(header):
        with open(header, encoding="utf-8") as f:
            m = re.search(r'^#define VALDRIN_VERSION_STRING "([0-9][0-9A-Za-z.]*)"$', f.read(), re.M)
        if not m:
            raise ValueError(header + ": no VALDRIN_VERSION_STRING")
        return m.group(1)
    pkg_info = os.path.join(_ROOT, "PKG-INFO")
    if os.path.isfile(pkg_info):
        with open(pkg_info, encoding="utf-8") as f:
            m = re.search(r"^Version: (\S+)$", f.read(), re.M)
        if m:
            return m.group(1)
    raise ValueError("no version: neither {} nor {} is there".format(os.path.normpath(header), pkg_info))


def _version_module(version):
    return ("# SPDX-License-Identifier: MIT\n# Written by the build backend from include/valdrin.h.\n"
            "VERSION = {!r}\n".format(version)).encode()


# ----------------------------------------------------------------- metadata

def _license_file():
    """LICENSE beside the binding, else at the top of the source tree."""
    for path in (os.path.join(_ROOT, "LICENSE"), os.path.join(_ROOT, "..", "..", "LICENSE")):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
    return None


def _project_urls(settings):
    """[(label, url)] of the project-url settings: "LABEL, URL" each."""
    urls = []
    for value in settings.get("project-url", []):
        label, comma, url = value.partition(",")
        label, url = label.strip(), url.strip()
        if not comma or not label or not re.match(r"https?://\S+$", url):
            raise ValueError("project-url={!r}: give 'LABEL, URL', the URL with http:// or https://".format(value))
        urls.append((label, url))
    return urls


def _metadata(settings, platform=None):
    p = _project()
    if "version" in p:
        raise ValueError("pyproject.toml: the version comes from include/valdrin.h, not from [project]")
    p["version"] = _version()
    lines = [
        "Metadata-Version: 2.1",
        "Name: " + p["name"],
        "Version: " + p["version"],
        "Summary: " + p.get("description", ""),
    ]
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
    for label, url in list(p.get("urls", {}).items()) + _project_urls(settings):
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


def _tag(platform_tag):
    return "py3-none-" + platform_tag if platform_tag else _PURE_TAG


def _wheel_file(platform_tag):
    return ("Wheel-Version: 1.0\nGenerator: valdrin_backend\nRoot-Is-Purelib: {}\nTag: {}\n".format(
        "false" if platform_tag else "true", _tag(platform_tag))).encode()


# ------------------------------------------------------------------ content

def _package_files(version):
    """(archive name, bytes) of every file of the package, sorted, with the
    version module; a library lying in the folder is not part of it."""
    out = [("{}/{}".format(_PACKAGE, _VERSION_FILE), _version_module(version))]
    base = os.path.join(_ROOT, _PACKAGE)
    for folder, dirs, files in os.walk(base):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(files):
            if name.endswith((".pyc", ".pyo")) or name in _LIBRARY_NAMES.values():
                continue
            path = os.path.join(folder, name)
            if folder == base and name == _VERSION_FILE:
                continue  # written above, from the header
            with open(path, "rb") as f:
                out.append((os.path.relpath(path, _ROOT).replace(os.sep, "/"), f.read()))
    return sorted(out)


# ---------------------------------------------------------------- libraries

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


def _cstring(data, offset):
    return data[offset:data.index(b"\0", offset)].decode("ascii", "replace")


class Elf:
    """What a wheel needs to know of a little-endian ELF64 shared library:
    its section names, the libraries it needs and the symbol versions it
    needs from each (.gnu.version_r), with the symbols that need them."""

    SHT_DYNSYM, SHT_DYNAMIC = 11, 6
    SHT_GNU_VERNEED, SHT_GNU_VERSYM = 0x6FFFFFFE, 0x6FFFFFFF
    DT_NEEDED = 1

    def __init__(self, data):
        if data[:6] != b"\x7fELF\x02\x01":
            raise ValueError("not a little-endian ELF64 file")
        shoff, = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
        if shoff == 0 or shentsize != 64 or shoff + shnum * 64 > len(data):
            raise ValueError("an ELF file without a sound section table")
        self.sections = []  # (name offset, type, offset, size, link, info)
        for i in range(shnum):
            name, kind, _, _, offset, size, link, info = struct.unpack_from("<IIQQQQII", data, shoff + i * 64)
            if kind != 8 and offset + size > len(data):  # 8: SHT_NOBITS, no bytes in the file
                raise ValueError("ELF section {} lies past the end of the file".format(i))
            self.sections.append((name, kind, offset, size, link, info))
        names = self.sections[shstrndx][2]
        self.names = [_cstring(data, names + s[0]) for s in self.sections]
        self.needed = []
        self.versions = {}  # version index -> (library, version name)
        for _, kind, offset, size, link, _ in self.sections:
            strings = self.sections[link][2]
            if kind == self.SHT_DYNAMIC:
                for at in range(offset, offset + size, 16):
                    tag, value = struct.unpack_from("<qQ", data, at)
                    if tag == self.DT_NEEDED:
                        self.needed.append(_cstring(data, strings + value))
            elif kind == self.SHT_GNU_VERNEED:
                at = offset
                while True:
                    _, count, file, aux, next_need = struct.unpack_from("<HHIII", data, at)
                    entry = at + aux
                    for _ in range(count):
                        _, _, index, name, next_aux = struct.unpack_from("<IHHII", data, entry)
                        self.versions[index] = (_cstring(data, strings + file), _cstring(data, strings + name))
                        entry += next_aux
                    if not next_need:
                        break
                    at += next_need
        self.symbols = {}  # version index -> names of the symbols bound to it
        dynsym = [s for s in self.sections if s[1] == self.SHT_DYNSYM]
        versym = [s for s in self.sections if s[1] == self.SHT_GNU_VERSYM]
        if dynsym and versym:
            _, _, offset, size, link, _ = dynsym[0]
            strings = self.sections[link][2]
            for i in range(size // 24):
                name, = struct.unpack_from("<I", data, offset + i * 24)
                index, = struct.unpack_from("<H", data, versym[0][2] + 2 * i)
                self.symbols.setdefault(index & 0x7FFF, []).append(_cstring(data, strings + name))

    def debug_sections(self):
        return [n for n in self.names if n.startswith(".debug") or n == ".symtab"]


def _pe_section_names(data):
    pe = struct.unpack_from("<I", data, 60)[0]
    count, = struct.unpack_from("<H", data, pe + 6)
    symbols, nsymbols = struct.unpack_from("<II", data, pe + 12)
    optional, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional
    names = []
    for i in range(count):
        raw = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("ascii", "replace")
        if raw.startswith("/") and raw[1:].isdigit() and symbols:  # a long name in the COFF string table
            raw = _cstring(data, symbols + 18 * nsymbols + int(raw[1:]))
        names.append(raw)
    return names


def _debug_sections(data):
    if data[:4] == b"\x7fELF":
        return Elf(data).debug_sections()
    return [n for n in _pe_section_names(data) if n.startswith(".debug")]


# The libraries a manylinux wheel may need: those of the C library itself.
# libstdc++ and libgcc_s have symbol versions of their own that the tag does
# not bound here, so a library that needs them is refused (link them
# statically, as the project's build does).
_GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "librt.so.1", "libpthread.so.0", "libresolv.so.2",
                    "libutil.so.1", "libnsl.so.1", "ld-linux-x86-64.so.2"}
_LEGACY_MANYLINUX = {"manylinux1": (2, 5), "manylinux2010": (2, 12), "manylinux2014": (2, 17)}
# Versions glibc gives no number, with the release that brought them.
_GLIBC_MARKERS = {"GLIBC_ABI_DT_RELR": (2, 36)}


def glibc_needed(data):
    """(highest GLIBC_ version a Linux library needs as (major, minor), the
    symbols that need it); ValueError for a library a manylinux wheel may
    not carry."""
    elf = Elf(data)
    foreign = [n for n in elf.needed if n not in _GLIBC_LIBRARIES]
    if foreign:
        raise ValueError("the library needs {}, which a manylinux wheel cannot count on".format(", ".join(foreign)))
    best, symbols = (2, 5), []  # manylinux1's glibc, the oldest a tag names
    for index, (_, name) in sorted(elf.versions.items()):
        m = re.fullmatch(r"GLIBC_(\d+)\.(\d+)(?:\.\d+)?", name)
        if m:
            version = (int(m.group(1)), int(m.group(2)))
        elif name in _GLIBC_MARKERS:
            version = _GLIBC_MARKERS[name]
        elif name.startswith("GLIBC_"):
            raise ValueError("the library needs {} ({}), which no manylinux tag promises".format(
                name, ", ".join(sorted(set(elf.symbols.get(index, [])))) or "no symbol"))
        else:
            continue
        if version > best:
            best, symbols = version, []
        if version == best:
            symbols += elf.symbols.get(index, [])
    return best, sorted(set(symbols))


def _manylinux_setting(value):
    """(major, minor) of a manylinux setting: manylinux_2_28, 2_28, 2.28 or
    a legacy name such as manylinux2014."""
    if value in _LEGACY_MANYLINUX:
        return _LEGACY_MANYLINUX[value]
    m = re.fullmatch(r"(?:manylinux_)?(\d+)[_.](\d+)(?:_x86_64)?", value)
    if not m:
        raise ValueError("manylinux={!r}: give a tag such as manylinux_2_28".format(value))
    return int(m.group(1)), int(m.group(2))


def manylinux_tag(data, asked=None):
    """The platform tag of a Linux library: manylinux_X_Y_x86_64, X.Y its
    highest GLIBC_ symbol version, or the tag asked for when the library
    meets it."""
    (major, minor), symbols = glibc_needed(data)
    if asked is not None:
        want = _manylinux_setting(asked)
        if (major, minor) > want:
            raise ValueError("manylinux={}: the library needs GLIBC_{}.{} ({}), so it meets manylinux_{}_{} and "
                             "later, not manylinux_{}_{}".format(asked, major, minor, ", ".join(symbols) or "?",
                                                                 major, minor, *want))
        major, minor = want
    return "manylinux_{}_{}_x86_64".format(major, minor)


# The binutils that strip a library of each platform.
_OBJCOPY = {"linux_x86_64": "objcopy", "win32": "i686-w64-mingw32-objcopy", "win_amd64": "x86_64-w64-mingw32-objcopy"}


def _stripped(library, data, platform, debug_file):
    """The library as the wheel carries it: without its debug information,
    which goes to debug_file (by default LIBRARY.debug beside it), named in
    the copy's .gnu_debuglink. A library that has none is carried as it is."""
    sections = _debug_sections(data)
    if not sections:
        return data
    tool = shutil.which(_OBJCOPY[platform])
    if tool is None:
        raise ValueError("{} carries debug information ({}) and {} is not installed to strip it: install binutils "
                         "(binutils-mingw-w64 for a DLL) or strip the library first".format(
                             library, ", ".join(sections[:4]), _OBJCOPY[platform]))
    if debug_file is None:
        debug_file = os.path.realpath(library) + ".debug"
    env = dict(os.environ)
    if data[:2] == b"MZ":
        # objcopy stamps a PE file it writes with SOURCE_DATE_EPOCH, else the
        # time of day: the DLL's own stamp keeps both copies reproducible.
        pe, = struct.unpack_from("<I", data, 60)
        env["SOURCE_DATE_EPOCH"] = str(struct.unpack_from("<I", data, pe + 8)[0])
    with tempfile.TemporaryDirectory() as work:
        # The debug link records the file's name, so it is made under that name.
        debug = os.path.join(work, os.path.basename(debug_file))
        copy = os.path.join(work, "stripped")
        subprocess.run([tool, "--only-keep-debug", library, debug], check=True, env=env)
        subprocess.run([tool, "--strip-debug", "--strip-unneeded", "--add-gnu-debuglink=" + debug, library, copy],
                       check=True, env=env)
        shutil.copyfile(debug, debug_file)
        with open(copy, "rb") as f:
            return f.read()


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "{},sha256={},{}".format(name, digest, len(data))


def _platform_tag(platform, data, settings):
    if platform == "linux_x86_64":
        return manylinux_tag(data, settings.get("manylinux"))
    if settings.get("manylinux"):
        raise ValueError("manylinux={}: the library is a {} DLL".format(settings["manylinux"], platform))
    return platform


def _library_of(settings):
    """The library the settings name: its path, its bytes, its platform and
    the wheel's platform tag; all None for a pure wheel."""
    library = settings.get("library")
    if not library:
        return None, None, None, None
    with open(library, "rb") as f:
        data = f.read()
    platform = library_platform(data)
    return library, data, platform, _platform_tag(platform, data, settings)


def _write_wheel(wheel_directory, settings, editable=False):
    p, _ = _metadata(settings)
    if editable:
        files = [("_valdrin_editable.pth", (_ROOT + "\n").encode())]
    else:
        files = _package_files(p["version"])
    library, data, platform, platform_tag = _library_of(settings)
    if library:
        data = _stripped(library, data, platform, settings.get("debug-file"))
        files.append(("{}/{}".format(_PACKAGE, _LIBRARY_NAMES[platform]), data))
        files.sort()
    p, metadata = _metadata(settings, platform)
    info = _dist_info(p)
    files += [
        (info + "/METADATA", metadata),
        (info + "/WHEEL", _wheel_file(platform_tag)),
        (info + "/top_level.txt", (_PACKAGE + "\n").encode()),
    ]
    licence = _license_file()
    if licence is not None:
        files.append((info + "/LICENSE", licence))
    record = [_record_line(n, d) for n, d in files] + [info + "/RECORD,,"]
    files.append((info + "/RECORD", ("\n".join(record) + "\n").encode()))
    name = "{}-{}-{}.whl".format(p["name"], p["version"], _tag(platform_tag))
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


def _write_metadata_dir(metadata_directory, settings):
    _, _, platform, platform_tag = _library_of(settings)
    p, metadata = _metadata(settings, platform)
    info = os.path.join(metadata_directory, _dist_info(p))
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "wb") as f:
        f.write(metadata)
    with open(os.path.join(info, "WHEEL"), "wb") as f:
        f.write(_wheel_file(platform_tag))
    return _dist_info(p)


def _started_from():
    """The directories a relative path given to pip may be meant from: the
    one pip was started in (this backend's parent process; the shell's PWD),
    then the current one, where pip runs the backend."""
    found = []
    try:
        found.append(os.readlink("/proc/{}/cwd".format(os.getppid())))
    except OSError:
        pass
    pwd = os.environ.get("PWD")
    if pwd and os.path.isabs(pwd) and os.path.isdir(pwd):
        found.append(pwd)
    found.append(os.getcwd())
    unique = []
    for d in found:
        if os.path.realpath(d) not in [os.path.realpath(u) for u in unique]:
            unique.append(d)
    return unique


def _library_path(value):
    if os.path.isabs(value):
        if not os.path.isfile(value):
            raise FileNotFoundError("library={}: no such file".format(value))
        return value
    tried = []
    for base in _started_from():
        path = os.path.join(base, value)
        if os.path.isfile(path):
            return path
        tried.append(path)
    raise FileNotFoundError("library={}: no such file, relative to the directory pip was started from or to the "
                            "current one (tried {}); give an absolute path".format(value, ", ".join(tried)))


def _settings(config_settings):
    """The build settings, each a string (the last given), project-url a
    list; library resolved to a path that exists."""
    out = {}
    for key, value in (config_settings or {}).items():
        values = value if isinstance(value, list) else [value]
        if key == "project-url":
            out[key] = values
        elif key in ("library", "manylinux", "debug-file"):
            if values[-1]:
                out[key] = values[-1]
        else:
            raise ValueError("unknown build setting {!r}: library, manylinux, debug-file, project-url".format(key))
    if "library" in out:
        out["library"] = _library_path(out["library"])
    if "debug-file" in out and not os.path.isabs(out["debug-file"]):
        out["debug-file"] = os.path.join(_started_from()[0], out["debug-file"])
    return out


# -------------------------------------------------------------------- hooks

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _write_metadata_dir(metadata_directory, _settings(config_settings))


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    settings = _settings(config_settings)
    settings.pop("library", None)
    return _write_metadata_dir(metadata_directory, settings)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, _settings(config_settings))


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    # A .pth file puts this folder on sys.path, so edits take effect at once;
    # the package then reads its version from the header.
    settings = _settings(config_settings)
    settings.pop("library", None)
    return _write_wheel(wheel_directory, settings, editable=True)


def build_sdist(sdist_directory, config_settings=None):
    p, metadata = _metadata(_settings(config_settings))
    base = "{}-{}".format(p["name"], p["version"])
    name = base + ".tar.gz"
    members = [("PKG-INFO", metadata)]
    for extra in ("pyproject.toml", "README.md", "_backend/valdrin_backend.py"):
        with open(os.path.join(_ROOT, extra), "rb") as f:
            members.append((extra, f.read()))
    licence = _license_file()
    if licence is not None:
        members.append(("LICENSE", licence))
    members += _package_files(p["version"])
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
    parser.add_argument("what", choices=["wheel", "sdist", "tag"],
                        help="tag: print the platform tag a wheel of --library would have")
    parser.add_argument("directory", nargs="?", help="where the file is written")
    parser.add_argument("--library", help="a built libvaldrin.so.1 or VALDRIN.dll for a platform wheel")
    parser.add_argument("--manylinux", help="the manylinux tag to give a Linux wheel, if the library meets it")
    parser.add_argument("--debug-file", help="where the library's debug information goes")
    parser.add_argument("--project-url", action="append", default=[], metavar="'LABEL, URL'")
    args = parser.parse_args(argv)
    settings = {k: v for k, v in (("library", args.library), ("manylinux", args.manylinux),
                                  ("debug-file", args.debug_file)) if v}
    if args.project_url:
        settings["project-url"] = args.project_url
    try:
        if args.what == "tag":
            resolved = _settings(settings)
            if "library" not in resolved:
                parser.error("tag needs --library")
            with open(resolved["library"], "rb") as f:
                data = f.read()
            print(_tag(_platform_tag(library_platform(data), data, resolved)))
            return
        if not args.directory:
            parser.error(args.what + " needs a directory")
        os.makedirs(args.directory, exist_ok=True)
        if args.what == "sdist":
            print(build_sdist(args.directory, settings))
        else:
            print(build_wheel(args.directory, settings))
    except (OSError, ValueError) as e:
        sys.exit("valdrin_backend: {}".format(e))


if __name__ == "__main__":
    main(sys.argv[1:])
