# SPDX-License-Identifier: MIT
"""valdrin: device enumeration identifiers to code strings and back.

A binding of libvaldrin (VALDRIN.dll on Windows) through ctypes, with no
dependency beyond the standard library::

    >>> import valdrin
    >>> code = valdrin.encrypt("USB\\\\VID_046D&PID_C52B")
    >>> valdrin.decrypt(code)
    'USB\\\\VID_046D&PID_C52B'

A code string is obfuscation, not protection: anyone who holds the library
decodes every code, and nothing is authenticated.

Functions:

- :func:`encrypt` -- text to code string at the current UTC time.
- :func:`encrypt_at` -- one attempt at a given UTC time; reproducible.
- :func:`encrypt_from` -- the first millisecond at or after a time that
  carries the text, and the code made there.
- :func:`decrypt`, :func:`decrypt_bytes` -- code string to text.
- :func:`inspect` -- the code parameters of a code's header and the times
  that give them.
- :func:`readings` -- every UTC reading that gives a set of code parameters.
- :func:`check` -- why a code is rejected: the field and the symbols at fault.
- :func:`explain` -- the library's sentence for what is wrong with a code.
- :func:`decode` -- the text of a code, and whether it is suspect: a text
  that no device ID can be, most likely from a mistyped code.
- :func:`suspect` -- the first byte of a text that no device ID holds.
- :func:`suggest` -- for a rejected or suspect code, the codes one edit away
  whose texts can be device IDs, best first.
- :func:`likely` -- the reading a code was most likely made at, and the
  readings it cannot be told from.
- :func:`library_version`, :func:`library_path` -- the library loaded.

Texts are ``str`` of ASCII characters, or ``bytes`` for any bytes 1 to 255.
Every rejection by the library raises :class:`ValdrinError`, which carries the
library's status and its words (for a code, its sentence naming the field and
the symbols at fault), and for a code the :class:`Diagnosis` of what is
wrong with it. Arguments of the wrong type raise ``TypeError``; a
``str`` text with a character outside ASCII raises ``UnicodeEncodeError``, and
:func:`decrypt` of a code whose text is not ASCII raises
``UnicodeDecodeError`` (:func:`decrypt_bytes` gives any text). All three are
``ValueError`` subclasses, as :class:`ValdrinError` is.

The library does the work: the clock rule, its inverse, the calendar and the
checks are all its own. It is looked up on first use: the copy inside this
package (a wheel built for a platform carries one), else the path in the
environment variable ``VALDRIN_LIBRARY`` when it is set (then nothing after
it), else the installed library (found by the system's loader), else a build
in the source tree this package lies in (``build/*/``). A library of another
version than this binding's is passed over.
"""

import ctypes
import datetime as _dt
import enum
import os
import sys
import threading
from typing import List, NamedTuple, Optional, Tuple, Union, overload

__all__ = [
    "CODE_MAX",
    "Decoded",
    "Diagnosis",
    "Edit",
    "Field",
    "Likely",
    "Params",
    "Reading",
    "Status",
    "Suggestion",
    "Suspect",
    "TEXT_MAX",
    "ValdrinError",
    "check",
    "decode",
    "decrypt",
    "decrypt_bytes",
    "encrypt",
    "encrypt_at",
    "encrypt_from",
    "explain",
    "inspect",
    "library_path",
    "library_version",
    "likely",
    "readings",
    "suggest",
    "suspect",
]


def _own_version() -> Optional[str]:
    """The version this binding was made for: the one a wheel wrote into the
    package (valdrin/_version.py, from include/valdrin.h), else that of the
    public header of the source tree this package lies in, else None."""
    try:
        from ._version import VERSION  # type: ignore[import-not-found]
        return str(VERSION)
    except ImportError:
        pass
    here = os.path.dirname(os.path.abspath(__file__))
    header = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(here))), "include", "valdrin.h")
    try:
        with open(header, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#define VALDRIN_VERSION_STRING "):
                    return line.split('"')[1]
    except (OSError, IndexError):
        pass
    return None


_VERSION = _own_version()
if _VERSION is not None:
    __version__ = _VERSION


def __getattr__(name: str) -> str:
    # A package that knows no version of its own (its folder copied out of
    # the tree) gives that of the library it loads, on first use.
    if name == "__version__":
        return library_version()
    raise AttributeError("module 'valdrin' has no attribute " + repr(name))


#: Longest text, in bytes.
TEXT_MAX = 73
#: Longest code string, in symbols: 39 + 3 * TEXT_MAX.
CODE_MAX = 258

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
    E_TIME_TEXT = -10


class Field(enum.IntEnum):
    """The parts of a code string, as :func:`check` names them."""

    NONE = 0        #: the code as a whole
    KEY = 1         #: symbols 1 to 9
    MULTIPLIER = 2  #: symbols 10 to 24
    ADDEND = 3      #: symbols 25 to 39
    BODY = 4        #: symbols 40 on, three per text byte


class Diagnosis(NamedTuple):
    """Why :func:`decrypt` rejects a code, or that it accepts it.

    ``status`` is what decrypt gives (``Status.OK`` for a sound code),
    ``field`` the part at fault, ``position`` the 1-based position of the
    first symbol concerned and ``length`` how many symbols from there are
    concerned (a triplet is 3); both are 0 when no symbol is at fault.
    """

    status: Status
    field: Field
    position: int
    length: int


class ValdrinError(ValueError):
    """The library rejected an argument.

    ``status`` is the library's negative status (a :class:`Status` when it is
    one the binding knows) and ``message`` its words: for a rejected code the
    sentence of valdrin_explain, which names the field, the symbols and the
    fault, else valdrin_strerror's. ``diagnosis`` is the :class:`Diagnosis`
    of a rejected code, else None.
    """

    def __init__(self, status: int, message: str, diagnosis: Optional[Diagnosis] = None) -> None:
        super().__init__(message)
        try:
            self.status: int = Status(status)
        except ValueError:
            self.status = status
        self.message = message
        self.diagnosis = diagnosis

    def __str__(self) -> str:
        return self.message

    def __repr__(self) -> str:
        return "ValdrinError({!r}, {!r})".format(int(self.status), self.message)


class Reading(NamedTuple):
    """A UTC clock reading as the library counts it: years 1601 to 30827,
    milliseconds. Years past 9999 have no ``datetime``; :func:`encrypt_at`
    and :func:`encrypt_from` take a Reading for any of them."""

    year: int
    month: int
    day: int
    hour: int
    minute: int
    second: int
    millisecond: int

    @classmethod
    def from_text(cls, text: str) -> "Reading":
        """The reading an ISO 8601 time names, as the library reads it:
        ``YYYY-MM-DDTHH:MM:SS``, the year of four digits or of five past 9999,
        then optionally ``.`` and 1 to 3 fractional digits, then ``Z`` or an
        offset ``+HH:MM`` / ``-HH:MM``, which is taken off. Raises
        :class:`ValdrinError` with ``Status.E_TIME_TEXT`` for a text of no
        such form or no calendar time (the message names the character at
        fault), ``Status.E_CLOCK`` for a time outside 1601 to 30827 in UTC."""
        if not isinstance(text, str):
            raise TypeError("text must be str, not " + type(text).__name__)
        return _reading(_time_from_text(text))

    def datetime(self) -> _dt.datetime:
        """The reading as an aware datetime in UTC; ValueError past 9999."""
        return _dt.datetime(self.year, self.month, self.day, self.hour, self.minute, self.second,
                            self.millisecond * 1000, tzinfo=_dt.timezone.utc)

    def __str__(self) -> str:
        """The library's ISO 8601 text of the reading, 2024-05-17T19:35:00.000Z
        (a year past 9999 in five digits); the fields themselves for one that
        is no calendar time."""
        if all(isinstance(v, int) and 0 <= v <= 0xFFFF for v in self):
            out = ctypes.create_string_buffer(_TIME_TEXT_SIZE)
            n = _load().valdrin_time_to_text(ctypes.byref(_Time(*self)), out, len(out))
            if n > 0:
                return out.raw[:n].decode("ascii")
        return repr(self)


class Params(NamedTuple):
    """What a code string's header carries, and when it can have been made.

    ``made`` holds every UTC reading that gives exactly these code parameters,
    earliest first, as the library lists them (:func:`readings`), up to the
    year 9999 (the last a ``datetime`` holds), as aware datetimes in UTC with
    millisecond precision. A code made by a writer always lists the time it
    was made at; an empty tuple marks a header that is well formed but that
    no clock reading gives.
    """

    key: int
    multiplier: int
    addend: int
    made: Tuple[_dt.datetime, ...]


class Edit(enum.IntEnum):
    """How a :class:`Suggestion` differs from the code it was asked for; the
    values never change."""

    REPLACE = 1  #: the symbol at position replaced by another (a foreign character too)
    SWAP = 2     #: the symbols at position and position + 1 swapped
    DROP = 3     #: the symbol at position dropped
    ADD = 4      #: a symbol added: the one at position of the suggested code


class Suggestion(NamedTuple):
    """A code one edit away from a rejected or suspect one, and its text,
    which can be a device ID. ``position`` is 1-based, as :class:`Edit` says,
    and counts the characters of the code asked for."""

    code: str
    text: str
    edit: Edit
    position: int


class Suspect(NamedTuple):
    """The first byte of a decoded text that no device ID holds: its 1-based
    ``position`` in the text, the ``byte`` (1 to 255), and the library's
    sentence, ``message``."""

    position: int
    byte: int
    message: str


class Decoded(NamedTuple):
    """The text of a code string, and ``suspect``: None when the text can be
    a device ID, else the :class:`Suspect` byte (the code is most likely
    mistyped; :func:`suggest` offers the codes it may have been)."""

    text: bytes
    suspect: Optional[Suspect]


class Likely(NamedTuple):
    """The reading a code was most likely made at, and ``alternatives``: the
    readings within two days of it that the code cannot tell from it,
    earliest first. Show them together: the code cannot say which it was."""

    reading: Reading
    alternatives: Tuple[Reading, ...]


class _Time(ctypes.Structure):
    _fields_ = [(name, ctypes.c_ushort) for name in Reading._fields]


class _Params(ctypes.Structure):
    _fields_ = [("key", ctypes.c_int), ("multiplier", ctypes.c_int), ("addend", ctypes.c_int)]


class _Diagnosis(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in Diagnosis._fields]


class _Suggestion(ctypes.Structure):
    _fields_ = [("code", ctypes.c_char * (CODE_MAX + 1)), ("text", ctypes.c_char * (TEXT_MAX + 1)),
                ("edit", ctypes.c_int), ("position", ctypes.c_int)]


#: Capacity that holds any sentence of valdrin_explain (VALDRIN_SENTENCE_SIZE).
_SENTENCE_SIZE = 256
#: Most readings valdrin_likely gives (VALDRIN_LIKELY_MAX).
_LIKELY_MAX = 12
#: Capacity that holds any text of valdrin_time_to_text (VALDRIN_TIME_TEXT_SIZE).
_TIME_TEXT_SIZE = 26


_lock = threading.Lock()
_lib: Optional[ctypes.CDLL] = None
_lib_path: Optional[str] = None


def _library_names() -> List[str]:
    if os.name == "nt":
        return ["VALDRIN.dll"]
    if sys.platform == "darwin":
        return ["libvaldrin.1.dylib", "libvaldrin.dylib"]
    return ["libvaldrin.so.1"]


def _bundled() -> Optional[str]:
    """The library inside this package, which a platform wheel carries."""
    here = os.path.dirname(os.path.abspath(__file__))
    for name in _library_names():
        path = os.path.join(here, name)
        if os.path.isfile(path):
            return path
    return None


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
    time_p = ctypes.POINTER(_Time)
    signatures = {
        "valdrin_encrypt": ([c_char_p, c_char_p, c_size_t], c_int),
        "valdrin_encrypt_at": ([c_char_p, time_p, c_char_p, c_size_t], c_int),
        "valdrin_encrypt_from": ([c_char_p, time_p, time_p, c_char_p, c_size_t], c_int),
        "valdrin_decrypt": ([c_char_p, c_char_p, c_size_t], c_int),
        "valdrin_inspect": ([c_char_p, ctypes.POINTER(_Params)], c_int),
        "valdrin_readings": ([ctypes.POINTER(_Params), time_p, c_size_t], c_int),
        "valdrin_check": ([c_char_p, ctypes.POINTER(_Diagnosis)], c_int),
        "valdrin_suspect": ([c_char_p], c_int),
        "valdrin_suggest": ([c_char_p, ctypes.POINTER(_Suggestion), c_size_t], c_int),
        "valdrin_likely": ([ctypes.POINTER(_Params), time_p, time_p, c_size_t], c_int),
        "valdrin_explain": ([c_char_p, c_size_t, ctypes.POINTER(_Diagnosis), c_char_p, c_size_t], c_int),
        "valdrin_time_from_text": ([c_char_p, time_p, ctypes.POINTER(c_int)], c_int),
        "valdrin_time_to_text": ([time_p, c_char_p, c_size_t], c_int),
        "valdrin_strerror": ([c_int], c_char_p),
        "valdrin_version": ([], c_char_p),
    }
    for name, (argtypes, restype) in signatures.items():
        f = getattr(lib, name)
        f.argtypes = argtypes
        f.restype = restype


def _load() -> ctypes.CDLL:
    global _lib, _lib_path
    with _lock:
        if _lib is not None:
            return _lib
        tried = []
        env = os.environ.get("VALDRIN_LIBRARY")
        bundled = _bundled()
        candidates = [bundled] if bundled else []
        if env:
            candidates.append(env)
        else:
            candidates += _library_names() + _build_tree_candidates()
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
            version = lib.valdrin_version().decode("ascii", "replace")
            if _VERSION is not None and version != _VERSION:
                tried.append("{} (version {}, this binding is {})".format(candidate, version, _VERSION))
                continue
            _lib, _lib_path = lib, candidate
            return lib
        where = []
        if bundled:
            where.append("this package")
        where.append("VALDRIN_LIBRARY=" + env if env else "the installed library and the build tree")
        raise OSError("valdrin: cannot load libvaldrin from {}; tried: {}. Set VALDRIN_LIBRARY to "
                      "the library's path.".format(" and ".join(where), "; ".join(tried)))


def library_path() -> str:
    """The path or name the library was loaded from (loading it if need be)."""
    _load()
    assert _lib_path is not None
    return _lib_path


def library_version() -> str:
    """The version of the library loaded, as valdrin_version gives it; the
    binding loads only a library of its own version, ``__version__``
    (VALDRIN_VERSION_STRING of the header it was made with)."""
    return _load().valdrin_version().decode("ascii")


def _error(status: int) -> ValdrinError:
    return ValdrinError(status, _load().valdrin_strerror(status).decode("ascii", "replace"))


def _check(status: int) -> int:
    if status < 0:
        raise _error(status)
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
        raise ValueError("text: a zero byte (position {}) cannot be carried".format(zero + 1))
    return data


# What the library reads in place of a character of a str code outside
# ASCII: no code symbol is one, and it has no byte of its own. Byte 0x1A is
# no symbol of any alphabet, so the library finds a foreign symbol where the
# caller's character is, and every position and length it reports counts
# the caller's characters.
_STAND_IN = 0x1A


class _Code(NamedTuple):
    data: bytes         # one byte per character (of a str) or byte (of bytes)
    chars: Optional[str]  # the caller's str, or None for bytes


def _code_bytes(code: Text) -> _Code:
    if isinstance(code, str):
        return _Code(bytes(c if c < 0x80 else _STAND_IN for c in map(ord, code)), code)
    if isinstance(code, (bytes, bytearray, memoryview)):
        return _Code(bytes(code), None)
    raise TypeError("code must be str or bytes, not " + type(code).__name__)


def _explain(code: _Code) -> Tuple[Diagnosis, str]:
    """valdrin_explain of the code's bytes, zeros and all: the diagnosis and
    the sentence ('' when nothing is wrong)."""
    d = _Diagnosis()
    out = ctypes.create_string_buffer(_SENTENCE_SIZE)
    n = _check(_load().valdrin_explain(code.data, len(code.data), ctypes.byref(d), out, len(out)))
    sentence = out.raw[:n].decode("latin-1")
    diagnosis = Diagnosis(Status(d.status), Field(d.field), d.position, d.length)
    if code.chars is not None and diagnosis.status == Status.E_SYMBOL:
        # The library names the stand-in it was given; the caller's
        # character is what the caller sees there.
        char = code.chars[diagnosis.position - 1]
        stand_in = "byte 0x{:02X} ".format(_STAND_IN)
        if ord(char) >= 0x80 and sentence.startswith(stand_in):
            sentence = "{!r} (U+{:04X}) {}".format(char, ord(char), sentence[len(stand_in):])
    return diagnosis, sentence


def _checked(code: _Code, call: str, *args: object) -> int:
    """A call of the library on a NUL-terminated code (valdrin_decrypt,
    valdrin_inspect), or the error of a code it rejects, with the library's
    diagnosis and sentence. A zero byte would cut the code short: such a
    code goes to valdrin_explain alone, which reads every byte."""
    status = None
    if b"\0" not in code.data:
        status = getattr(_load(), call)(code.data, *args)
        if status >= 0:
            return int(status)
    diagnosis, sentence = _explain(code)
    if status is not None and diagnosis.status != status:  # the calls disagree: say what the call said
        raise _error(status)
    raise ValdrinError(diagnosis.status, sentence, diagnosis)


def check(code: Text) -> Diagnosis:
    """Why :func:`decrypt` rejects a code string, or ``Status.OK``: the first
    fault in the order decrypt looks (the length, a character outside the
    alphabet, each header field in turn, the body), with the field and the
    symbols at fault (see :class:`Diagnosis`); positions count the
    characters of a str code (each outside ASCII is one foreign symbol).
    Never raises for a str or bytes code."""
    return _explain(_code_bytes(code))[0]


def explain(code: Text) -> str:
    """The library's sentence for what is wrong with a code string: why
    :func:`decrypt` rejects it, naming the field, the symbols and the fault,
    or which byte of its text no device ID holds; '' when nothing is. It
    starts in lower case and has no final stop, for the caller to frame."""
    return _explain(_code_bytes(code))[1]


def _text_result(out: ctypes.Array, n: int) -> str:
    return out.raw[:n].decode("ascii")


def encrypt(text: Text) -> str:
    """The code string of ``text`` at the current UTC time.

    ``text`` is a str of ASCII characters or bytes, 0 to 73 of them. The same
    text gives a different code each time; every one decrypts to it.
    """
    data = _text_bytes(text)
    out = ctypes.create_string_buffer(CODE_MAX + 1)
    return _text_result(out, _check(_load().valdrin_encrypt(data, out, len(out))))


When = Union[_dt.datetime, Reading]


def _time_from_text(text: str) -> _Time:
    """valdrin_time_from_text of an ISO 8601 text, or its error."""
    data = text.encode("ascii", "replace")  # a character outside ASCII is no part of a time
    if b"\0" in data:
        raise ValdrinError(Status.E_TIME_TEXT, "{}: {!r} holds a zero character".format(
            _load().valdrin_strerror(Status.E_TIME_TEXT).decode("ascii"), text))
    t = _Time()
    position = ctypes.c_int()
    status = _load().valdrin_time_from_text(data, ctypes.byref(t), ctypes.byref(position))
    if status == Status.E_TIME_TEXT:
        raise ValdrinError(status, "{}: {!r}, character {}".format(
            _load().valdrin_strerror(status).decode("ascii"), text, position.value))
    _check(status)
    return t


def _local_text(local: _dt.datetime, offset_minutes: int) -> str:
    """A local time to the millisecond and its offset east of UTC, as the
    library reads an ISO 8601 time."""
    sign = "-" if offset_minutes < 0 else "+"
    hours, minutes = divmod(abs(offset_minutes), 60)
    return "{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}{}{:02d}:{:02d}".format(
        local.year, local.month, local.day, local.hour, local.minute, local.second, local.microsecond // 1000,
        sign, hours, minutes)


def _utc_reading(when: When) -> _Time:
    """The library's reading of a datetime (in UTC) or of a Reading."""
    if isinstance(when, Reading):
        for name, value in zip(Reading._fields, when):
            if not isinstance(value, int) or isinstance(value, bool):
                raise TypeError("Reading.{} must be int, not {}".format(name, type(value).__name__))
        if not all(0 <= value <= 0xFFFF for value in when):
            raise _error(Status.E_CLOCK)  # no valdrin_time holds it, so no calendar time is it
        return _Time(*when)
    if not isinstance(when, _dt.datetime):
        raise TypeError("when must be a datetime or a valdrin.Reading, not " + type(when).__name__)
    offset = when.utcoffset()
    if offset is not None:
        naive = when.replace(tzinfo=None)
        try:
            when = naive - offset
        except OverflowError:
            # In UTC the moment lies in year 0 or 10000, outside datetime's
            # years: the library takes the offset off itself (and refuses
            # year 0 with E_CLOCK). It reads offsets in whole minutes; the
            # rest, under a minute, comes off the local time first.
            minute = _dt.timedelta(minutes=1)
            whole = offset // minute if offset >= _dt.timedelta(0) else -(-offset // minute)
            try:
                local = naive - (offset - whole * minute)
            except OverflowError:
                raise ValdrinError(Status.E_CLOCK, "{} with an offset of {} lies too near the end of datetime's "
                                   "years to be read; give a valdrin.Reading".format(naive, offset)) from None
            return _time_from_text(_local_text(local, whole))
    return _Time(when.year, when.month, when.day, when.hour, when.minute, when.second, when.microsecond // 1000)


def _reading(t: _Time) -> Reading:
    return Reading(*(getattr(t, name) for name in Reading._fields))


def encrypt_at(text: Text, when: When) -> str:
    """The code string of ``text`` made at the UTC time ``when``: one attempt.

    ``when`` is a ``datetime`` or a :class:`Reading` (which holds the years
    past 9999 too). A timezone-aware datetime is converted to UTC; a naive
    one is taken as UTC already (not as local time). Microseconds are cut to
    milliseconds. The same text at the same time always gives the same code.
    Raises :class:`ValdrinError` with ``Status.E_NOT_CARRIED`` when the time
    does not carry the text (another millisecond will; see
    :func:`encrypt_from`), and ``Status.E_CLOCK`` for no calendar time or a
    year outside 1601 to 30827.
    """
    data = _text_bytes(text)
    utc = _utc_reading(when)
    out = ctypes.create_string_buffer(CODE_MAX + 1)
    return _text_result(out, _check(_load().valdrin_encrypt_at(data, ctypes.byref(utc), out, len(out))))


@overload
def encrypt_from(text: Text, when: _dt.datetime) -> Tuple[str, _dt.datetime]: ...
@overload
def encrypt_from(text: Text, when: Reading) -> Tuple[str, Reading]: ...


def encrypt_from(text: Text, when: When) -> Tuple[str, When]:
    """The code string of ``text`` at the first millisecond at or after
    ``when`` that carries it, and that time, of the type of ``when``: an
    aware UTC datetime for a datetime, a :class:`Reading` for a Reading.

    ``when`` is taken as :func:`encrypt_at` takes it, and the code is the one
    :func:`encrypt_at` makes at the time returned: reproducible, with no
    wait on a clock. Raises :class:`ValdrinError` with
    ``Status.E_NOT_CARRIED`` only when no millisecond within 60 seconds
    carries the text, or none before the calendar ends: for a datetime, at
    the end of 9999, the last year a datetime holds (a Reading goes on to
    30827).
    """
    data = _text_bytes(text)
    utc = _utc_reading(when)
    used = _Time()
    out = ctypes.create_string_buffer(CODE_MAX + 1)
    n = _check(_load().valdrin_encrypt_from(data, ctypes.byref(utc), ctypes.byref(used), out, len(out)))
    reading = _reading(used)
    if isinstance(when, Reading):
        return _text_result(out, n), reading
    if reading.year > _dt.MAXYEAR:
        raise ValdrinError(Status.E_NOT_CARRIED, "the text is not carried from {} to the end of {}, the last "
                           "year a datetime holds; start from a valdrin.Reading to go on".format(
                               _reading(utc), _dt.MAXYEAR))
    return _text_result(out, n), reading.datetime()


def decrypt_bytes(code: Text) -> bytes:
    """The text of a code string, as bytes.

    Rejects, with :class:`ValdrinError`, whatever no writer makes: a length
    other than 39 + 3n (n up to 73), a character that is not a code symbol, a
    header or body no writer produces; the error's ``diagnosis`` names the
    symbols at fault (see :func:`check`). White space around the code is not
    stripped: it is not part of a code. The error's message is the
    library's sentence (:func:`explain`).
    """
    out = ctypes.create_string_buffer(TEXT_MAX + 1)
    n = _checked(_code_bytes(code), "valdrin_decrypt", out, len(out))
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


def _int(name: str, value: int) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError("{} must be int, not {}".format(name, type(value).__name__))
    if not -2**31 <= value < 2**31:
        raise OverflowError("{} {} does not fit the library's int".format(name, value))
    return value


def readings(key: int, multiplier: int, addend: int) -> Tuple[Reading, ...]:
    """Every UTC reading in the years 1601 to 30827 that gives these code
    parameters, earliest first, as valdrin_readings lists them: the readings
    a code with this header may have been made at. Each, given to
    :func:`encrypt_at`, makes this header again. An empty tuple for
    parameters that no reading gives."""
    params = _Params(_int("key", key), _int("multiplier", multiplier), _int("addend", addend))
    lib = _load()
    count = _check(lib.valdrin_readings(ctypes.byref(params), None, 0))
    buffer = (_Time * count)()
    count = min(count, _check(lib.valdrin_readings(ctypes.byref(params), buffer, count)))
    return tuple(_reading(t) for t in buffer[:count])


def inspect(code: Text) -> Params:
    """The code parameters a code string's header carries, and the UTC times
    that give them (see :class:`Params`). The length, the symbols and the
    header are checked as :func:`decrypt` checks them; the body is not
    deciphered."""
    params = _Params()
    _checked(_code_bytes(code), "valdrin_inspect", ctypes.byref(params))
    made = tuple(r.datetime() for r in readings(params.key, params.multiplier, params.addend)
                 if r.year <= _dt.MAXYEAR)
    return Params(params.key, params.multiplier, params.addend, made)


def decode(code: Text) -> Decoded:
    """The text of a code string, as bytes, and whether it is suspect: a
    text that no device ID can be (a byte outside printable ASCII, a space,
    a comma) most likely comes from a mistyped code, and ``suspect`` then
    gives the first byte at fault with the library's sentence. Rejects what
    :func:`decrypt_bytes` rejects, as it does."""
    c = _code_bytes(code)
    out = ctypes.create_string_buffer(TEXT_MAX + 1)
    n = _checked(c, "valdrin_decrypt", out, len(out))
    at = _check(_load().valdrin_suspect(out))
    if at == 0:
        return Decoded(out.raw[:n], None)
    return Decoded(out.raw[:n], Suspect(at, out.raw[at - 1], _explain(c)[1]))


def suspect(text: Text) -> int:
    """The 1-based position of the first byte of ``text`` that no device ID
    holds (201, past the longest device ID, for a longer text), or 0 when it
    can be a device ID. Device and instance IDs are printable ASCII without
    space or comma, at most 200 characters. ``text`` is taken as
    :func:`encrypt` takes it."""
    return _check(_load().valdrin_suspect(_text_bytes(text)))


def suggest(code: Text, max: int = 10) -> Tuple[Suggestion, ...]:
    """For a code string that :func:`decrypt` rejects or whose text is
    suspect, the codes one edit away whose texts can be device IDs, best
    first, at most ``max`` of them: one symbol replaced (a foreign character
    too), two adjacent symbols swapped, one dropped, one added (see
    :class:`Suggestion`). An empty tuple for a sound code whose text can be a
    device ID."""
    if not isinstance(max, int) or isinstance(max, bool):
        raise TypeError("max must be int, not " + type(max).__name__)
    if max < 0:
        raise ValueError("max must be 0 or more, not {}".format(max))
    # valdrin_suggest reads a NUL-terminated code: a zero, no code symbol, is
    # given as the stand-in, which none is either.
    data = _code_bytes(code).data.replace(b"\0", bytes([_STAND_IN]))
    lib = _load()
    count = min(max, _check(lib.valdrin_suggest(data, None, 0)))
    found = (_Suggestion * count)()
    count = min(count, _check(lib.valdrin_suggest(data, found, count)))
    return tuple(Suggestion(s.code.decode("ascii"), s.text.decode("latin-1"), Edit(s.edit), s.position)
                 for s in found[:count])


def likely(code: Union[Text, Params], now: Optional[When] = None) -> Optional[Likely]:
    """The reading a code string (or the :class:`Params` of one) was most
    likely made at, given the time ``now`` (a datetime or a
    :class:`Reading`; the current UTC time when None): the latest reading at
    or before ``now`` plus five minutes, else the earliest after it, with the
    readings the code cannot tell from it (see :class:`Likely`). None for
    parameters that no reading gives. The code is checked as
    :func:`inspect` checks it."""
    if isinstance(code, Params):
        params = _Params(_int("key", code.key), _int("multiplier", code.multiplier), _int("addend", code.addend))
    else:
        params = _Params()
        _checked(_code_bytes(code), "valdrin_inspect", ctypes.byref(params))
    t = _utc_reading(_dt.datetime.now(_dt.timezone.utc) if now is None else now)
    found = (_Time * _LIKELY_MAX)()
    count = min(_LIKELY_MAX, _check(_load().valdrin_likely(ctypes.byref(params), ctypes.byref(t), found,
                                                           _LIKELY_MAX)))
    if count == 0:
        return None
    return Likely(_reading(found[0]), tuple(_reading(r) for r in found[1:count]))
