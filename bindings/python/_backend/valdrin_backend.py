"""A build backend for the valdrin binding that needs only the standard library.

The binding is one pure-Python package that loads libvaldrin at run time, so a
wheel is a zip of the package folder and its metadata. pip calls the hooks
below (the interface of PEP 517 and, for `pip install -e`, PEP 660); nothing
has to be downloaded to build.
"""

import base64
import hashlib
import io
import os
import re
import tarfile
import time
import zipfile

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_PACKAGE = "valdrin"
_TAG = "py3-none-any"


def _project():
    """The [project] table of pyproject.toml: name, version, description..."""
    with open(os.path.join(_ROOT, "pyproject.toml"), "rb") as f:
        data = f.read()
    try:
        import tomllib
    except ImportError:  # before Python 3.11: the few flat keys this file uses
        table, project = None, {}
        for line in data.decode("utf-8").splitlines():
            line = line.strip()
            if line.startswith("["):
                table = line
            elif table == "[project]":
                m = re.match(r'([A-Za-z_-]+)\s*=\s*"(.*)"$', line)
                if m:
                    project[m.group(1)] = m.group(2)
        return project
    return tomllib.loads(data.decode("utf-8"))["project"]


def _metadata():
    p = _project()
    lines = [
        "Metadata-Version: 2.1",
        "Name: " + p["name"],
        "Version: " + p["version"],
        "Summary: " + p.get("description", ""),
    ]
    if "requires-python" in p:
        lines.append("Requires-Python: " + p["requires-python"])
    if "license" in p:
        lines.append("License: " + p["license"])
        if p["license"] == "MIT":
            lines.append("Classifier: License :: OSI Approved :: MIT License")
    body = ""
    if "readme" in p:
        lines.append("Description-Content-Type: text/markdown")
        with open(os.path.join(_ROOT, p["readme"]), encoding="utf-8") as f:
            body = f.read()
    return p, ("\n".join(lines) + "\n\n" + body).encode("utf-8")


def _license_text():
    """The licence: LICENSE beside pyproject.toml (in an sdist) or the project's."""
    for path in (os.path.join(_ROOT, "LICENSE"), os.path.join(_ROOT, "..", "..", "LICENSE")):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
    return None


def _dist_info(p):
    return "{}-{}.dist-info".format(p["name"], p["version"])


def _wheel_name(p):
    return "{}-{}-{}.whl".format(p["name"], p["version"], _TAG)


def _package_files():
    """(archive name, bytes) of every file of the package, sorted."""
    out = []
    base = os.path.join(_ROOT, _PACKAGE)
    for folder, dirs, files in os.walk(base):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(files):
            if name.endswith((".pyc", ".pyo")):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                out.append((os.path.relpath(path, _ROOT).replace(os.sep, "/"), f.read()))
    return out


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "{},sha256={},{}".format(name, digest, len(data))


def _write_wheel(wheel_directory, files):
    p, metadata = _metadata()
    info = _dist_info(p)
    files = list(files) + [
        (info + "/METADATA", metadata),
        (info + "/WHEEL", "Wheel-Version: 1.0\nGenerator: valdrin_backend\nRoot-Is-Purelib: true\n"
                          "Tag: {}\n".format(_TAG).encode()),
        (info + "/top_level.txt", (_PACKAGE + "\n").encode()),
    ]
    if _license_text() is not None:
        files.append((info + "/LICENSE", _license_text()))
    record = [_record_line(n, d) for n, d in files] + [info + "/RECORD,,"]
    files.append((info + "/RECORD", ("\n".join(record) + "\n").encode()))
    name = _wheel_name(p)
    # A fixed date keeps the wheel the same from build to build.
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as z:
        for n, d in files:
            entry = zipfile.ZipInfo(n, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = 0o644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(entry, d)
    return name


def _write_metadata_dir(metadata_directory):
    p, metadata = _metadata()
    info = os.path.join(metadata_directory, _dist_info(p))
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "wb") as f:
        f.write(metadata)
    with open(os.path.join(info, "WHEEL"), "w") as f:
        f.write("Wheel-Version: 1.0\nGenerator: valdrin_backend\nRoot-Is-Purelib: true\nTag: {}\n".format(_TAG))
    return _dist_info(p)


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _write_metadata_dir(metadata_directory)


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return _write_metadata_dir(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, _package_files())


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    # A .pth file puts this folder on sys.path, so edits take effect at once.
    return _write_wheel(wheel_directory, [("_valdrin_editable.pth", (_ROOT + "\n").encode())])


def build_sdist(sdist_directory, config_settings=None):
    p, metadata = _metadata()
    base = "{}-{}".format(p["name"], p["version"])
    name = base + ".tar.gz"
    members = [("PKG-INFO", metadata)]
    if _license_text() is not None:
        members.append(("LICENSE", _license_text()))
    for extra in ("pyproject.toml", "README.md", "_backend/valdrin_backend.py"):
        with open(os.path.join(_ROOT, extra), "rb") as f:
            members.append((extra, f.read()))
    members += _package_files()
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz", format=tarfile.PAX_FORMAT) as t:
        for n, d in members:
            entry = tarfile.TarInfo(base + "/" + n)
            entry.size = len(d)
            entry.mode = 0o644
            entry.mtime = int(time.time())
            t.addfile(entry, io.BytesIO(d))
    return name
