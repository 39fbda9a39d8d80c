# SPDX-License-Identifier: MIT
"""Seeded generator of device enumeration IDs as bytes, for batch tests."""

import random

_HEX = "0123456789ABCDEF"


def _hex(rng, n):
    return "".join(rng.choice(_HEX) for _ in range(n))


def _pci(rng):
    s = "PCI\\VEN_%s&DEV_%s" % (_hex(rng, 4), _hex(rng, 4))
    if rng.random() < 0.7:
        s += "&SUBSYS_%s&REV_%s" % (_hex(rng, 8), _hex(rng, 2))
    return s


def _usb(rng):
    s = "USB\\VID_%s&PID_%s" % (_hex(rng, 4), _hex(rng, 4))
    r = rng.random()
    if r < 0.3:
        s += "&MI_%02d" % rng.randrange(8)
    elif r < 0.6:
        s += "\\" + "".join(rng.choice(_HEX + "abcdef") for _ in range(rng.randrange(8, 25)))
    return s


def _hid(rng):
    s = "HID\\VID_%s&PID_%s" % (_hex(rng, 4), _hex(rng, 4))
    if rng.random() < 0.5:
        s += "&Col%02d" % rng.randrange(1, 6)
    else:
        s += "&UP:%s_U:%s" % (_hex(rng, 4), _hex(rng, 4))
    return s


def _acpi(rng):
    vendor = rng.choice(["PNP", "INT", "ACPI", "MSFT", "DELL", "HPQ", "LEN"])
    s = "ACPI\\%s%s" % (vendor, _hex(rng, 4))
    if rng.random() < 0.3:
        s = "ACPI\\VEN_%s&DEV_%s" % (vendor, _hex(rng, 4))
    return s


def _hdaudio(rng):
    return "HDAUDIO\\FUNC_%s&VEN_%s&DEV_%s&SUBSYS_%s&REV_%s" % (
        _hex(rng, 2), _hex(rng, 4), _hex(rng, 4), _hex(rng, 8), _hex(rng, 4))


def _raw_bytes(rng):
    # Any byte but NUL, LF and CR, which a line cannot carry; 128-255 included.
    allowed = [b for b in range(1, 256) if b not in (10, 13)]
    return bytes(rng.choice(allowed) for _ in range(rng.randrange(0, 74)))


_STYLES = [(_pci, 30), (_usb, 30), (_hid, 15), (_acpi, 15), (_hdaudio, 6)]


def device_ids(seed, count, raw_share=0.03):
    """count IDs of at most 73 bytes: PCI, USB, HID, ACPI and HDAUDIO style,
    with a share of arbitrary byte strings (empty ones among them)."""
    rng = random.Random(seed)
    makers = [m for m, w in _STYLES for _ in range(w)]
    out = []
    for _ in range(count):
        if rng.random() < raw_share:
            out.append(_raw_bytes(rng))
        else:
            out.append(rng.choice(makers)(rng).encode("ascii")[:73])
    return out
