# SPDX-License-Identifier: MIT
"""valdrin: device enumeration identifiers to code strings and back.

A binding of libvaldrin through a compiled module on CPython's stable ABI
(one module for Python 3.8 and later), with no dependency beyond the
standard library::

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
- :func:`decrypt_many` -- many code strings to their texts in one call, the
  GIL released while the library decodes them.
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
- :func:`read_lines` -- the records of lines as people paste them (a text or
  a file), read by the library.
- :func:`library_version`, :func:`library_path` -- the library loaded.

Texts are ``str`` of ASCII characters, or ``bytes`` for any bytes 1 to 255.
Every rejection by the library raises :class:`ValdrinError`, which carries the
library's status and its words (for a code, its sentence naming the field and
the symbols at fault); for a code it is a :class:`CodeError`, with the
:class:`Diagnosis` of what is wrong with it. Arguments of the wrong type raise ``TypeError``; a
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
version than this binding's is passed over. The compiled module is the file
the environment variable ``VALDRIN_EXTENSION`` names, when it is set, else
the one in this package, else in a source tree the one a build made
(``build/*/bindings/python/``).
"""

import datetime as _dt
import enum
import importlib
import io
import json
import importlib.util
import os
import sys
import threading
import types
from typing import TYPE_CHECKING, Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union, overload

__all__ = [
    "CODE_MAX",
    "CodeError",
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
    "decrypt_many",
    "encrypt",
    "encrypt_at",
    "encrypt_from",
    "explain",
    "inspect",
    "library_path",
    "library_version",
    "likely",
    "read_lines",
    "readings",
    "suggest",
    "suspect",
]


def _own_version() -> Optional[str]:
    """The version this binding was made for: the one a wheel wrote into the
    package (valdrin/_version.py, from include/valdrin.h), else that of the
    public header of the source tree this package lies in, else None."""
    try:
        return str(importlib.import_module(__name__ + "._version").VERSION)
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
    E_LINE_LENGTH = -11
    E_AMBIGUOUS = -12
    E_ARGUMENT = -13

    @classmethod
    def _missing_(cls, value: object) -> Optional["Status"]:
        # A status a later library may add: a member of its own, so that a
        # status is always a Status.
        if not isinstance(value, int) or isinstance(value, bool):
            return None
        member = int.__new__(cls, value)
        member._name_ = "E_{}".format(-value) if value < 0 else str(value)
        member._value_ = value
        return member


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

    ``status`` is the library's negative status, a :class:`Status`, and
    ``message`` its words: for a rejected code the sentence of
    valdrin_explain, which names the field, the symbols and the fault, else
    valdrin_strerror's. ``diagnosis`` is the :class:`Diagnosis` of a rejected
    code (then the error is a :class:`CodeError`), else None.
    """

    def __init__(self, status: int, message: str, diagnosis: Optional[Diagnosis] = None) -> None:
        super().__init__(message)
        self.status: Status = Status(status)
        self.message: str = message
        self.diagnosis: Optional[Diagnosis] = diagnosis

    def __str__(self) -> str:
        return self.message

    def __repr__(self) -> str:
        return "ValdrinError({!r}, {!r})".format(int(self.status), self.message)


class CodeError(ValdrinError):
    """A code string the library rejected: :func:`decrypt`,
    :func:`decrypt_bytes`, :func:`inspect`, :func:`decode` and :func:`likely`
    raise it (:func:`decrypt_many` gives it for the item), always with the
    :class:`Diagnosis` of the fault."""

    def __init__(self, status: int, message: str, diagnosis: Diagnosis) -> None:
        super().__init__(status, message, diagnosis)
        self.diagnosis: Diagnosis = diagnosis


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
        return _time_from_text(text)

    def datetime(self) -> _dt.datetime:
        """The reading as an aware datetime in UTC; ValueError past 9999."""
        return _dt.datetime(self.year, self.month, self.day, self.hour, self.minute, self.second,
                            self.millisecond * 1000, tzinfo=_dt.timezone.utc)

    def __str__(self) -> str:
        """The library's ISO 8601 text of the reading, 2024-05-17T19:35:00.000Z
        (a year past 9999 in five digits); the fields themselves for one that
        is no calendar time."""
        text = _native.time_to_text(self)
        if text is not None:
            return str(text)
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


def _library_names() -> List[str]:
    if sys.platform == "darwin":
        return ["libvaldrin.1.dylib", "libvaldrin.dylib"]
    return ["libvaldrin.so.1"]


def _source_root() -> Optional[str]:
    """The source tree this package lies in (bindings/python/valdrin), if it does."""
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(os.path.dirname(here)))
    return root if os.path.isfile(os.path.join(root, "include", "valdrin.h")) else None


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


def _build_tree_candidates(names: List[str]) -> List[str]:
    """The files of these names in build/*/ of the source tree this file
    lies in: the default preset first, then the rest newest first."""
    root = _source_root()
    build = os.path.join(root, "build") if root else ""
    if not root or not os.path.isdir(build):
        return []
    found = []
    for sub in sorted(os.listdir(build)):
        if _sanitized(os.path.join(build, sub)):
            continue
        for name in names:
            path = os.path.join(build, sub, name)
            if os.path.isfile(path):
                found.append(path)
    found.sort(key=lambda p: (os.path.relpath(p, build).split(os.sep)[0] != "default", -os.path.getmtime(p)))
    return found


#: The compiled module's file, by the name CMake gives it in a build tree.
_NATIVE_FILE = "_native.abi3.so"


def _import_native() -> types.ModuleType:
    """The compiled module: the file VALDRIN_EXTENSION names, when it is set
    (then nothing else), else the one in this package (a wheel or an
    install built it), else the one of a build of the source tree this
    package lies in (build/*/bindings/python/, build/default first)."""
    env = os.environ.get("VALDRIN_EXTENSION")
    tried = []
    if not env:
        try:
            return importlib.import_module(__name__ + "._native")
        except ImportError as e:
            tried.append("this package ({})".format(e))
    paths = [env] if env else _build_tree_candidates([os.path.join("bindings", "python", _NATIVE_FILE)])
    for path in paths:
        spec = importlib.util.spec_from_file_location(__name__ + "._native", path)
        if spec is None or spec.loader is None or not os.path.isfile(path):
            tried.append("{} (no such file)".format(path))
            continue
        module = importlib.util.module_from_spec(spec)
        try:
            spec.loader.exec_module(module)
        except ImportError as e:
            tried.append("{} ({})".format(path, e))
            continue
        sys.modules[spec.name] = module
        return module
    if not env:
        tried.append("the build tree (no build/*/bindings/python/{})".format(_NATIVE_FILE))
    raise ImportError("valdrin: no compiled module _native; tried: {}. Install the package with pip, or build "
                      "the source tree (cmake --preset default && cmake --build --preset default), or set "
                      "VALDRIN_EXTENSION to the module's path.".format("; ".join(tried)))


_native = _import_native()
_lock = threading.Lock()
_lib_path: Optional[str] = None


def _load() -> None:
    """Loads the library on first use, as the module's documentation says."""
    global _lib_path
    with _lock:
        if _native.loaded():
            return
        tried = []
        env = os.environ.get("VALDRIN_LIBRARY")
        bundled = _bundled()
        candidates = [bundled] if bundled else []
        if env:
            candidates.append(env)
        else:
            candidates += _library_names() + _build_tree_candidates(_library_names())
        for candidate in candidates:
            try:
                version = _native.load(candidate, _VERSION)
            except OSError as e:
                tried.append("{} ({})".format(candidate, e))
                continue
            except AttributeError as e:
                tried.append("{} (not libvaldrin: {})".format(candidate, e))
                continue
            if not _native.loaded():
                tried.append("{} (version {}, this binding is {})".format(candidate, version, _VERSION))
                continue
            _lib_path = candidate
            return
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
    return str(_native.version())


def _strerror(status: int) -> str:
    return str(_native.strerror(status))


def _error(status: int) -> ValdrinError:
    return ValdrinError(status, _strerror(status))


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
# the caller's characters. The compiled module reads a str code the same way.
_STAND_IN = 0x1A


class _Code(NamedTuple):
    data: bytes         # one byte per character (of a str) or byte (of bytes)
    chars: Optional[str]  # the caller's str, or None for bytes


def _code_bytes(code: Text, index: Optional[int] = None) -> _Code:
    if isinstance(code, str):
        return _Code(bytes(c if c < 0x80 else _STAND_IN for c in map(ord, code)), code)
    if isinstance(code, (bytes, bytearray, memoryview)):
        return _Code(bytes(code), None)
    raise TypeError("{} must be str or bytes, not {}".format(
        "code" if index is None else "codes[{}]".format(index), type(code).__name__))


def _explain(code: _Code) -> Tuple[Diagnosis, str]:
    """valdrin_explain of the code's bytes, zeros and all: the diagnosis and
    the sentence ('' when nothing is wrong)."""
    status, field, position, length, raw = _native.explain(code.data)
    sentence = raw.decode("latin-1")
    diagnosis = Diagnosis(Status(status), Field(field), position, length)
    if code.chars is not None and diagnosis.status == Status.E_SYMBOL:
        # The library names the stand-in it was given; the caller's
        # character is what the caller sees there.
        char = code.chars[diagnosis.position - 1]
        stand_in = "byte 0x{:02X} ".format(_STAND_IN)
        if ord(char) >= 0x80 and sentence.startswith(stand_in):
            sentence = "{!r} (U+{:04X}) {}".format(char, ord(char), sentence[len(stand_in):])
    return diagnosis, sentence


def _code_error(status: Optional[int], code: Text) -> ValdrinError:
    """The error of a code the library rejected with ``status`` (None when
    it was not asked: a zero byte would cut the code short, and
    valdrin_explain alone reads every byte), with the library's diagnosis
    and sentence."""
    diagnosis, sentence = _explain(_code_bytes(code))
    if status is not None and diagnosis.status != status:  # the calls disagree: say what the call said
        return _error(status)
    return CodeError(diagnosis.status, sentence, diagnosis)


def _not_ascii(data: bytes) -> UnicodeDecodeError:
    try:
        data.decode("ascii")
    except UnicodeDecodeError as e:
        return UnicodeDecodeError("ascii", data, e.start, e.end,
                                  "the text is not ASCII; decrypt_bytes() gives its bytes")
    raise AssertionError("an ASCII text was taken for another")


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


When = Union[_dt.datetime, Reading]


def _time_from_text(text: str) -> Reading:
    """valdrin_time_from_text of an ISO 8601 text, or its error."""
    data = text.encode("ascii", "replace")  # a character outside ASCII is no part of a time
    if b"\0" in data:
        raise ValdrinError(Status.E_TIME_TEXT, "{}: {!r} holds a zero character".format(
            _strerror(Status.E_TIME_TEXT), text))
    status, reading, position = _native.time_from_text(data)
    if status == Status.E_TIME_TEXT:
        raise ValdrinError(status, "{}: {!r}, character {}".format(_strerror(status), text, position))
    _check(status)
    return reading  # type: ignore[no-any-return]


def _local_text(local: _dt.datetime, offset_minutes: int) -> str:
    """A local time to the millisecond and its offset east of UTC, as the
    library reads an ISO 8601 time."""
    sign = "-" if offset_minutes < 0 else "+"
    hours, minutes = divmod(abs(offset_minutes), 60)
    return "{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}{}{:02d}:{:02d}".format(
        local.year, local.month, local.day, local.hour, local.minute, local.second, local.microsecond // 1000,
        sign, hours, minutes)


def _utc_reading(when: When) -> Reading:
    """The library's reading of a datetime (in UTC) or of a Reading. The
    compiled module reads a Reading of ints, and a naive or UTC datetime,
    itself, as this does."""
    if isinstance(when, Reading):
        for name, value in zip(Reading._fields, when):
            if not isinstance(value, int) or isinstance(value, bool):
                raise TypeError("Reading.{} must be int, not {}".format(name, type(value).__name__))
        if not all(0 <= value <= 0xFFFF for value in when):
            raise _error(Status.E_CLOCK)  # no valdrin_time holds it, so no calendar time is it
        return Reading(*(int(v) for v in when))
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
    return Reading(when.year, when.month, when.day, when.hour, when.minute, when.second, when.microsecond // 1000)


def _past_datetime(start: Reading) -> ValdrinError:
    return ValdrinError(Status.E_NOT_CARRIED, "the text is not carried from {} to the end of {}, the last year a "
                        "datetime holds; start from a valdrin.Reading to go on".format(start, _dt.MAXYEAR))


_native.setup(_load, lambda code, index: _code_bytes(code, index).data, _text_bytes, _code_error, _error, _not_ascii,
              _utc_reading, _past_datetime, Reading, _dt.datetime, _dt.timezone.utc)

# The calls made many times are the compiled module's own, with no Python
# frame between the caller and the library: their documentation is there.
if TYPE_CHECKING:
    def encrypt(text: Text) -> str: ...
    def encrypt_at(text: Text, when: When) -> str: ...
    @overload
    def encrypt_from(text: Text, when: _dt.datetime) -> Tuple[str, _dt.datetime]: ...
    @overload
    def encrypt_from(text: Text, when: Reading) -> Tuple[str, Reading]: ...
    def encrypt_from(text: Text, when: When) -> Tuple[str, When]: ...
    def decrypt(code: Text) -> str: ...
    def decrypt_bytes(code: Text) -> bytes: ...
    def decrypt_many(codes: Iterable[Text]) -> List[Union[str, ValueError]]: ...
else:
    encrypt = _native.encrypt
    encrypt_at = _native.encrypt_at
    encrypt_from = _native.encrypt_from
    decrypt = _native.decrypt
    decrypt_bytes = _native.decrypt_bytes
    decrypt_many = _native.decrypt_many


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
    return tuple(_native.readings((_int("key", key), _int("multiplier", multiplier), _int("addend", addend))))


def inspect(code: Text) -> Params:
    """The code parameters a code string's header carries, and the UTC times
    that give them (see :class:`Params`). The length, the symbols and the
    header are checked as :func:`decrypt` checks them; the body is not
    deciphered."""
    key, multiplier, addend = _native.inspect(code)
    made = tuple(r.datetime() for r in readings(key, multiplier, addend) if r.year <= _dt.MAXYEAR)
    return Params(key, multiplier, addend, made)


def decode(code: Text) -> Decoded:
    """The text of a code string, as bytes, and whether it is suspect: a
    text that no device ID can be (a byte outside printable ASCII, a space,
    a comma) most likely comes from a mistyped code, and ``suspect`` then
    gives the first byte at fault with the library's sentence. Rejects what
    :func:`decrypt_bytes` rejects, as it does."""
    text = decrypt_bytes(code)
    at = _native.suspect(text)
    if at == 0:
        return Decoded(text, None)
    return Decoded(text, Suspect(at, text[at - 1], _explain(_code_bytes(code))[1]))


def suspect(text: Text) -> int:
    """The 1-based position of the first byte of ``text`` that no device ID
    holds (201, past the longest device ID, for a longer text), or 0 when it
    can be a device ID. Device and instance IDs are printable ASCII without
    space or comma, at most 200 characters. ``text`` is taken as
    :func:`encrypt` takes it."""
    return int(_native.suspect(text))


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
    return tuple(Suggestion(c.decode("ascii"), t.decode("latin-1"), Edit(e), p)
                 for c, t, e, p in _native.suggest(data, max))


def likely(code: Union[Text, Params], now: Optional[When] = None) -> Optional[Likely]:
    """The reading a code string (or the :class:`Params` of one) was most
    likely made at, given the time ``now`` (a datetime or a
    :class:`Reading`; the current UTC time when None): the latest reading at
    or before ``now`` plus five minutes, else the earliest after it, with the
    readings the code cannot tell from it (see :class:`Likely`). None for
    parameters that no reading gives. The code is checked as
    :func:`inspect` checks it."""
    if isinstance(code, Params):
        params = (_int("key", code.key), _int("multiplier", code.multiplier), _int("addend", code.addend))
    else:
        params = _native.inspect(code)
    t = _utc_reading(_dt.datetime.now(_dt.timezone.utc) if now is None else now)
    found = _native.likely(params, t)
    if not found:
        return None
    return Likely(found[0], tuple(found[1:]))


# Flags of valdrin_read_next (VALDRIN_READ_*).
_READ_STRICT, _READ_LIKELY, _READ_HEADER = 1, 2, 4
# Bytes read from a file at a time.
_READ_CHUNK = 1 << 16

#: A text, or a file object open in text or binary mode.
Source = Union[str, bytes, bytearray, memoryview, io.IOBase, Any]


def _chunks(source: Source) -> Iterator[bytes]:
    """The bytes of a text, or of a file a part at a time (a text file's
    characters in UTF-8, a byte it could not decode given back)."""
    if isinstance(source, str):
        return iter([source.encode("utf-8", "surrogateescape")])
    if isinstance(source, (bytes, bytearray, memoryview)):
        return iter([bytes(source)])
    read: Any = getattr(source, "read", None)
    if not callable(read):
        raise TypeError("source must be str, bytes or a file object, not " + type(source).__name__)

    def parts() -> Iterator[bytes]:
        while True:
            data = read(_READ_CHUNK)
            if not data:
                return
            yield data.encode("utf-8", "surrogateescape") if isinstance(data, str) else bytes(data)
    return parts()


def read_lines(source: Source, *, strict: bool = False, likely: bool = False, now: Optional[When] = None,
               header: bool = False) -> Iterator[Dict[str, Any]]:
    """The records of the lines of ``source`` (a str, bytes, or a file
    object open in text or binary mode, read a part at a time), as the
    library reads lines people paste: white space and invisible characters
    around and in a code dropped, look-alike symbols mapped, a code found in
    a longer line or wrapped over two, and every change said; each item's
    record is the library's JSON object (``{"line": 3, "ok": true, "text":
    ...}``), as ``valdrin decrypt --json`` writes it, as a dict. Blank lines
    are no items: they have no record, and the lines are counted with them.

    ``strict`` refuses a line that needed cleaning or finding and a text no
    device ID can be; ``likely`` adds the reading each code was most likely
    made at, judged from ``now`` (a datetime or a Reading; the current UTC
    time when None); ``header`` reads a code whose header is sound even when
    its body is not, as :func:`inspect` does. The library reads the text
    with the GIL released."""
    if now is not None and not likely:
        raise ValueError("now is the time the likely reading is judged from: give it with likely=True")
    flags = (_READ_STRICT if strict else 0) | (_READ_LIKELY if likely else 0) | (_READ_HEADER if header else 0)
    t = _utc_reading(_dt.datetime.now(_dt.timezone.utc) if now is None else now) if likely else None
    chunks = _chunks(source)
    return _read(chunks, flags, t)


def _read(chunks: Iterator[bytes], flags: int, now: Optional[Reading]) -> Iterator[Dict[str, Any]]:
    pending, number = b"", 0
    for chunk in chunks:
        pending += chunk
        records, taken, number = _native.read_records(pending, flags, now, number, True)
        pending = pending[taken:]
        for r in records:
            yield _record(r)
    records, _, number = _native.read_records(pending, flags, now, number, False)
    for r in records:
        yield _record(r)


def _record(text: str) -> Dict[str, Any]:
    record: Dict[str, Any] = json.loads(text)
    return record
