# SPDX-License-Identifier: MIT
"""Tests of the Python binding against a built or installed libvaldrin.

    VALDRIN_LIBRARY=build/default/libvaldrin.so.1 PYTHONPATH=bindings/python \
        python3 -m unittest discover -s bindings/python/tests

VALDRIN_VECTORS names the vector file (default: tests/vectors.txt of the
source tree); VALDRIN_SEED repeats a run of the generated cases; VALDRIN_CLI
names a valdrin tool whose inspect output is compared with the binding's;
VALDRIN_ALPHABET (or VALDRIN_ALPHABET_HEX) and VALDRIN_MASTER ("key,mul,add")
name the library's build settings, when they are not the defaults.
"""

import datetime as dt
import io
import json
import os
import random
import re
import subprocess
import sys
import unittest

import valdrin
from valdrin import Field, Status, ValdrinError

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
UTC = dt.timezone.utc
SEED = int(os.environ.get("VALDRIN_SEED", random.SystemRandom().randrange(2**32)))
print("valdrin binding tests: seed {} (VALDRIN_SEED={} repeats), library {}".format(
    SEED, SEED, valdrin.library_path()), file=sys.stderr)

ID = "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00"
READING = dt.datetime(2024, 5, 17, 13, 45, 30, 123000, tzinfo=UTC)


def unescape(field):
    """The vector file's escapes: '\\\\' and '\\xHH'."""
    out, i = bytearray(), 0
    while i < len(field):
        if field[i] == "\\":
            if field[i + 1] == "\\":
                out.append(0x5C)
                i += 2
            else:
                out.append(int(field[i + 2:i + 4], 16))
                i += 4
        else:
            out.append(ord(field[i]))
            i += 1
    return bytes(out)


def parse_reading(field):
    """A reading of the vector file as a valdrin.Reading (any year, any
    numbers), and as a datetime, or None when a datetime cannot hold it."""
    m = re.fullmatch(r"(\d+)-(\d+)-(\d+)T(\d+):(\d+):(\d+)\.(\d+)Z", field)
    reading = valdrin.Reading(*(int(g) for g in m.groups()))
    try:
        return reading, reading.datetime()
    except ValueError:
        return reading, None


def vector_rows():
    path = os.environ.get("VALDRIN_VECTORS", os.path.join(SOURCE, "tests", "vectors.txt"))
    rows = []
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rows.append((number, line.split("\t")))
    return path, rows


def library_settings():
    """The library's build settings as the harness names them, else the defaults."""
    master = os.environ.get("VALDRIN_MASTER", "55838,65279,50502")
    alphabet = os.environ.get("VALDRIN_ALPHABET", "_.:+-/=@~]")
    if os.environ.get("VALDRIN_ALPHABET_HEX"):
        alphabet = bytes.fromhex(os.environ["VALDRIN_ALPHABET_HEX"]).decode("latin-1")
    return alphabet, tuple(int(v) for v in master.split(","))


def random_text(rng, n, ascii_only):
    low = 0x20 if ascii_only else 1
    high = 0x7F if ascii_only else 256
    return bytes(rng.randrange(low, high) for _ in range(n))


def random_reading(rng):
    """A UTC time in the span whose codes are carried exactly."""
    first = dt.datetime(1892, 2, 4, tzinfo=UTC)
    span = (dt.datetime(2147, 3, 1, tzinfo=UTC) - first).total_seconds()
    t = first + dt.timedelta(seconds=rng.randrange(int(span)), milliseconds=rng.randrange(1000))
    return t


def encrypt_somewhere(text, t):
    """The code of text at t or the first following millisecond that carries
    it, and that time."""
    return valdrin.encrypt_from(text, t)


# The library inside the package, when a platform wheel put one there.
BUNDLED = valdrin._bundled()

# ID is not carried at READING itself; ID_AT is the first millisecond after it that carries it.
ID_CODE, ID_AT = encrypt_somewhere(ID, READING)


class VectorFile(unittest.TestCase):
    """The shared vector file, row by row."""

    @classmethod
    def setUpClass(cls):
        cls.path, cls.rows = vector_rows()
        settings = [f for _, f in cls.rows if f[0] == "settings"]
        if not settings:
            raise unittest.SkipTest("{} has no settings row".format(cls.path))
        f = settings[0]
        file_settings = (unescape(f[1]).decode("latin-1"), (int(f[2]), int(f[3]), int(f[4])))
        if file_settings != library_settings():
            raise unittest.SkipTest("{} is for other build settings than the library's".format(cls.path))

    def rows_of(self, kind):
        rows = [(n, f) for n, f in self.rows if f[0] == kind]
        return rows

    def test_encrypt_rows_are_reproduced_and_read_back(self):
        # Every text length, and the readings a header cannot tell apart
        # (rows with one code), are rows; here they go through the binding's
        # types: a Reading for every row, a datetime where one holds it.
        rows = self.rows_of("encrypt")
        self.assertTrue(rows, "no encrypt rows")
        for number, (_, text, reading, code) in rows:
            with self.subTest(line=number):
                text, code = unescape(text), unescape(code).decode("ascii")
                reading, t = parse_reading(reading)
                self.assertEqual(valdrin.decrypt_bytes(code), text)
                self.assertEqual(valdrin.encrypt_at(text, reading), code)
                self.assertEqual(valdrin.encrypt_from(text, reading), (code, reading))
                params = valdrin.inspect(code)
                self.assertIn(reading, valdrin.readings(*params[:3]))
                if t is not None:
                    self.assertEqual(valdrin.encrypt_at(text, t), code)
                    self.assertEqual(valdrin.encrypt_at(bytearray(text), t.replace(tzinfo=None)), code)
                    self.assertIn(t, params.made)

    def test_refuse_rows_are_refused(self):
        for number, (_, text, reading, status) in self.rows_of("refuse"):
            reading, _ = parse_reading(reading)
            with self.subTest(line=number), self.assertRaises(ValdrinError) as caught:
                valdrin.encrypt_at(unescape(text), reading)
            self.assertEqual(caught.exception.status, Status[status[len("VALDRIN_"):]])

    def test_decrypt_rows_give_their_text_or_status(self):
        for number, (_, code, text, status) in self.rows_of("decrypt"):
            with self.subTest(line=number):
                code, text = unescape(code), unescape(text)
                if status == "VALDRIN_OK":
                    self.assertEqual(valdrin.decrypt_bytes(code), text)
                    self.assertEqual(valdrin.check(code).status, Status.OK)
                else:
                    with self.assertRaises(ValdrinError) as caught:
                        valdrin.decrypt_bytes(code)
                    self.assertEqual(caught.exception.status, Status[status[len("VALDRIN_"):]])
                    self.assertEqual(caught.exception.diagnosis, valdrin.check(code))


class RoundTrip(unittest.TestCase):
    def test_texts_as_str_and_bytes(self):
        # Every length is a vector row; here the types a text comes in.
        rng = random.Random(SEED)
        data = random_text(rng, valdrin.TEXT_MAX, ascii_only=False)
        for text in (data, bytearray(data), memoryview(data)):
            with self.subTest(type=type(text).__name__):
                code = valdrin.encrypt(text)
                self.assertIsInstance(code, str)
                self.assertEqual(valdrin.decrypt_bytes(code), data)
        text = random_text(rng, valdrin.TEXT_MAX, ascii_only=True).decode("ascii")
        self.assertEqual(valdrin.decrypt(valdrin.encrypt(text)), text)
        self.assertIsInstance(valdrin.decrypt(valdrin.encrypt(text)), str)
        self.assertIsInstance(valdrin.decrypt_bytes(valdrin.encrypt(text)), bytes)

    def test_code_accepted_as_str_and_bytes(self):
        code = valdrin.encrypt(ID)
        self.assertEqual(valdrin.decrypt(code.encode("ascii")), ID)
        self.assertEqual(valdrin.decrypt(memoryview(code.encode("ascii"))), ID)
        self.assertEqual(valdrin.inspect(code), valdrin.inspect(code.encode("ascii")))


class TimeText(unittest.TestCase):
    # The library's rules for time texts are tested with the library; these
    # check what the binding makes of its answers.
    def test_a_reading_from_its_text_and_back(self):
        for given, reading in (("2024-05-17T13:45:30.123Z", valdrin.Reading(2024, 5, 17, 13, 45, 30, 123)),
                               ("2024-03-01T01:00:00+02:00", valdrin.Reading(2024, 2, 29, 23, 0, 0, 0)),
                               ("30827-12-31T23:59:59.999Z", valdrin.Reading(30827, 12, 31, 23, 59, 59, 999))):
            with self.subTest(given=given):
                got = valdrin.Reading.from_text(given)
                self.assertIsInstance(got, valdrin.Reading)
                self.assertEqual(got, reading)
                self.assertEqual(valdrin.Reading.from_text(str(got)), got)
                self.assertEqual(valdrin.encrypt_at("", got), valdrin.encrypt_at("", reading))

    def test_errors(self):
        for given, status, words in (("2024-05-17T24:00:00Z", Status.E_TIME_TEXT, "character 12"),
                                     ("2024-05-17T13:45:30.1234Z", Status.E_TIME_TEXT, "character 24"),
                                     ("2024-05-17T13:45:30", Status.E_TIME_TEXT, "character 20"),
                                     ("2024-05-17T13:45:30\u00e9", Status.E_TIME_TEXT, "character 20"),
                                     ("2024-05-17T13:45:30Z\0", Status.E_TIME_TEXT, "zero"),
                                     ("1600-12-31T23:59:59.999Z", Status.E_CLOCK, "calendar"),
                                     ("99999-01-01T00:00:00Z", Status.E_CLOCK, "calendar")):
            with self.subTest(given=given):
                with self.assertRaises(ValdrinError) as caught:
                    valdrin.Reading.from_text(given)
                self.assertEqual(caught.exception.status, status)
                self.assertIn(words, caught.exception.message)
        with self.assertRaises(TypeError):
            valdrin.Reading.from_text(b"2024-05-17T13:45:30Z")  # type: ignore[arg-type]

    def test_str_of_a_reading_that_is_no_calendar_time(self):
        for fields in ((2024, 13, 1, 0, 0, 0, 0), (2024, 5, 17, 0, 0, 0, 1.5), (70000, 1, 1, 0, 0, 0, 0)):
            self.assertEqual(str(valdrin.Reading(*fields)), repr(valdrin.Reading(*fields)))


class EncryptAt(unittest.TestCase):
    def test_same_text_same_reading_same_code(self):
        self.assertEqual(valdrin.encrypt_at(ID, ID_AT), ID_CODE)
        self.assertEqual(valdrin.encrypt_at(ID, ID_AT), ID_CODE)

    def test_aware_times_are_converted_to_utc(self):
        for hours in (-11, -3.5, 2, 5.75, 14):
            zone = dt.timezone(dt.timedelta(hours=hours))
            with self.subTest(offset=hours):
                self.assertEqual(valdrin.encrypt_at(ID, ID_AT.astimezone(zone)), ID_CODE)

    def test_naive_times_are_utc(self):
        self.assertEqual(valdrin.encrypt_at(ID, ID_AT.replace(tzinfo=None)), ID_CODE)

    def test_microseconds_are_cut_to_milliseconds(self):
        self.assertEqual(valdrin.encrypt_at(ID, ID_AT + dt.timedelta(microseconds=999)), ID_CODE)

    def test_a_reading_that_does_not_carry_the_text(self):
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at(ID, READING)
        self.assertEqual(caught.exception.status, Status.E_NOT_CARRIED)
        self.assertIn("millisecond", caught.exception.message)

    def test_aware_times_at_the_edges_of_datetime(self):
        # A datetime's fields hold years 1 to 9999 in its own zone; in UTC
        # the moment may lie in year 0 (no reading) or 10000 (a reading).
        east, west = dt.timezone(dt.timedelta(hours=5)), dt.timezone(dt.timedelta(hours=-5))
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at("", dt.datetime.min.replace(tzinfo=east))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)
        self.assertEqual(valdrin.encrypt_at("", dt.datetime.max.replace(tzinfo=west)),
                         valdrin.encrypt_at("", valdrin.Reading(10000, 1, 1, 4, 59, 59, 999)))
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at("", dt.datetime(1601, 1, 1, 4, 59, 59, 999999, tzinfo=east))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)
        self.assertEqual(valdrin.encrypt_at("", dt.datetime(1601, 1, 1, 5, tzinfo=east)),
                         valdrin.encrypt_at("", valdrin.Reading(1601, 1, 1, 0, 0, 0, 0)))

    def test_offsets_in_seconds_at_the_edges_of_datetime(self):
        # An offset with seconds, whose UTC moment lies past datetime's
        # years: the part under a minute comes off before the library takes
        # the rest.
        west = dt.timezone(dt.timedelta(hours=-5, seconds=-30))
        self.assertEqual(valdrin.encrypt_at("", dt.datetime(9999, 12, 31, 23, 0, 0, tzinfo=west)),
                         valdrin.encrypt_at("", valdrin.Reading(10000, 1, 1, 4, 0, 30, 0)))
        east = dt.timezone(dt.timedelta(hours=5, seconds=30))
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at("", dt.datetime.min.replace(tzinfo=east))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at("", dt.datetime.max.replace(tzinfo=west))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)

    def test_readings_past_9999(self):
        # readings() lists readings to 30827; each, given back, makes its header.
        found = valdrin.readings(999, 0, 10989)
        late = [r for r in found if r.year > 9999]
        self.assertTrue(late)
        for r in found[:3] + tuple(late[-3:]):
            with self.subTest(reading=str(r)):
                code = valdrin.encrypt_at("", r)
                self.assertEqual(valdrin.inspect(code)[:3], (999, 0, 10989))
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at("", valdrin.Reading(30828, 1, 1, 0, 0, 0, 0))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)

    def test_readings_no_valdrin_time_holds(self):
        # Each field of the library's reading is 16 bits: nothing is cut to fit.
        for fields in ((2024 + 65536, 5, 17, 0, 0, 0, 0), (2024, 5, 17, 0, 0, 0, -1),
                       (2024, 5, 17, 0, 0, 0, 2**70)):
            with self.subTest(fields=fields), self.assertRaises(ValdrinError) as caught:
                valdrin.encrypt_at("", valdrin.Reading(*fields))
            self.assertEqual(caught.exception.status, Status.E_CLOCK)
        with self.assertRaises(TypeError):
            valdrin.encrypt_at("", valdrin.Reading(2024, 5, 17, 0, 0, 0, 1.5))
        with self.assertRaises(TypeError):
            valdrin.encrypt_at("", (2024, 5, 17, 0, 0, 0, 0))

    def test_years_outside_the_clock(self):
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_at(ID, dt.datetime(1600, 12, 31, 23, 59, 59))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)
        encrypt_somewhere("ACPI", dt.datetime(1601, 1, 1))


class EncryptFrom(unittest.TestCase):
    def test_the_time_it_gives_makes_the_code(self):
        rng = random.Random(SEED + 4)
        for _ in range(200):
            text = random_text(rng, rng.randrange(valdrin.TEXT_MAX + 1), ascii_only=False)
            start = random_reading(rng)
            code, used = valdrin.encrypt_from(text, start)
            self.assertEqual(used.tzinfo, UTC)
            self.assertEqual(used.microsecond % 1000, 0)
            self.assertTrue(dt.timedelta(0) <= used - start.replace(microsecond=start.microsecond // 1000 * 1000)
                            <= dt.timedelta(seconds=60), (start, used))
            self.assertEqual(valdrin.encrypt_at(text, used), code)
            self.assertEqual(valdrin.decrypt_bytes(code), text)

    def test_the_result_takes_the_type_of_the_start(self):
        # A datetime start gives a datetime, so a text first carried past
        # 9999 (the last year a datetime holds) is refused, and no code is
        # made that the caller cannot be told the time of; a Reading start
        # gives a Reading, for every reading the library takes.
        end = dt.datetime(9999, 12, 31, 23, 59, 59, 999000)
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_from(b"\x03", end)
        self.assertEqual(caught.exception.status, Status.E_NOT_CARRIED)
        self.assertIn("9999", caught.exception.message)
        code, used = valdrin.encrypt_from(b"\x03", valdrin.Reading(9999, 12, 31, 23, 59, 59, 999))
        self.assertIsInstance(used, valdrin.Reading)
        self.assertEqual(used.year, 10000)
        self.assertEqual(valdrin.encrypt_at(b"\x03", used), code)
        self.assertEqual(valdrin.decrypt_bytes(code), b"\x03")
        code, used = valdrin.encrypt_from(b"\x01ACPI", valdrin.Reading(2024, 5, 17, 13, 45, 30, 0))
        self.assertEqual(used, valdrin.Reading(2024, 5, 17, 13, 45, 30, 512))
        self.assertEqual(valdrin.encrypt_from(b"\x01ACPI", used.datetime()), (code, used.datetime()))

    def test_refusals(self):
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_from("x" * 74, READING)
        self.assertEqual(caught.exception.status, Status.E_TEXT_LENGTH)
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt_from("ACPI", dt.datetime(1600, 12, 31, 23, 59, 59))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)
        with self.assertRaises(TypeError):
            valdrin.encrypt_from("ACPI", dt.date(2024, 5, 17))


class Check(unittest.TestCase):
    def test_the_field_and_symbols_at_fault(self):
        code = ID_CODE
        n = len(code)
        B, K, M, A, N = Field.BODY, Field.KEY, Field.MULTIPLIER, Field.ADDEND, Field.NONE
        cases = [  # code, status, field, position, length
            (code, Status.OK, N, 0, 0),
            ("", Status.E_CODE_LENGTH, N, 0, 0),
            (code[:38], Status.E_CODE_LENGTH, N, 0, 0),
            (code[:-1], Status.E_CODE_LENGTH, B, n - 2, 2),
            (code[:-2], Status.E_CODE_LENGTH, B, n - 2, 1),
            (code[:39] + "_.:" * 74, Status.E_CODE_LENGTH, B, 259, 3),
            ("x" + code[1:], Status.E_SYMBOL, K, 1, 1),
            (code[:17] + "A" + code[18:], Status.E_SYMBOL, M, 18, 1),
            (code[:17] + "\0" + code[18:], Status.E_SYMBOL, M, 18, 1),
            (code[:38] + " " + code[39:], Status.E_SYMBOL, A, 39, 1),
            (code[:40] + "\n" + code[41:], Status.E_SYMBOL, B, 41, 1),
            ("___" + code[3:], Status.E_HEADER, K, 1, 3),
            (code[:12] + "]]]" + code[15:], Status.E_HEADER, M, 13, 3),
            (code[:36] + "___" + code[39:], Status.E_HEADER, A, 37, 3),
            (code[:39] + "___" + code[42:], Status.E_BODY, B, 40, 3),
            (code[:-3] + "]]]", Status.E_BODY, B, n - 2, 3),
        ]
        for c, status, field, position, length in cases:
            with self.subTest(code=c, status=status):
                self.assertEqual(valdrin.check(c), (status, field, position, length))
                if status != Status.OK:
                    with self.assertRaises(ValdrinError) as caught:
                        valdrin.decrypt(c)
                    e = caught.exception
                    self.assertEqual(e.status, status)
                    self.assertEqual(e.diagnosis, (status, field, position, length))
                    self.assertEqual(e.message, valdrin.explain(c))
                    self.assertTrue(e.message)

    def test_positions_count_the_characters_of_a_str(self):
        # A str code's positions are those of the caller's characters, how
        # many bytes each would take in UTF-8 is no concern of theirs.
        code = valdrin.encrypt("x" * 21)
        self.assertEqual(len(code), 102)
        cases = [  # code, status, field, position, length
            (code[:5] + "\u00e9" + code[6:], Status.E_SYMBOL, Field.KEY, 6, 1),
            (code[:40] + "\U0001f600" + code[41:], Status.E_SYMBOL, Field.BODY, 41, 1),
            (code[:20] + "\udcff" + code[21:], Status.E_SYMBOL, Field.MULTIPLIER, 21, 1),
            (code[:-1] + "\u20ac", Status.E_SYMBOL, Field.BODY, 102, 1),
            (code + "\u00e9", Status.E_CODE_LENGTH, Field.BODY, 103, 1),
            (code[:-3] + "\u00e9\0", Status.E_CODE_LENGTH, Field.BODY, 100, 2),
        ]
        for c, status, field, position, length in cases:
            with self.subTest(code=c):
                self.assertEqual(valdrin.check(c), (status, field, position, length))
                with self.assertRaises(ValdrinError) as caught:
                    valdrin.decrypt(c)
                self.assertEqual(caught.exception.diagnosis, (status, field, position, length))
                with self.assertRaises(ValdrinError) as caught:
                    valdrin.inspect(c)
                self.assertEqual(caught.exception.status, status)

    def test_check_agrees_with_decrypt(self):
        rng = random.Random(SEED + 5)
        alphabet, _ = library_settings()
        for _ in range(2000):
            n = rng.choice([0, 1, 38, 39, 40, 41, 42, 45, 60, 258, 259])
            code = "".join(rng.choice(alphabet) for _ in range(n))
            d = valdrin.check(code)
            try:
                valdrin.decrypt_bytes(code)
                self.assertEqual(d.status, Status.OK, code)
            except ValdrinError as e:
                self.assertEqual(e.status, d.status, code)
                self.assertEqual(e.diagnosis, d, code)


class Inspect(unittest.TestCase):
    def test_made_is_the_readings_up_to_9999(self):
        # Which readings a header cannot tell apart is the library's (and the
        # vector rows'); made gives them as aware datetimes, up to 9999.
        rng = random.Random(SEED + 2)
        for _ in range(50):
            code, t = encrypt_somewhere(random_text(rng, rng.randrange(20), ascii_only=True), random_reading(rng))
            params = valdrin.inspect(code)
            self.assertIsInstance(params, valdrin.Params)
            found = valdrin.readings(*params[:3])
            self.assertEqual(params.made, tuple(r.datetime() for r in found if r.year <= 9999))
            self.assertIn(t, params.made)
            self.assertTrue(all(m.tzinfo == UTC for m in params.made))

    def test_readings_of_headers(self):
        # Addend 2816 with key 999 would need a negative time of day.
        self.assertEqual(valdrin.readings(999, 50000, 2816), ())
        found = valdrin.readings(999, 0, 10989)
        self.assertIsInstance(found, tuple)
        self.assertIn(valdrin.Reading(1869, 5, 21, 0, 0, 0, 999), found)
        self.assertEqual(list(found), sorted(found))
        self.assertTrue(all(isinstance(r, valdrin.Reading) and 1601 <= r.year <= 30827 for r in found))
        self.assertEqual(str(valdrin.Reading(1869, 5, 21, 0, 0, 0, 999)), "1869-05-21T00:00:00.999Z")
        self.assertEqual(str(valdrin.Reading(30182, 1, 5, 0, 0, 0, 999)), "30182-01-05T00:00:00.999Z")
        self.assertEqual(valdrin.Reading(1869, 5, 21, 0, 0, 0, 999).datetime(),
                         dt.datetime(1869, 5, 21, 0, 0, 0, 999000, tzinfo=UTC))
        # Past 9999 a reading has no datetime.
        late = [r for r in found if r.year > 9999]
        self.assertTrue(late)
        with self.assertRaises(ValueError):
            late[0].datetime()

    def test_readings_arguments(self):
        with self.assertRaises(TypeError):
            valdrin.readings(999, "0", 10989)
        with self.assertRaises(OverflowError):
            valdrin.readings(999, 2**31, 10989)
        self.assertEqual(valdrin.readings(-1, -1, -1), ())

    def test_params_fields(self):
        p = valdrin.inspect(valdrin.encrypt_at("", READING))
        self.assertEqual((p.key, p.multiplier, p.addend), (379, 48976, 24839))
        self.assertIsInstance(p, tuple)

    @unittest.skipUnless(os.environ.get("VALDRIN_CLI"), "VALDRIN_CLI names no valdrin tool")
    def test_same_times_as_the_command_line_tool(self):
        rng = random.Random(SEED + 3)
        codes = [encrypt_somewhere("USB", random_reading(rng))[0] for _ in range(200)]
        codes.append(ID_CODE)
        out = subprocess.run([os.environ["VALDRIN_CLI"], "inspect", "--json"], input="\n".join(codes) + "\n",
                             capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual(len(out), len(codes))
        for code, line in zip(codes, out):
            tool = json.loads(line)
            p = valdrin.inspect(code)
            self.assertEqual((tool["key"], tool["multiplier"], tool["addend"]), p[:3])
            # The tool lists every reading from 1601 to 30827 (the library's
            # valdrin_readings); the binding's made is the same list up to
            # 9999, the last year a datetime holds.
            made = [m.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (m.microsecond // 1000) for m in p.made]
            self.assertEqual([t for t in tool["readings"] if len(t) == len("9999-12-31T23:59:59.999Z")], made)


def mistyped(code):
    """The code with its first body symbol replaced by the next symbol of
    the alphabet: a typing slip."""
    alphabet, _ = library_settings()
    return code[:40] + alphabet[(alphabet.index(code[40]) + 1) % 10] + code[41:]


class Trust(unittest.TestCase):
    """The calls about what a text is for: the rules are the library's;
    here, what they give as Python values and errors."""

    def test_decode_flags_a_suspect_text(self):
        good = valdrin.decode(ID_CODE)
        self.assertIsInstance(good, valdrin.Decoded)
        self.assertEqual(good, (ID.encode(), None))
        code, _ = valdrin.encrypt_from(b"PCI\\VEN 8086", READING)
        odd = valdrin.decode(code)
        self.assertEqual(odd.text, b"PCI\\VEN 8086")
        self.assertIsInstance(odd.suspect, valdrin.Suspect)
        self.assertEqual(odd.suspect[:2], (8, 0x20))
        self.assertEqual(odd.suspect.message, valdrin.explain(code))
        self.assertTrue(odd.suspect.message)
        self.assertEqual(valdrin.explain(ID_CODE), "")
        self.assertEqual(valdrin.decode(code.encode()), odd)
        with self.assertRaises(ValdrinError) as caught:
            valdrin.decode(ID_CODE[:-1])
        self.assertEqual(caught.exception.diagnosis, valdrin.check(ID_CODE[:-1]))
        self.assertEqual(caught.exception.message, valdrin.explain(ID_CODE[:-1]))
        with self.assertRaises(TypeError):
            valdrin.decode(None)

    def test_suspect_positions(self):
        cases = [(ID, 0), ("", 0), (b"PCI\\VEN 8086", 8), (bytearray(b"a,b"), 2), (b"\x7f", 1), ("x" * 201, 201)]
        for text, position in cases:
            with self.subTest(text=text):
                self.assertEqual(valdrin.suspect(text), position)
        with self.assertRaises(TypeError):
            valdrin.suspect(5)
        with self.assertRaises(UnicodeEncodeError):
            valdrin.suspect("Ger\u00e4t")
        with self.assertRaises(ValueError):
            valdrin.suspect(b"a\0b")

    def test_suggestions_are_codes_with_their_texts(self):
        slip = mistyped(ID_CODE)
        found = valdrin.suggest(slip, max=100)
        self.assertIsInstance(found, tuple)
        self.assertTrue(found)
        self.assertIn(ID_CODE, [s.code for s in found])
        for s in found:
            self.assertIsInstance(s, valdrin.Suggestion)
            self.assertIsInstance(s.edit, valdrin.Edit)
            self.assertIsInstance(s.position, int)
            self.assertEqual(valdrin.decrypt(s.code), s.text)
            self.assertEqual(valdrin.suspect(s.text), 0)
        self.assertEqual(valdrin.suggest(slip.encode(), max=100), found)
        self.assertEqual(valdrin.suggest(slip, max=1), found[:1])
        self.assertEqual(valdrin.suggest(slip, max=0), ())
        self.assertLessEqual(len(valdrin.suggest(slip)), 10)
        self.assertEqual(valdrin.suggest(ID_CODE), ())
        for bad, error in ((-1, ValueError), (1.5, TypeError), (True, TypeError)):
            with self.subTest(max=bad), self.assertRaises(error):
                valdrin.suggest(slip, max=bad)

    def test_a_foreign_character_is_replaced_where_the_caller_sees_it(self):
        for char in ("\u2013", "\0", "A"):
            code = ID_CODE[:40] + char + ID_CODE[41:]
            with self.subTest(char=char):
                found = valdrin.suggest(code, max=100)
                self.assertIn((ID_CODE, ID, valdrin.Edit.REPLACE, 41), [tuple(s) for s in found])

    def test_likely_readings(self):
        code, made = valdrin.encrypt_from("USB", dt.datetime(2024, 5, 17, 19, 35, tzinfo=UTC))
        params = valdrin.inspect(code)
        now = made + dt.timedelta(minutes=10)
        got = valdrin.likely(code, now)
        self.assertIsInstance(got, valdrin.Likely)
        self.assertIsInstance(got.reading, valdrin.Reading)
        self.assertIsInstance(got.alternatives, tuple)
        every = valdrin.readings(*params[:3])
        self.assertIn(got.reading, every)
        self.assertTrue(all(r in every for r in got.alternatives))
        self.assertNotIn(got.reading, got.alternatives)
        # The same question in each form the binding takes.
        self.assertEqual(valdrin.likely(params, now), got)
        self.assertEqual(valdrin.likely(code.encode(), now.replace(tzinfo=None)), got)
        self.assertEqual(valdrin.likely(code, now.astimezone(dt.timezone(dt.timedelta(hours=-7)))), got)
        self.assertEqual(valdrin.likely(code, valdrin.Reading(*now.timetuple()[:6], now.microsecond // 1000)), got)
        self.assertIsInstance(valdrin.likely(code), valdrin.Likely)
        self.assertIsNone(valdrin.likely(valdrin.Params(999, 50000, 2816, ()), now))
        with self.assertRaises(ValdrinError) as caught:
            valdrin.likely(code, valdrin.Reading(2024, 13, 1, 0, 0, 0, 0))
        self.assertEqual(caught.exception.status, Status.E_CLOCK)
        with self.assertRaises(ValdrinError) as caught:
            valdrin.likely(code[:-1] + "A", now)
        self.assertEqual(caught.exception.status, Status.E_SYMBOL)
        with self.assertRaises(TypeError):
            valdrin.likely(code, "2024-05-17")
        with self.assertRaises(TypeError):
            valdrin.likely(valdrin.Params("1", 2, 3, ()), now)


class Wording(unittest.TestCase):
    """The shared wording table (tests/wording.txt): each code's sentence,
    as the binding shows it: the message of decrypt's error for a rejected
    code, the suspect's message for a suspect text, nothing for a sound one."""

    @classmethod
    def setUpClass(cls):
        path = os.environ.get("VALDRIN_WORDING", os.path.join(SOURCE, "tests", "wording.txt"))
        if not os.path.isfile(path):
            raise unittest.SkipTest("no wording table at " + path)
        with open(path, encoding="latin-1") as f:
            rows = [(n, line.rstrip("\n").split("\t")) for n, line in enumerate(f, 1)
                    if line.strip() and not line.startswith("#")]
        settings = [f for _, f in rows if f[0] == "settings"]
        if settings and (unescape(settings[0][1]).decode("latin-1"),
                         tuple(int(v) for v in settings[0][2:5])) != library_settings():
            raise unittest.SkipTest("{} is for other build settings than the library's".format(path))
        cls.rows = [(n, unescape(f[1]), unescape(f[2]).decode("latin-1")) for n, f in rows if f[0] == "explain"]
        if not cls.rows:
            raise unittest.SkipTest("{} has no explain rows".format(path))

    def test_every_sentence_through_the_binding(self):
        for number, code, sentence in self.rows:
            forms = [code] + ([code.decode("ascii")] if code.isascii() else [])
            for c in forms:
                with self.subTest(line=number, type=type(c).__name__):
                    self.assertEqual(valdrin.explain(c), sentence)
                    if valdrin.check(c).status != Status.OK:
                        with self.assertRaises(ValdrinError) as caught:
                            valdrin.decrypt_bytes(c)
                        self.assertEqual(caught.exception.message, sentence)
                        self.assertEqual(str(caught.exception), sentence)
                        continue
                    suspect = valdrin.decode(c).suspect
                    self.assertEqual(suspect.message if suspect else "", sentence)


class StrCopies(unittest.TestCase):
    """Python 3.8 and 3.9 give no pointer to a str's characters: the module
    copies them. The same cases with the copy, on any Python."""

    def test_the_copy_gives_what_the_pointer_gives(self):
        rng = random.Random(SEED + 2)
        texts = [random_text(rng, rng.randrange(0, 74), True).decode("ascii") for _ in range(200)]
        codes = [valdrin.encrypt_from(t, READING)[0] for t in texts]
        bad = [ID_CODE[:16] + "\u2013" + ID_CODE[17:], "_" * 300, ID_CODE[:-1], "x\0" + ID_CODE[2:]]
        with_pointer = (valdrin.decrypt_many(codes + bad), [valdrin.encrypt_from(t, READING) for t in texts])
        was = valdrin._native.str_pointers(False)
        try:
            self.assertEqual(valdrin.decrypt_many(codes), texts)
            self.assertEqual([valdrin.decrypt(c) for c in codes], texts)
            got = valdrin.decrypt_many(codes + bad)
            self.assertEqual([valdrin.encrypt_from(t, READING) for t in texts], with_pointer[1])
        finally:
            valdrin._native.str_pointers(was)
        self.assertEqual([str(r) for r in got], [str(r) for r in with_pointer[0]])


class Batch(unittest.TestCase):
    """decrypt_many: per item what decrypt gives or raises, over batches
    longer than the module's chunk of 16,384, in every input form."""

    @classmethod
    def setUpClass(cls):
        rng = random.Random(SEED)
        cls.texts = [random_text(rng, rng.randrange(0, 74), True).decode("ascii") for _ in range(2500)]
        cls.codes = [valdrin.encrypt_from(t, random_reading(rng))[0] for t in cls.texts]

    def same_as_decrypt(self, codes):
        got = valdrin.decrypt_many(codes)
        self.assertEqual(len(got), len(codes))
        for i, (code, result) in enumerate(zip(codes, got)):
            try:
                want = valdrin.decrypt(code)
            except ValueError as e:
                self.assertIs(type(result), type(e), (i, code))
                self.assertEqual(str(result), str(e))
                if isinstance(e, ValdrinError):
                    self.assertEqual((result.status, result.diagnosis), (e.status, e.diagnosis))
            else:
                self.assertEqual(result, want, (i, code))

    def test_round_trip_in_every_form(self):
        self.assertEqual(valdrin.decrypt_many(self.codes), self.texts)
        self.assertEqual(valdrin.decrypt_many(self.codes * 7), self.texts * 7)
        self.assertEqual(valdrin.decrypt_many(c.encode() for c in self.codes), self.texts)
        self.assertEqual(valdrin.decrypt_many(tuple(bytearray(c.encode()) for c in self.codes)), self.texts)
        self.assertEqual(valdrin.decrypt_many([memoryview(c.encode()) for c in self.codes[:50]]), self.texts[:50])
        self.assertEqual(valdrin.decrypt_many([]), [])

    def test_each_fault_stays_with_its_item(self):
        rng = random.Random(SEED + 1)
        alphabet, _ = library_settings()
        codes = list(self.codes[:1500])
        for i in rng.sample(range(len(codes)), 300):
            code = codes[i]
            j = rng.randrange(len(code)) if code else 0
            codes[i] = rng.choice([
                code[:j] + rng.choice(alphabet + "#\u2013\0") + code[j + 1:],  # a symbol replaced
                code[:j] + code[j + 1:],                                    # one dropped
                code[:-3], "", "_" * 300, "\udcff" + code[1:],               # cut, empty, long, a surrogate
            ])
        codes = codes * 12  # 18,000: past the module's chunk of 16,384
        codes[16383] = ID_CODE[:16] + "\u00e9" + ID_CODE[17:]  # either side of the chunks' edge
        codes[16384] = "x\0" + ID_CODE[2:]
        codes.append(valdrin.encrypt_at(b"\xe9\x01", valdrin.encrypt_from(b"\xe9\x01", READING)[1]))  # not ASCII
        self.same_as_decrypt(codes)
        self.same_as_decrypt([c.encode("utf-8", "surrogatepass") for c in codes])
        errors = [r for r in valdrin.decrypt_many(codes) if isinstance(r, ValueError)]
        self.assertTrue(errors)
        self.assertTrue(all(isinstance(e, valdrin.CodeError) or isinstance(e, UnicodeDecodeError) for e in errors))

    def test_wrong_types(self):
        with self.assertRaisesRegex(TypeError, r"codes\[2\] must be str or bytes, not int"):
            valdrin.decrypt_many([ID_CODE, ID_CODE.encode(), 5])
        with self.assertRaises(TypeError):
            valdrin.decrypt_many(5)
        for one in (ID_CODE, ID_CODE.encode()):
            with self.assertRaisesRegex(TypeError, "not one code"):
                valdrin.decrypt_many(one)

    def test_threads_each_with_a_batch(self):
        from concurrent.futures import ThreadPoolExecutor
        shares = [self.codes[i::8] for i in range(8)]
        with ThreadPoolExecutor(8) as pool:
            got = list(pool.map(valdrin.decrypt_many, shares * 4))
        self.assertEqual(got, [self.texts[i::8] for i in range(8)] * 4)


class ReadLines(unittest.TestCase):
    """read_lines: the library's records of pasted lines, from a text or a
    file read in parts; the same records as the tool writes."""

    @classmethod
    def setUpClass(cls):
        rng = random.Random(SEED + 3)
        lines = []
        for _ in range(300):
            text = random_text(rng, rng.randrange(1, 40), True).decode("ascii").replace(" ", "_").replace(",", ";")
            code = valdrin.encrypt_from(text, random_reading(rng))[0]
            i = rng.randrange(1, len(code))
            lines.append(rng.choice([
                code, "  " + code + "\t", "\u00a0" + code, code[:i] + "\u200b" + code[i:],
                code.replace("-", "\u2013"), "ID: " + code + ".", code[:i], code + "#", "", " ",
                code[:i] + "\n" + code[i:],  # wrapped over two lines
            ]))
        lines.append("x" * 5000)  # longer than any line the library reads
        cls.text = "\r\n".join(lines[:150]) + "\r\n" + "\n".join(lines[150:]) + "\n\u2013"
        cls.now = valdrin.Reading(2024, 5, 17, 14, 0, 0, 0)
        cls.records = list(valdrin.read_lines(cls.text, likely=True, now=cls.now))

    def test_records(self):
        self.assertTrue(self.records)
        numbers = [r["line"] for r in self.records]
        self.assertEqual(numbers, sorted(set(numbers)))
        self.assertLessEqual(numbers[-1], self.text.count("\n") + 1)
        self.assertTrue(any(r["ok"] for r in self.records) and not all(r["ok"] for r in self.records))
        self.assertIn(Status.E_LINE_LENGTH, [r.get("status") for r in self.records])
        for r in self.records:
            if r["ok"]:
                self.assertEqual(bytes.fromhex(r["text_hex"]), r["text"].encode("latin-1"))
                self.assertIn("likely", r)

    def test_a_file_read_in_parts(self):
        class Trickle:
            def __init__(self, data, step):
                self.data, self.step = data, step

            def read(self, n):
                part, self.data = self.data[:min(n, self.step)], self.data[min(n, self.step):]
                return part

        data = self.text.encode("utf-8")
        for step in (1, 7, 4097, len(data)):
            with self.subTest(step=step):
                self.assertEqual(list(valdrin.read_lines(Trickle(data, step), likely=True, now=self.now)),
                                 self.records)
        self.assertEqual(list(valdrin.read_lines(io.StringIO(self.text, newline=""), likely=True, now=self.now)),
                         self.records)
        self.assertEqual(list(valdrin.read_lines(data, likely=True, now=self.now)), self.records)

    @unittest.skipUnless(os.environ.get("VALDRIN_CLI"), "VALDRIN_CLI names no valdrin tool")
    def test_the_same_records_as_the_tool(self):
        out = subprocess.run([os.environ["VALDRIN_CLI"], "decrypt", "--json", "--now", str(self.now)],
                             input=self.text.encode("utf-8"), capture_output=True, check=False).stdout
        tool = [json.loads(line) for line in out.decode("utf-8").splitlines() if line]
        self.assertEqual(self.records, tool)

    def test_flags_and_arguments(self):
        code = "  " + ID_CODE + "\u00a0"
        self.assertEqual([r["ok"] for r in valdrin.read_lines(code)], [True])
        self.assertEqual([r["ok"] for r in valdrin.read_lines(code, strict=True)], [False])
        self.assertNotIn("likely", next(valdrin.read_lines(ID_CODE)))
        self.assertEqual(list(valdrin.read_lines("")), [])
        with self.assertRaises(TypeError):
            valdrin.read_lines(5)
        with self.assertRaises(ValueError):
            valdrin.read_lines(ID_CODE, now=self.now)


class Errors(unittest.TestCase):
    def assertStatus(self, status, fn, *args):
        with self.assertRaises(ValdrinError) as caught:
            fn(*args)
        e = caught.exception
        self.assertEqual(e.status, status)
        self.assertIsInstance(e.status, Status)
        self.assertEqual(str(e), e.message)
        self.assertTrue(e.message and e.message != "unknown status", e.message)
        self.assertIsInstance(e, ValueError)
        return e

    def test_status_is_a_status_and_a_code_error_has_its_diagnosis(self):
        try:
            valdrin.decrypt("_")
        except valdrin.CodeError as e:
            self.assertIsInstance(e, ValdrinError)
            self.assertIs(type(e.status), Status)
            self.assertIsInstance(e.diagnosis, valdrin.Diagnosis)
        with self.assertRaises(ValdrinError) as caught:
            valdrin.encrypt("x" * 74)
        self.assertNotIsInstance(caught.exception, valdrin.CodeError)
        self.assertIs(caught.exception.status, Status.E_TEXT_LENGTH)
        # A status the binding does not name is a Status still.
        e = ValdrinError(-99, "later")
        self.assertIsInstance(e.status, Status)
        self.assertEqual((int(e.status), e.status.name), (-99, "E_99"))

    def test_library_rejections(self):
        code = ID_CODE
        cases = [
            ("text too long", Status.E_TEXT_LENGTH, valdrin.encrypt, "x" * 74),
            ("text too long at a time", Status.E_TEXT_LENGTH, valdrin.encrypt_at, b"x" * 74, ID_AT),
            ("code cut by one", Status.E_CODE_LENGTH, valdrin.decrypt, code[:-1]),
            ("code of 38 symbols", Status.E_CODE_LENGTH, valdrin.decrypt, code[:38]),
            ("empty code", Status.E_CODE_LENGTH, valdrin.decrypt, ""),
            ("code too long", Status.E_CODE_LENGTH, valdrin.decrypt, code[:39] + "_.:" * 74),
            ("white space around", Status.E_CODE_LENGTH, valdrin.decrypt, " " + code + "\n"),
            ("a letter", Status.E_SYMBOL, valdrin.decrypt, code[:17] + "A" + code[18:]),
            ("a zero character", Status.E_SYMBOL, valdrin.decrypt, code[:17] + "\0" + code[18:]),
            ("a non-ASCII character", Status.E_SYMBOL, valdrin.decrypt_bytes, code[:40] + "\xe9" + code[41:]),
            ("a header triplet 000", Status.E_HEADER, valdrin.decrypt, "___" + code[3:]),
            ("a body triplet 000", Status.E_BODY, valdrin.decrypt, code[:39] + "___" + code[42:]),
            ("a body triplet 999", Status.E_BODY, valdrin.decrypt, code[:39] + "]]]" + code[42:]),
            ("inspect of a cut code", Status.E_CODE_LENGTH, valdrin.inspect, code[:-2]),
            ("inspect of a header triplet 256", Status.E_HEADER, valdrin.inspect, code[:9] + ":/=" + code[12:]),
        ]
        for name, status, fn, *args in cases:
            with self.subTest(name):
                self.assertStatus(status, fn, *args)

    def test_wrong_types(self):
        for fn, arg in ((valdrin.encrypt, 5), (valdrin.encrypt, None), (valdrin.decrypt, 1.5),
                        (valdrin.decrypt_bytes, ["_"]), (valdrin.inspect, None)):
            with self.subTest(fn=fn.__name__, arg=arg), self.assertRaises(TypeError):
                fn(arg)
        with self.assertRaises(TypeError):
            valdrin.encrypt_at(ID, dt.date(2024, 5, 17))
        with self.assertRaises(TypeError):
            valdrin.encrypt_at(ID, "2024-05-17T13:45:30.123Z")

    def test_text_outside_ascii(self):
        with self.assertRaises(UnicodeEncodeError) as caught:
            valdrin.encrypt("USB\\Gerät")
        self.assertEqual(caught.exception.start, 7)
        self.assertIn("bytes", str(caught.exception))
        with self.assertRaises(UnicodeEncodeError):
            valdrin.encrypt_at("\u20ac", ID_AT)

    def test_zero_byte_in_a_text(self):
        for text, position in (("ab\0c", 3), (b"\0", 1), (bytearray(b"x\0"), 2)):
            with self.subTest(text=text), self.assertRaises(ValueError) as caught:
                valdrin.encrypt(text)
            self.assertNotIsInstance(caught.exception, ValdrinError)
            self.assertIn("zero byte (position {})".format(position), str(caught.exception))

    def test_decrypt_of_a_text_outside_ascii(self):
        data = b"USB\\Ger\xe4t"
        code = valdrin.encrypt(data)
        with self.assertRaises(UnicodeDecodeError) as caught:
            valdrin.decrypt(code)
        self.assertEqual(caught.exception.start, 7)
        self.assertIn("decrypt_bytes", str(caught.exception))
        self.assertEqual(valdrin.decrypt_bytes(code), data)

    def test_error_carries_the_library_message(self):
        # A rejected code: the library's sentence; any other fault: its
        # words for the status.
        e = self.assertStatus(Status.E_CODE_LENGTH, valdrin.decrypt, "_")
        self.assertEqual(repr(e), "ValdrinError(-4, {!r})".format(e.message))
        self.assertEqual(e.message, valdrin.explain("_"))
        self.assertEqual(e.message, valdrin.explain(b"_"))
        month13 = valdrin.Reading(2024, 13, 1, 0, 0, 0, 0)
        for fn, args in ((valdrin.encrypt, ("x" * 74,)), (valdrin.encrypt_at, ("", month13))):
            with self.assertRaises(ValdrinError) as caught:
                fn(*args)
            self.assertEqual(caught.exception.message,
                             valdrin._strerror(caught.exception.status))
            self.assertIsNone(caught.exception.diagnosis)

    def test_a_foreign_character_is_named_as_the_caller_wrote_it(self):
        # The library sees one byte for a character outside ASCII; the
        # sentence names the character at that position, not that byte.
        for char in ("\u00e9", "\u2013", "\U0001f600", "\udcff"):
            code = ID_CODE[:16] + char + ID_CODE[17:]
            with self.subTest(char=char), self.assertRaises(ValdrinError) as caught:
                valdrin.decrypt(code)
            e = caught.exception
            self.assertEqual(e.diagnosis, (Status.E_SYMBOL, Field.MULTIPLIER, 17, 1))
            self.assertIn("{!r} (U+{:04X})".format(char, ord(char)), e.message)
            self.assertIn("17", e.message)
            self.assertEqual(e.message, valdrin.explain(code))
        # A zero reaches the library as it is: a foreign byte at its place.
        code = ID_CODE[:16] + "\0" + ID_CODE[17:]
        self.assertEqual(valdrin.check(code), (Status.E_SYMBOL, Field.MULTIPLIER, 17, 1))
        self.assertEqual(valdrin.check(code.encode()), valdrin.check(code))
        self.assertEqual(valdrin.explain(code), valdrin.explain(code.encode()))


class Loading(unittest.TestCase):
    def run_python(self, code, **env):
        # The same copy of the package as this process imported.
        full = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(valdrin.__file__)), **env)
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=full)

    def test_the_setting_names_the_library(self):
        r = self.run_python("import valdrin; print(valdrin.library_path())",
                            VALDRIN_LIBRARY=valdrin.library_path())
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), valdrin.library_path())

    def test_a_wrong_setting_is_a_clear_error(self):
        if BUNDLED:
            self.skipTest("the package carries its library, which comes first")
        r = self.run_python("import valdrin; valdrin.encrypt('x')", VALDRIN_LIBRARY="/nonexistent/libvaldrin.so.1")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("OSError: valdrin: cannot load libvaldrin from VALDRIN_LIBRARY=/nonexistent/libvaldrin.so.1",
                      r.stderr)

    def test_the_copy_in_the_package_comes_first(self):
        if not BUNDLED:
            self.skipTest("the package carries no library")
        self.assertEqual(valdrin.library_path(), BUNDLED)
        r = self.run_python("import valdrin; valdrin.encrypt('x'); print(valdrin.library_path())",
                            VALDRIN_LIBRARY="/nonexistent/libvaldrin.so.1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), BUNDLED)

    def test_a_library_that_is_not_valdrin(self):
        import ctypes.util
        libm = ctypes.util.find_library("m")
        if not libm or BUNDLED:
            self.skipTest("no C math library to stand in, or the package carries its library")
        r = self.run_python("import valdrin; valdrin.decrypt('x')", VALDRIN_LIBRARY=libm)
        self.assertIn("not libvaldrin", r.stderr)

    def test_a_library_of_another_version(self):
        # A copy of the library whose version text ends in 9 in place of its last digit.
        if BUNDLED:
            self.skipTest("the package carries its library, which comes first")
        import tempfile
        with open(valdrin.library_path(), "rb") as f:
            data = f.read()
        version = valdrin.__version__.encode() + b"\0"
        self.assertEqual(data.count(b"\0" + version), 1, "the version text is not found once")
        other = data.replace(b"\0" + version, b"\0" + version[:-2] + b"9\0")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, os.path.basename(valdrin.library_path()))
            with open(path, "wb") as f:
                f.write(other)
            r = self.run_python("import valdrin; valdrin.encrypt('x')", VALDRIN_LIBRARY=path)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("version {}9, this binding is {}".format(valdrin.__version__[:-1], valdrin.__version__),
                      r.stderr)

    def test_a_package_without_a_version_takes_the_librarys(self):
        # The package folder alone, out of any tree and wheel: it knows no
        # version of its own, so any libvaldrin serves and names it.
        import shutil
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            shutil.copytree(os.path.dirname(valdrin.__file__), os.path.join(d, "valdrin"),
                            ignore=shutil.ignore_patterns("_version.py", "__pycache__", "*.so.1", "*.dll"))
            env = dict(os.environ, PYTHONPATH=d, VALDRIN_LIBRARY=valdrin.library_path())
            script = "import valdrin; print(not valdrin._native.loaded(), valdrin.__version__)"
            r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, cwd=d)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.split(), ["True", valdrin.library_version()])

    def test_import_does_not_load(self):
        r = self.run_python("import valdrin; print(not valdrin._native.loaded())", VALDRIN_LIBRARY="/nonexistent")
        self.assertEqual(r.stdout.strip(), "True", r.stderr)

    def test_threads_share_the_library(self):
        from concurrent.futures import ThreadPoolExecutor
        texts = ["USB\\VID_{:04X}&PID_{:04X}".format(i, i * 7 % 65536) for i in range(800)]

        def round_trip(text):
            return valdrin.decrypt(valdrin.encrypt(text))

        with ThreadPoolExecutor(8) as pool:
            self.assertEqual(list(pool.map(round_trip, texts)), texts)


class Package(unittest.TestCase):
    def test_docstring_examples(self):
        import doctest
        result = doctest.testmod(valdrin)
        self.assertGreater(result.attempted, 0)
        self.assertEqual(result.failed, 0)

    def test_help_documents_every_function(self):
        import pydoc
        text = pydoc.render_doc(valdrin, renderer=pydoc.plaintext)
        for name in valdrin.__all__:
            obj = getattr(valdrin, name)
            if callable(obj):
                with self.subTest(name=name):
                    self.assertTrue((obj.__doc__ or "").strip(), name + " has no docstring")
                    self.assertIn(name, text)
                    if not isinstance(obj, type):
                        self.assertIn(":func:`{}`".format(name), valdrin.__doc__)

    def test_the_library_is_the_bindings_version(self):
        self.assertEqual(valdrin.library_version(), valdrin.__version__)

    def test_typed(self):
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(valdrin.__file__), "py.typed")))

    def test_the_version_is_written_once(self):
        # The binding's version is VALDRIN_VERSION_STRING of the header: read
        # there in the source tree, written into a wheel's package from it.
        header = os.path.join(SOURCE, "include", "valdrin.h")
        package = os.path.dirname(valdrin.__file__)
        if os.path.isfile(header):
            with open(header) as f:
                m = re.search(r'#define VALDRIN_VERSION_STRING "([^"]+)"', f.read())
            self.assertEqual(valdrin.__version__, m.group(1))
        with open(os.path.join(package, "__init__.py")) as f:
            self.assertNotRegex(f.read(), r'"\d+\.\d+\.\d+')
        pyproject = os.path.join(SOURCE, "bindings", "python", "pyproject.toml")
        if os.path.isfile(pyproject):
            with open(pyproject) as f:
                text = f.read()
            self.assertNotRegex(text, r"(?m)^version\s*=")
            self.assertIn('dynamic = ["version"]', text)
        if os.path.isfile(os.path.join(package, "_version.py")):  # an installed wheel
            from importlib import metadata
            self.assertEqual(metadata.version("valdrin"), valdrin.__version__)

    def test_limits_match_the_header(self):
        header = os.path.join(SOURCE, "include", "valdrin.h")
        if not os.path.isfile(header):
            self.skipTest("no source tree")
        with open(header) as f:
            text = f.read()
        self.assertIn("#define VALDRIN_TEXT_MAX {}".format(valdrin.TEXT_MAX), text)
        self.assertIn("#define VALDRIN_CODE_MAX {}".format(valdrin.CODE_MAX), text)
        for status in Status:
            self.assertRegex(text, r"VALDRIN_{} = {}\b".format(status.name, int(status)))
        for edit in valdrin.Edit:
            self.assertRegex(text, r"VALDRIN_EDIT_{} = {}\b".format(edit.name, int(edit)))


if __name__ == "__main__":
    unittest.main()
