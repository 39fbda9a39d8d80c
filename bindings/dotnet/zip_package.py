# SPDX-License-Identifier: MIT
"""zip_package.py OUT DIR NAME...: the zip OUT of the files NAME (relative to
DIR), in that order, each compressed, with one fixed time and mode and no
extra fields, so that the same files always give the same bytes (a zip
writer that stamps the files' access and change times would not)."""
import sys
import zipfile

FIXED = (2026, 1, 1, 0, 0, 0)


def main(out, root, names):
    with zipfile.ZipFile(out, "w") as z:
        for name in names:
            info = zipfile.ZipInfo(name, FIXED)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = 0o644 << 16
            with open(root + "/" + name, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: zip_package.py OUT DIR NAME...")
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
