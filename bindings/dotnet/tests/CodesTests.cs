// SPDX-License-Identifier: MIT
using System;
using System.Collections.Generic;
using System.Text;
using System.Threading;
using NUnit.Framework;

namespace Valdrin.Tests
{
    // tests/vectors.txt through the binding, row by row and both ways.
    [TestFixture]
    public class VectorFile
    {
        private string path;
        private List<Row> rows;

        [TestFixtureSetUp]
        public void Read()
        {
            path = Tables.Path("VALDRIN_VECTORS", "tests/vectors.txt");
            rows = Tables.Read(path);
            if (!Tables.ForThisBuild(rows, path))
                Assert.Ignore(path + " is for other build settings than the library's");
        }

        private IEnumerable<Row> Kind(string kind)
        {
            int n = 0;
            foreach (Row r in rows)
            {
                if (r.Fields[0] == kind)
                {
                    Assert.AreEqual(4, r.Fields.Length, r.Where(path));
                    n++;
                    yield return r;
                }
            }
            Assert.Greater(n, 0, path + " has no " + kind + " rows");
        }

        [Test]
        public void EncryptRowsBothWays()
        {
            foreach (Row r in Kind("encrypt"))
            {
                byte[] text = Tables.Unescape(r.Fields[1]);
                Reading at = Tables.ParseReading(r.Fields[2]);
                string code = Tables.Latin1(Tables.Unescape(r.Fields[3]));
                Assert.AreEqual(code, Codes.EncryptAt(text, at), r.Where(path));
                Assert.AreEqual(text, Codes.DecryptBytes(code), r.Where(path));
                Assert.AreEqual(text, Codes.DecryptBytes(Tables.Unescape(r.Fields[3])), r.Where(path));
                Reading used;
                Assert.AreEqual(code, Codes.EncryptFrom(text, at, out used), r.Where(path));
                Assert.AreEqual(at, used, r.Where(path));
                Assert.AreEqual(Status.Ok, Codes.Check(code).Status, r.Where(path));
                Assert.Contains(at, Codes.Readings(Codes.Inspect(code)), r.Where(path));
            }
        }

        [Test]
        public void RefuseRows()
        {
            foreach (Row r in Kind("refuse"))
            {
                byte[] text = Tables.Unescape(r.Fields[1]);
                Reading at = Tables.ParseReading(r.Fields[2]);
                var e = Assert.Throws<ValdrinException>(() => Codes.EncryptAt(text, at), r.Where(path));
                Assert.AreEqual(Tables.StatusOf(r.Fields[3]), e.Status, r.Where(path));
                Assert.AreEqual(Codes.StatusText(e.Status), e.Message, r.Where(path));
                Assert.IsNull(e.Diagnosis, r.Where(path));
            }
        }

        [Test]
        public void DecryptRows()
        {
            foreach (Row r in Kind("decrypt"))
            {
                byte[] code = Tables.Unescape(r.Fields[1]);
                byte[] text = Tables.Unescape(r.Fields[2]);
                Status status = Tables.StatusOf(r.Fields[3]);
                Assert.AreEqual(status, Codes.Check(code).Status, r.Where(path));
                if (status == Status.Ok)
                {
                    Assert.AreEqual(text, Codes.DecryptBytes(code), r.Where(path));
                    continue;
                }
                var e = Assert.Throws<ValdrinException>(() => Codes.DecryptBytes(code), r.Where(path));
                Assert.AreEqual(status, e.Status, r.Where(path));
                Assert.That(e.Diagnosis.HasValue, r.Where(path));
                Assert.AreEqual(status, e.Diagnosis.Value.Status, r.Where(path));
                Assert.AreEqual(Codes.Explain(code), e.Message, r.Where(path));
            }
        }
    }

    // tests/wording.txt: the library's sentence for every fault, as the
    // binding hands it on.
    [TestFixture]
    public class WordingFile
    {
        [Test]
        public void EveryRowsSentence()
        {
            string path = Tables.Path("VALDRIN_WORDING", "tests/wording.txt");
            List<Row> rows = Tables.Read(path);
            if (!Tables.ForThisBuild(rows, path))
                Assert.Ignore(path + " is for other build settings than the library's");
            int n = 0;
            foreach (Row r in rows)
            {
                if (r.Fields[0] != "explain")
                    continue;
                n++;
                byte[] code = Tables.Unescape(r.Fields[1]);
                string sentence = Tables.Latin1(Tables.Unescape(r.Fields[2]));
                Assert.AreEqual(sentence, Codes.Explain(code), r.Where(path));
                // The same code as a string, where each character is its byte.
                if (Array.TrueForAll(code, b => b < 0x80))
                    Assert.AreEqual(sentence, Codes.Explain(Tables.Latin1(code)), r.Where(path));
                Diagnosis d = Codes.Check(code);
                if (d.Status != Status.Ok)
                {
                    var e = Assert.Throws<ValdrinException>(() => Codes.DecryptBytes(code), r.Where(path));
                    Assert.AreEqual(sentence, e.Message, r.Where(path));
                    Assert.AreEqual(d.Position, e.Diagnosis.Value.Position, r.Where(path));
                    Assert.AreEqual(d.Length, e.Diagnosis.Value.Length, r.Where(path));
                    Assert.AreEqual(d.Field, e.Diagnosis.Value.Field, r.Where(path));
                }
            }
            Assert.Greater(n, 0, path + " has no explain rows");
        }
    }

    // Generated texts and readings, seeded and printed.
    [TestFixture]
    public class RoundTrip
    {
        private static byte[] RandomText(Random rng, bool ascii)
        {
            var text = new byte[rng.Next(Codes.TextMax + 1)];
            for (int i = 0; i < text.Length; i++)
                text[i] = (byte)(ascii ? rng.Next(0x20, 0x7F) : rng.Next(1, 256));
            return text;
        }

        // A reading in the span whose codes are carried exactly.
        private static Reading RandomReading(Random rng)
        {
            var first = new DateTime(1892, 2, 4, 0, 0, 0, DateTimeKind.Utc);
            long span = (long)(new DateTime(2147, 3, 1, 0, 0, 0, DateTimeKind.Utc) - first).TotalSeconds;
            DateTime t = first.AddSeconds((long)(rng.NextDouble() * span)).AddMilliseconds(rng.Next(1000));
            return Reading.FromDateTime(t);
        }

        [Test]
        public void EncryptFromDecryptsToTheText()
        {
            Random rng = Tables.Seeded("RoundTrip");
            for (int i = 0; i < 400; i++)
            {
                bool ascii = i % 2 == 0;
                byte[] text = RandomText(rng, ascii);
                Reading from = RandomReading(rng);
                Reading used;
                string code = Codes.EncryptFrom(text, from, out used);
                string what = "text " + BitConverter.ToString(text) + " from " + from;
                Assert.AreEqual(39 + 3 * text.Length, code.Length, what);
                Assert.AreEqual(code, Codes.EncryptAt(text, used), what);
                Assert.AreEqual(text, Codes.DecryptBytes(code), what);
                if (ascii)
                {
                    string s = Encoding.ASCII.GetString(text);
                    Assert.AreEqual(s, Codes.Decrypt(code), what);
                    Assert.AreEqual(code, Codes.EncryptAt(s, used), what);
                }
                Likely likely = Codes.Likely(code, used);
                Assert.IsNotNull(likely, what);
                Assert.That(likely.Reading == used || new List<Reading>(likely.Alternatives).Contains(used),
                            what + ": the likely reading or its alternatives hold the one it was made at");
                Assert.AreEqual(Codes.TimeToText(used), used.ToString(), what);
                Assert.AreEqual(used, Reading.Parse(used.ToString()), what);
            }
        }

        [Test]
        public void EncryptNowDecryptsToTheText()
        {
            foreach (string id in new[] { "", "PCI\\VEN_8086&DEV_15B8", new string('x', Codes.TextMax) })
            {
                string code = Codes.Encrypt(id);
                Assert.AreEqual(id, Codes.Decrypt(code));
                Assert.AreEqual(Encoding.ASCII.GetBytes(id), Codes.DecryptBytes(Codes.Encrypt(Encoding.ASCII.GetBytes(id))));
            }
        }
    }

    // What the binding adds to the library's calls: its values, and each
    // way a call refuses.
    [TestFixture]
    public class Calls
    {
        private const string Id = "PCI\\VEN_8086&DEV_15B8";
        private static readonly Reading At = new Reading(2024, 5, 17, 13, 45, 30, 124);
        private const string IdCode =
            ":++:.]:-@:+~:+_://::/::::+::_~:+:::@:.._~..~_./._-=_+/.:-_@-.+=..._-_.=+....:].]=_+]_~/_//:_@.._.:._@-";

        [Test]
        public void TheReadmesCode()
        {
            Assert.AreEqual(IdCode, Codes.EncryptAt(Id, At));
            Assert.AreEqual(Id, Codes.Decrypt(IdCode));
            Likely likely = Codes.Likely(IdCode, Reading.Parse("2024-05-17T13:55:30Z"));
            Assert.AreEqual("2024-05-17T13:45:30.124Z", likely.Reading.ToString());
            Assert.AreEqual(new[] { "2024-05-17T13:45:30.380Z", "2024-05-17T14:22:30.124Z", "2024-05-17T14:22:30.380Z" },
                            Array.ConvertAll(new List<Reading>(likely.Alternatives).ToArray(), r => r.ToString()));
            CodeParams p = Codes.Inspect(IdCode);
            Assert.AreEqual(likely.Reading, Codes.Likely(p, Reading.Parse("2024-05-17T13:55:30Z")).Reading);
            Assert.Contains(At, Codes.Readings(p));
        }

        [Test]
        public void NullArguments()
        {
            Reading used;
            var calls = new Dictionary<string, TestDelegate> {
                { "Encrypt(string)", () => Codes.Encrypt((string)null) },
                { "Encrypt(byte[])", () => Codes.Encrypt((byte[])null) },
                { "EncryptAt", () => Codes.EncryptAt((string)null, At) },
                { "EncryptFrom", () => Codes.EncryptFrom((byte[])null, At, out used) },
                { "Decrypt", () => Codes.Decrypt(null) },
                { "DecryptBytes(string)", () => Codes.DecryptBytes((string)null) },
                { "DecryptBytes(byte[])", () => Codes.DecryptBytes((byte[])null) },
                { "Check", () => Codes.Check((string)null) },
                { "Explain", () => Codes.Explain((byte[])null) },
                { "Inspect", () => Codes.Inspect(null) },
                { "Suspect", () => Codes.Suspect((string)null) },
                { "Suggest", () => Codes.Suggest(null) },
                { "Likely", () => Codes.Likely((string)null) },
                { "TimeFromText", () => Codes.TimeFromText(null) },
            };
            foreach (var call in calls)
                Assert.Throws<ArgumentNullException>(call.Value, call.Key);
        }

        [TestCase("PCI\\VEN_é", "text: 'é' (U+00E9) at position 9 is not ASCII; pass bytes for bytes 128 to 255")]
        [TestCase("PCI\0", "text: a zero character (position 4) cannot be carried")]
        public void TextsTheLibraryCannotTake(string text, string message)
        {
            var e = Assert.Throws<ArgumentException>(() => Codes.EncryptAt(text, At));
            StringAssert.StartsWith(message, e.Message);
            Assert.AreEqual("text", e.ParamName);
            Assert.Throws<ArgumentException>(() => Codes.Encrypt(text));
            Assert.Throws<ArgumentException>(() => Codes.Suspect(text));
        }

        [Test]
        public void ZeroBytesInATextAreRefused()
        {
            var e = Assert.Throws<ArgumentException>(() => Codes.Encrypt(new byte[] { 0x41, 0, 0x42 }));
            StringAssert.StartsWith("text: a zero byte (position 2) cannot be carried", e.Message);
        }

        [Test]
        public void TextsTooLong()
        {
            foreach (int n in new[] { Codes.TextMax + 1, 1000, 100000 })
            {
                var e = Assert.Throws<ValdrinException>(() => Codes.EncryptAt(new string('A', n), At));
                Assert.AreEqual(Status.TextLength, e.Status);
                Assert.AreEqual(Codes.StatusText(Status.TextLength), e.Message);
                Assert.AreEqual(Status.TextLength,
                                Assert.Throws<ValdrinException>(() => Codes.Encrypt(new byte[n].Fill(0x41))).Status);
            }
            Assert.AreEqual(Codes.DeviceIdMax + 1, Codes.Suspect(new string('A', 5000)));
            Assert.AreEqual(0, Codes.Suspect(new string('A', Codes.DeviceIdMax)));
        }

        [TestCase(":::", Status.CodeLength, "the code has 3 symbols, too few: its header alone has 39")]
        [TestCase("", Status.CodeLength, "the code is empty")]
        public void RejectedCodes(string code, Status status, string sentence)
        {
            var e = Assert.Throws<ValdrinException>(() => Codes.Decrypt(code));
            Assert.AreEqual(status, e.Status);
            Assert.AreEqual(sentence, e.Message);
            Assert.AreEqual(status, e.Diagnosis.Value.Status);
            Assert.AreEqual(sentence, Codes.Explain(code));
            Assert.AreEqual(status, Assert.Throws<ValdrinException>(() => Codes.Inspect(code)).Status);
            Assert.AreEqual(status, Assert.Throws<ValdrinException>(() => Codes.Likely(code)).Status);
        }

        [Test]
        public void ACharacterOutsideAsciiIsNamedAsTheCallerWroteIt()
        {
            string code = IdCode.Substring(0, 16) + "é" + IdCode.Substring(17);
            var e = Assert.Throws<ValdrinException>(() => Codes.Decrypt(code));
            Assert.AreEqual(Status.Symbol, e.Status);
            Assert.AreEqual("'é' (U+00E9) is not a code symbol (position 17, in the header's multiplier field)",
                            e.Message);
            Assert.AreEqual(17, e.Diagnosis.Value.Position);
            Assert.AreEqual(Field.Multiplier, e.Diagnosis.Value.Field);
            // The replacement the suggestions offer is the code it was.
            Assert.AreEqual(IdCode, Codes.Suggest(code)[0].Code);
            Assert.AreEqual(Edit.Replace, Codes.Suggest(code)[0].Edit);
        }

        [Test]
        public void TheExceptionSerializesWithItsStatusAndDiagnosis()
        {
            var e = Assert.Throws<ValdrinException>(() => Codes.Decrypt(IdCode.Substring(0, 16) + "#" + IdCode.Substring(17)));
            var formatter = new System.Runtime.Serialization.Formatters.Binary.BinaryFormatter();
            var stream = new System.IO.MemoryStream();
            formatter.Serialize(stream, e);
            stream.Position = 0;
            var back = (ValdrinException)formatter.Deserialize(stream);
            Assert.AreEqual(e.Message, back.Message);
            Assert.AreEqual(Status.Symbol, back.Status);
            Assert.AreEqual(e.Diagnosis.ToString(), back.Diagnosis.ToString());
            var plain = new ValdrinException(Status.NotCarried, "not carried");
            stream = new System.IO.MemoryStream();
            formatter.Serialize(stream, plain);
            stream.Position = 0;
            Assert.IsNull(((ValdrinException)formatter.Deserialize(stream)).Diagnosis);
        }

        [Test]
        public void AZeroCharacterInACodeIsAForeignSymbol()
        {
            string code = IdCode.Substring(0, 50) + "\0" + IdCode.Substring(51);
            var e = Assert.Throws<ValdrinException>(() => Codes.Decrypt(code));
            Assert.AreEqual(Status.Symbol, e.Status);
            Assert.AreEqual(51, e.Diagnosis.Value.Position);
            StringAssert.StartsWith("byte 0x00 is not a code symbol (position 51", e.Message);
            Assert.AreEqual(Status.Symbol, Codes.Check(code).Status);
            Assert.AreEqual(Status.Symbol, Assert.Throws<ValdrinException>(() => Codes.Inspect(code)).Status);
            Assert.AreEqual(IdCode, Codes.Suggest(code)[0].Code);
        }

        [Test]
        public void ACodeOfAnyLength()
        {
            foreach (int n in new[] { 259, 261, 513, 100000 })
            {
                string code = new string(':', n);
                Diagnosis d = Codes.Check(code);
                Assert.AreEqual(Status.CodeLength, d.Status);
                var e = Assert.Throws<ValdrinException>(() => Codes.Decrypt(code));
                Assert.AreEqual("the code has " + n + " symbols, too many: the longest, for a text of 73 bytes, has 258",
                                e.Message);
                Assert.IsNotNull(Codes.Suggest(code, 3));
                byte[] bytes = Encoding.ASCII.GetBytes(code);
                Assert.AreEqual(e.Message, Assert.Throws<ValdrinException>(() => Codes.DecryptBytes(bytes)).Message);
                Assert.AreEqual(d.Position, Codes.Check(bytes).Position);
            }
        }

        [Test]
        public void ATextOutsideAsciiComesAsBytes()
        {
            byte[] text = { 0x50, 0xE9 };
            Reading used;
            string code = Codes.EncryptFrom(text, At, out used);
            var e = Assert.Throws<DecoderFallbackException>(() => Codes.Decrypt(code));
            StringAssert.Contains("byte 0xE9 at position 2", e.Message);
            Assert.AreEqual(text, Codes.DecryptBytes(code));
            Assert.AreEqual(2, Codes.Suspect(text));
            StringAssert.Contains("0xE9", Codes.Explain(code));
        }

        [Test]
        public void SuggestionsForAMistypedCode()
        {
            // Two adjacent symbols swapped.
            char[] swapped = IdCode.ToCharArray();
            swapped[60] = IdCode[61];
            swapped[61] = IdCode[60];
            string code = new string(swapped);
            Assert.AreNotEqual(IdCode, code);
            Suggestion[] all = Codes.Suggest(code, 1000);
            Assert.That(Array.Exists(all, s => s.Code == IdCode && s.Text == Id),
                        "the code it was is among the suggestions");
            Assert.AreEqual(Math.Min(3, all.Length), Codes.Suggest(code, 3).Length);
            Assert.IsEmpty(Codes.Suggest(code, 0));
            Assert.IsEmpty(Codes.Suggest(IdCode));
            Assert.Throws<ArgumentOutOfRangeException>(() => Codes.Suggest(code, -1));
        }

        [Test]
        public void ReadingsAndTimes()
        {
            Assert.AreEqual("February 2024 has no day 30 (character 9)", Codes.TimeExplain("2024-02-30T00:00:00Z"));
            Assert.AreEqual("", Codes.TimeExplain("2024-05-17T21:35:00+02:00"));
            StringAssert.StartsWith("character 11, ", Codes.TimeExplain("2024-05-17 21:35:00Z"));
            Assert.Throws<ArgumentNullException>(() => Codes.TimeExplain(null));
            Assert.AreEqual("", Codes.ExplainLength(39 + 3 * 21));
            StringAssert.StartsWith("the code has 300000 symbols, too many", Codes.ExplainLength(300000));
            Assert.AreEqual("the code is empty", Codes.ExplainLength(0));
            Assert.Throws<ArgumentOutOfRangeException>(() => Codes.ExplainLength(-1));
            // The clock's reading, as the system's own clock gives it.
            Reading now = Codes.Now();
            DateTime system = DateTime.UtcNow;
            var clock = new DateTime(now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second, DateTimeKind.Utc);
            Assert.Less(Math.Abs((system - clock).TotalMinutes), 5.0, now.ToString());
            Assert.AreEqual(new Reading(2024, 5, 17, 19, 35, 0, 0), Reading.Parse("2024-05-17T21:35:00+02:00"));
            Assert.AreEqual("30827-12-31T23:59:59.999Z", new Reading(30827, 12, 31, 23, 59, 59, 999).ToString());
            Assert.AreEqual("Reading(2024, 13, 1, 0, 0, 0, 0)", new Reading(2024, 13, 1, 0, 0, 0, 0).ToString());
            var bad = Assert.Throws<ValdrinException>(() => Reading.Parse("2024-05-17 21:35:00Z"));
            Assert.AreEqual(Status.TimeText, bad.Status);
            StringAssert.EndsWith(": \"2024-05-17 21:35:00Z\", character 11", bad.Message);
            Assert.AreEqual(Status.TimeText, Assert.Throws<ValdrinException>(() => Reading.Parse("2024-05-17T21:35:00Z\0")).Status);
            Assert.AreEqual(Status.TimeText,
                            Assert.Throws<ValdrinException>(() => Reading.Parse("2024-05-17T21:35:00.0000000000000Z")).Status);
            Assert.AreEqual(Status.TimeText, Assert.Throws<ValdrinException>(() => Reading.Parse("2024-05-17T21:35:0é")).Status);
            Assert.AreEqual(Status.Clock, Assert.Throws<ValdrinException>(() => Reading.Parse("1600-12-31T23:59:59Z")).Status);
            Assert.AreEqual(Status.Clock,
                            Assert.Throws<ValdrinException>(() => Codes.TimeToText(new Reading(2024, 2, 30, 0, 0, 0, 0))).Status);
            Assert.AreEqual(Status.Clock, Assert.Throws<ValdrinException>(() => Codes.EncryptAt(Id, new Reading(2024, 4, 31, 0, 0, 0, 0))).Status);
            Assert.AreEqual(Status.Clock, Assert.Throws<ValdrinException>(() => Codes.Likely(IdCode, new Reading(2024, 4, 31, 0, 0, 0, 0))).Status);
            Assert.Throws<ArgumentOutOfRangeException>(() => new Reading(65536, 1, 1, 0, 0, 0, 0));
            Assert.Throws<ArgumentOutOfRangeException>(() => new Reading(2024, 1, 1, 0, 0, 0, -1));
            var local = new DateTimeOffset(2024, 5, 17, 21, 35, 0, 7, TimeSpan.FromHours(2));
            Assert.AreEqual(new Reading(2024, 5, 17, 19, 35, 0, 7), Reading.FromDateTimeOffset(local));
            Assert.AreEqual(new DateTime(2024, 5, 17, 19, 35, 0, 7, DateTimeKind.Utc), Reading.FromDateTimeOffset(local).ToDateTime());
            Assert.IsEmpty(Codes.Readings(new CodeParams(-1, -1, -1)));
            Assert.IsNull(Codes.Likely(new CodeParams(-1, -1, -1), At));
        }
    }

    // The library is thread-safe, and so is the binding over it.
    [TestFixture]
    public class Threads
    {
        [Test]
        public void SixteenThreadsAtOnce()
        {
            Random rng = Tables.Seeded("Threads");
            const int Threads = 16, Each = 300;
            var texts = new string[Threads][];
            var froms = new Reading[Threads][];
            for (int t = 0; t < Threads; t++)
            {
                texts[t] = new string[Each];
                froms[t] = new Reading[Each];
                for (int i = 0; i < Each; i++)
                {
                    var chars = new char[rng.Next(Codes.TextMax + 1)];
                    // Printable ASCII but the comma: texts that hold no byte a
                    // device ID cannot (some break a family's structure).
                    for (int k = 0; k < chars.Length; k++)
                        chars[k] = (char)rng.Next(0x21, 0x7F);
                    texts[t][i] = new string(chars).Replace(',', '.');
                    froms[t][i] = new Reading(2000 + rng.Next(100), 1 + rng.Next(12), 1 + rng.Next(28), rng.Next(24),
                                              rng.Next(60), rng.Next(60), rng.Next(1000));
                }
            }
            // What one thread alone gets, then all of them at once.
            var alone = new string[Threads][];
            var explained = new string[Threads][];
            for (int t = 0; t < Threads; t++)
            {
                alone[t] = new string[Each];
                explained[t] = new string[Each];
                for (int i = 0; i < Each; i++)
                {
                    Reading used;
                    alone[t][i] = Codes.EncryptFrom(texts[t][i], froms[t][i], out used);
                    explained[t][i] = Codes.Explain(alone[t][i]);
                }
            }
            var failures = new List<string>();
            var start = new ManualResetEvent(false);
            var workers = new Thread[Threads];
            for (int t = 0; t < Threads; t++)
            {
                int me = t;
                workers[t] = new Thread(() => {
                    start.WaitOne();
                    try
                    {
                        for (int i = 0; i < Each; i++)
                        {
                            Reading used;
                            string code = Codes.EncryptFrom(texts[me][i], froms[me][i], out used);
                            string now = Codes.Encrypt(texts[me][i]);
                            if (code != alone[me][i] || Codes.Decrypt(code) != texts[me][i] ||
                                Codes.Decrypt(now) != texts[me][i] || Codes.Explain(code) != explained[me][i] ||
                                Codes.Check(code.Substring(1)).Status != Status.CodeLength)
                                lock (failures)
                                    failures.Add("thread " + me + ", text " + texts[me][i]);
                        }
                    }
                    catch (Exception e)
                    {
                        lock (failures)
                            failures.Add("thread " + me + ": " + e);
                    }
                });
                workers[t].Start();
            }
            start.Set();
            foreach (Thread w in workers)
                w.Join();
            Assert.IsEmpty(failures);
        }
    }

    internal static class ArrayFill
    {
        public static byte[] Fill(this byte[] bytes, byte value)
        {
            for (int i = 0; i < bytes.Length; i++)
                bytes[i] = value;
            return bytes;
        }
    }
}
