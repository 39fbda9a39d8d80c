"""valdrin: device enumeration identifiers to code strings and back.

A binding of libvaldrin (VALDRIN.dll on Windows) through ctypes, with no
dependency beyond the standard library::

    >>> import valdrin
    >>> code = valdrin.encrypt("USB\\\\VID_046D&PID_C52B")
    >>> valdrin.decrypt(code)
    'USB\\\\VID_046D&PID_C52B'

A code string is obfuscation, not protection: anyone who holds the library
decodes every code, and nothing is authenticated.

Texts are ``str`` of ASCII characters, or ``bytes`` for any bytes 1 to 255.
Every rejection by the library raises :class:`ValdrinError`, which carries the
library's status and its message. Arguments of the wrong type raise
``TypeError``; a ``str`` text with a character outside ASCII raises
``UnicodeEncodeError``, and :func:`decrypt` of a code whose text is not ASCII
raises ``UnicodeDecodeError`` (:func:`decrypt_bytes` gives any text). All
three are ``ValueError`` subclasses, as :class:`ValdrinError` is.

The library is looked up on first use: the path in the environment variable
``VALDRIN_LIBRARY`` when it is set, else the installed library (found by the
system's loader), else the newest build in the source tree this package lies
in (``build/*/``).
"""

import ctypes
import datetime as _dt
import enum
import os
import sys
import threading
from typing import List, NamedTuple, Optional, Tuple, Union

__all__ = [
    "CODE_MAX",
    "Params",
    "Status",
    "TEXT_MAX",
    "ValdrinError",
    "decrypt",
    "decrypt_bytes",
    "encrypt",
    "encrypt_at",
    "inspect",
    "library_path",
]

__version__ = "1.0.1.2"

#: Longest text, in bytes.
TEXT_MAX = 73
#: Longest code string, in symbols: 39 + 3 * TEXT_MAX.
CODE_MAX = 258

#: Earliest and latest day at which a code's multiplier is carried exactly;
#: :func:`inspect` lists the times of this span.
MADE_FIRST_DAY = _dt.date(1892, 2, 4)
MADE_LAST_DAY = _dt.date(2147, 2, 28)

Text = Union[str, bytes, bytearray, memoryview]


class Status(enum.IntEnum):
    """The library's status values; they never change."""

    OK = 0
    E_NULL = -1
    E_TEXT_LENGTH = -2
    E_BUFFER = -3
    E_CODE_LENGTH = -4
    E_SYMBOL = -5
    E_HEADER = -6
    E_BODY = -7
    E_CLOCK = -8
    E_NOT_CARRIED = -9


class ValdrinError(ValueError):
    """The library rejected an argument.

    ``status`` is the library's negative status (a :class:`Status` when it is
    one the binding knows) and ``message`` its words, from valdrin_strerror.
    """

    def __init__(self, status: int, message: str) -> None:
        super().__init__(message)
        try:
            self.status: int = Status(status)
        except ValueError:
            self.status = status
        self.message = message

    def __str__(self) -> str:
        return self.message

    def __repr__(self) -> str:
        return "ValdrinError({!r}, {!r})".format(int(self.status), self.message)


class Params(NamedTuple):
    """What a code string's header carries, and when it can have been made.

    ``made`` holds every UTC time from 4 February 1892 to 28 February 2147
    that gives exactly these code parameters, earliest first, as aware
    datetimes in UTC with millisecond precision. A code made by a writer
    always lists the time it was made at; an empty tuple marks a header that
    is well formed but that no clock reading gives.
    """

    key: int
    multiplier: int
    addend: int
    made: Tuple[_dt.datetime, ...]


class _Time(ctypes.Structure):
    _fields_ = [(name, ctypes.c_ushort)
                for name in ("year", "month", "day", "hour", "minute", "second", "millisecond")]


class _Params(ctypes.Structure):
    _fields_ = [("key", ctypes.c_int), ("multiplier", ctypes.c_int), ("addend", ctypes.c_int)]


_lock = threading.Lock()
_lib: Optional[ctypes.CDLL] = None
_lib_path: Optional[str] = None


def _library_names() -> List[str]:
    if os.name == "nt":
        return ["VALDRIN.dll"]
    if sys.platform == "darwin":
        return ["libvaldrin.1.dylib", "libvaldrin.dylib"]
    return ["libvaldrin.so.1"]


def _sanitized(build_dir: str) -> bool:
    """Whether a build directory was built with a sanitizer, whose runtime
    cannot be loaded into a Python that was not."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
            return any("-fsanitize" in line for line in f if line.startswith("CMAKE_"))
    except OSError:
        return False


def _build_tree_candidates() -> List[str]:
    """Libraries in build/*/ of the source tree this file lies in, newest first."""
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(os.path.dirname(here)))  # bindings/python/valdrin -> repo
    build = os.path.join(root, "build")
    if not os.path.isfile(os.path.join(root, "include", "valdrin.h")) or not os.path.isdir(build):
        return []
    found = []
    for sub in sorted(os.listdir(build)):
        if _sanitized(os.path.join(build, sub)):
            continue
        for name in _library_names():
            path = os.path.join(build, sub, name)
            if os.path.isfile(path):
                found.append(path)
    # The default preset first, then the rest by age, newest first.
    found.sort(key=lambda p: (os.path.basename(os.path.dirname(p)) != "default", -os.path.getmtime(p)))
    return found


def _declare(lib: ctypes.CDLL) -> None:
    c_char_p, c_size_t, c_int = ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int
    lib.valdrin_encrypt.argtypes = [c_char_p, ctypes.c_char_p, c_size_t]
    lib.valdrin_encrypt.restype = c_int
    lib.valdrin_encrypt_at.argtypes = [c_char_p, ctypes.POINTER(_Time), ctypes.c_char_p, c_size_t]
    lib.valdrin_encrypt_at.restype = c_int
    lib.valdrin_decrypt.argtypes = [c_char_p, ctypes.c_char_p, c_size_t]
    lib.valdrin_decrypt.restype = c_int
    lib.valdrin_inspect.argtypes = [c_char_p, ctypes.POINTER(_Params)]
    lib.valdrin_inspect.restype = c_int
    lib.valdrin_strerror.argtypes = [c_int]
    lib.valdrin_strerror.restype = ctypes.c_char_p


def _load() -> ctypes.CDLL:
    global _lib, _lib_path
    with _lock:
        if _lib is not None:
            return _lib
        tried = []
        env = os.environ.get("VALDRIN_LIBRARY")
        if env:
            candidates = [env]
        else:
            candidates = _library_names() + _build_tree_candidates()
        for candidate in candidates:
            try:
                lib = ctypes.CDLL(candidate)
            except OSError as e:
                tried.append("{} ({})".format(candidate, e))
                continue
            try:
                _declare(lib)
            except AttributeError as e:
                tried.append("{} (not libvaldrin: {})".format(candidate, e))
                continue
            _lib, _lib_path = lib, candidate
            return lib
        where = "VALDRIN_LIBRARY=" + env if env else "the installed library and the build tree"
        raise OSError("valdrin: cannot load libvaldrin from {}; tried: {}. Set VALDRIN_LIBRARY to "
                      "the library's path.".format(where, "; ".join(tried)))


def library_path() -> str:
    """The path or name the library was loaded from (loading it if need be)."""
    _load()
    assert _lib_path is not None
    return _lib_path


def _check(status: int) -> int:
    if status < 0:
        message = _load().valdrin_strerror(status)
        raise ValdrinError(status, message.decode("ascii", "replace"))
    return status


def _text_bytes(text: Text) -> bytes:
    if isinstance(text, str):
        try:
            data = text.encode("ascii")
        except UnicodeEncodeError as e:
            raise UnicodeEncodeError(
                "ascii", text, e.start, e.end,
                "a text given as str must be ASCII; pass bytes for bytes 128 to 255") from None
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError("text must be str or bytes, not " + type(text).__name__)
    zero = data.find(b"\0")
    if zero >= 0:
        raise ValueError("text: a zero byte (position {}) cannot be carried".format(zero))
    return data


def _code_bytes(code: Text) -> bytes:
    if isinstance(code, str):
        data = code.encode("utf-8", "surrogateescape")
    elif isinstance(code, (bytes, bytearray, memoryview)):
        data = bytes(code)
    else:
        raise TypeError("code must be str or bytes, not " + type(code).__name__)
    if b"\0" in data:
        # Not a code symbol; passed on, it would silently end the string.
        _check(Status.E_SYMBOL)
    return data


def encrypt(text: Text) -> str:
    """The code string of ``text`` at the current UTC time.

    ``text`` is a str of ASCII characters or bytes, 0 to 73 of them. The same
    text gives a different code each time; every one decrypts to it.
    """
    data = _text_bytes(text)
    out = ctypes.create_string_buffer(CODE_MAX + 1)
    n = _check(_load().valdrin_encrypt(data, out, len(out)))
    return out.raw[:n].decode("ascii")


def _utc_reading(when: _dt.datetime) -> _Time:
    if not isinstance(when, _dt.datetime):
        raise TypeError("when must be a datetime, not " + type(when).__name__)
    if when.utcoffset() is not None:
        when = when.astimezone(_dt.timezone.utc)
    return _Time(when.year, when.month, when.day, when.hour, when.minute, when.second,
                 when.microsecond // 1000)


def encrypt_at(text: Text, when: _dt.datetime) -> str:
    """The code string of ``text`` made at the UTC time ``when``: one attempt.

    A timezone-aware ``when`` is converted to UTC; a naive one is taken as
    UTC already (not as local time). Microseconds are cut to milliseconds.
    The same text at the same time always gives the same code. Raises
    :class:`ValdrinError` with ``Status.E_NOT_CARRIED`` when the time does
    not carry the text (another millisecond will), and ``Status.E_CLOCK`` for
    a year outside 1601 to 30827.
    """
    data = _text_bytes(text)
    utc = _utc_reading(when)
    out = ctypes.create_string_buffer(CODE_MAX + 1)
    n = _check(_load().valdrin_encrypt_at(data, ctypes.byref(utc), out, len(out)))
    return out.raw[:n].decode("ascii")


def decrypt_bytes(code: Text) -> bytes:
    """The text of a code string, as bytes.

    Rejects, with :class:`ValdrinError`, whatever no writer makes: a length
    other than 39 + 3n (n up to 73), a character that is not a code symbol, a
    header or body no writer produces. White space around the code is not
    stripped: it is not part of a code.
    """
    data = _code_bytes(code)
    out = ctypes.create_string_buffer(TEXT_MAX + 1)
    n = _check(_load().valdrin_decrypt(data, out, len(out)))
    return out.raw[:n]


def decrypt(code: Text) -> str:
    """The text of a code string, as str.

    As :func:`decrypt_bytes`; a text with bytes outside ASCII raises
    ``UnicodeDecodeError`` (the code itself is sound: use decrypt_bytes).
    """
    data = decrypt_bytes(code)
    try:
        return data.decode("ascii")
    except UnicodeDecodeError as e:
        raise UnicodeDecodeError(
            "ascii", data, e.start, e.end,
            "the text is not ASCII; decrypt_bytes() gives its bytes") from None


def _days_in_month(year: int, month: int) -> int:
    if month == 2:
        return 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
    return 30 if month in (4, 6, 9, 11) else 31


def _made(key: int, multiplier: int, addend: int) -> Tuple[_dt.datetime, ...]:
    """Every UTC time in the carried span that gives exactly these parameters.

    key = milliseconds (plus 256 below 256); multiplier = ((year - 1900) * 12
    + month) * 30 + day + 11 * key; addend = (hour * 23 + minute) * 60 +
    second + 11 * key.
    """
    millis = [key - 256, key] if key < 512 else [key]
    millis = [m for m in millis if 0 <= m <= 999]
    days = multiplier - 11 * key   # (year - 1900) * 360 + month * 30 + day
    seconds = addend - 11 * key    # (hour * 23 + minute) * 60 + second
    if seconds < 0:
        return ()
    second, rest = seconds % 60, seconds // 60
    clock = [(h, rest - 23 * h) for h in range(24) if 0 <= rest - 23 * h <= 59]
    dates = []
    # month * 30 + day runs from 31 to 391, so at most two years fit.
    for years in range((days - 391) // 360, (days - 31) // 360 + 1):
        year = 1900 + years
        for month in range(1, 13):
            day = days - years * 360 - month * 30
            if year < 1 or not 1 <= day <= _days_in_month(year, month):
                continue
            date = _dt.date(year, month, day)
            if MADE_FIRST_DAY <= date <= MADE_LAST_DAY:
                dates.append(date)
    utc = _dt.timezone.utc
    return tuple(sorted(
        _dt.datetime(d.year, d.month, d.day, h, m, second, ms * 1000, tzinfo=utc)
        for d in dates for h, m in clock for ms in millis))


def inspect(code: Text) -> Params:
    """The code parameters a code string's header carries, and the UTC times
    that give them (see :class:`Params`). The length, the symbols and the
    header are checked as :func:`decrypt` checks them; the body is not
    deciphered."""
    data = _code_bytes(code)
    params = _Params()
    _check(_load().valdrin_inspect(data, ctypes.byref(params)))
    return Params(params.key, params.multiplier, params.addend,
                  _made(params.key, params.multiplier, params.addend))
