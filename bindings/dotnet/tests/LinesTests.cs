// SPDX-License-Identifier: MIT
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;
using System.Text.RegularExpressions;
using System.Threading;
using NUnit.Framework;

namespace Valdrin.Tests
{
    // tests/pasted.txt through the binding: every case over the codes of
    // seeded device IDs, what each case expects of its first item, and every
    // record the same text as `valdrin decrypt --json` writes for the same
    // text (VALDRIN_CLI names the tool; without it, the table alone).
    [TestFixture]
    public class PastedTable
    {
        private static readonly Reading Now = new Reading(2024, 5, 17, 14, 0, 0, 0);
        private static readonly Reading Made = new Reading(2024, 5, 17, 13, 45, 30, 600);

        private static readonly Regex Placeholder =
            new Regex(@"\{(?:code(?::(\d+))?(?::(\d+))?(?:\|(.)=([^}]*))?|(id))\}");

        private sealed class Instance
        {
            public Row Case;
            public string Id;
            public long First, End;
        }

        // Device IDs of the common families, their hexadecimal fields drawn
        // from the seed.
        private static List<string> DeviceIds(int count)
        {
            Random rng = Tables.Seeded("PastedTable");
            Func<int, string> hex = n => new string(Enumerable.Range(0, n).Select(_ => "0123456789ABCDEF"[rng.Next(16)])
                                                              .ToArray());
            var families = new Func<string>[] {
                () => "PCI\\VEN_" + hex(4) + "&DEV_" + hex(4) + "&SUBSYS_" + hex(8) + "&REV_" + hex(2),
                () => "PCI\\VEN_" + hex(4) + "&DEV_" + hex(4),
                () => "USB\\VID_" + hex(4) + "&PID_" + hex(4) + "&MI_0" + rng.Next(8),
                () => "USB\\VID_" + hex(4) + "&PID_" + hex(4) + "\\" + hex(12).ToLowerInvariant(),
                () => "HID\\VID_" + hex(4) + "&PID_" + hex(4) + "&Col0" + (1 + rng.Next(5)),
                () => "ACPI\\PNP" + hex(4),
                () => "HDAUDIO\\FUNC_01&VEN_" + hex(4) + "&DEV_" + hex(4) + "&SUBSYS_" + hex(8) + "&REV_" + hex(4),
            };
            return Enumerable.Range(0, count).Select(i => families[i % families.Length]()).ToList();
        }

        private static byte[] Expand(string template, string code, string id)
        {
            var bytes = new List<byte>();
            int at = 0;
            foreach (Match m in Placeholder.Matches(template))
            {
                bytes.AddRange(Tables.Unescape(template.Substring(at, m.Index - at)));
                at = m.Index + m.Length;
                if (m.Groups[5].Success)
                {
                    bytes.AddRange(Encoding.ASCII.GetBytes(id));
                    continue;
                }
                int from = m.Groups[1].Success ? int.Parse(m.Groups[1].Value) : 0;
                int to = m.Groups[2].Success ? int.Parse(m.Groups[2].Value) : code.Length;
                byte[] piece = Encoding.ASCII.GetBytes(code.Substring(from, to - from));
                foreach (byte b in piece)
                {
                    if (m.Groups[3].Success && b == m.Groups[3].Value[0])
                        bytes.AddRange(Tables.Unescape(m.Groups[4].Value));
                    else
                        bytes.Add(b);
                }
            }
            bytes.AddRange(Tables.Unescape(template.Substring(at)));
            return bytes.ToArray();
        }

        private static Dictionary<string, string> Expected(Row r)
        {
            return r.Fields[3].Split(' ').Where(e => e.Length > 0).ToDictionary(e => e.Split('=')[0],
                                                                                e => e.Substring(e.IndexOf('=') + 1));
        }

        private static void Judge(Row c, string id, List<Verdict> items, string where)
        {
            Dictionary<string, string> e = Expected(c);
            string value;
            if (e.TryGetValue("items", out value))
                Assert.AreEqual(int.Parse(value), items.Count, where + ": items");
            if (items.Count == 0)
                return;
            Verdict v = items[0];
            where += ": " + v.Record;
            if (e.TryGetValue("ok", out value))
                Assert.AreEqual(value == "true", v.Ok, where);
            if (e.TryGetValue("status", out value))
                Assert.AreEqual(int.Parse(value), (int)v.Status, where);
            if (e.TryGetValue("text", out value))
                Assert.AreEqual(id, v.Text, where);
            if (e.TryGetValue("lines", out value))
                Assert.AreEqual(int.Parse(value), v.Lines, where);
            if (e.TryGetValue("changes", out value))
                Assert.AreEqual(int.Parse(value), v.ChangeCount, where);
            if (e.TryGetValue("kinds", out value))
                Assert.AreEqual(value, string.Join(",", v.Changes.Select(k => k.Kind.ToString().ToLowerInvariant())),
                                where);
        }

        // `valdrin decrypt --json --now NOW` of the text: its records.
        private static string[] Tool(string cli, byte[] text)
        {
            var start = new ProcessStartInfo(cli, "decrypt --json --now " + Now) {
                UseShellExecute = false, RedirectStandardInput = true, RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            using (Process p = Process.Start(start))
            {
                var feed = new Thread(() => {
                    p.StandardInput.BaseStream.Write(text, 0, text.Length);
                    p.StandardInput.Close();
                });
                feed.Start();
                var output = new MemoryStream();
                string error = null;
                var errors = new Thread(() => error = p.StandardError.ReadToEnd());
                errors.Start();
                p.StandardOutput.BaseStream.CopyTo(output);
                feed.Join();
                errors.Join();
                p.WaitForExit();
                // Exit status 1: some lines are refused, as the table means them to be.
                Assert.AreEqual(1, p.ExitCode, error);
                string all = Encoding.UTF8.GetString(output.ToArray());
                return all.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries).Select(l => l + "\n").ToArray();
            }
        }

        [Test]
        public void EveryCaseAsItExpectsAndEveryRecordAsTheToolWritesIt()
        {
            string path = Tables.Path("VALDRIN_PASTED", "tests/pasted.txt");
            List<Row> cases = Tables.Read(path);
            Assert.IsNotEmpty(cases);
            List<string> ids = DeviceIds(14);
            var codes = ids.Select(id => {
                Reading used;
                return Codes.EncryptFrom(id, Made, out used);
            }).ToList();
            // Every case for every code in one text, a blank line after each
            // so that no instance reads on into the next.
            var text = new MemoryStream();
            var instances = new List<Instance>();
            long line = 1;
            foreach (Row c in cases)
            {
                Assert.AreEqual(4, c.Fields.Length, c.Where(path));
                string least;
                int min = Expected(c).TryGetValue("min", out least) ? int.Parse(least) : 0;
                for (int k = 0; k < ids.Count; k++)
                {
                    if (codes[k].Length <= min)
                        continue;
                    byte[] body = Expand(c.Fields[2], codes[k], ids[k]);
                    int lines = body.Count(b => b == '\n') + 1;
                    instances.Add(new Instance { Case = c, Id = ids[k], First = line, End = line + lines });
                    text.Write(body, 0, body.Length);
                    text.Write(new byte[] { 10, 10 }, 0, 2);
                    line += lines + 1;
                }
            }
            byte[] bytes = text.ToArray();
            List<Verdict> items;
            using (var stream = new MemoryStream(bytes))
                items = Codes.ReadLines(stream, ReadFlags.Likely, Now).ToList();
            // The same items from the bytes at once as from a stream.
            CollectionAssert.AreEqual(items.Select(v => v.Record), Codes.ReadLines(bytes, ReadFlags.Likely, Now)
                                                                   .Select(v => v.Record));
            var byLine = items.Where(v => !v.Blank).ToDictionary(v => v.Line);
            foreach (Instance i in instances)
            {
                var mine = new List<Verdict>();
                for (long n = i.First; n < i.End; n++)
                    if (byLine.ContainsKey(n))
                        mine.Add(byLine[n]);
                Judge(i.Case, i.Id, mine, i.Case.Fields[1] + " (" + i.Id + ")");
            }
            string cli = Environment.GetEnvironmentVariable("VALDRIN_CLI");
            if (string.IsNullOrEmpty(cli) || !File.Exists(cli))
            {
                Console.WriteLine("no native tool at VALDRIN_CLI: the records are held to the table alone");
                return;
            }
            string[] tool = Tool(cli, bytes);
            string[] records = items.Where(v => !v.Blank).Select(v => v.Record).ToArray();
            Assert.AreEqual(tool.Length, records.Length, "as many records as the tool writes");
            for (int k = 0; k < records.Length; k++)
                Assert.AreEqual(tool[k], records[k], "record " + (k + 1));
        }
    }

    // The translation: strings as UTF-8, bytes as they are, the reader and
    // the stream, options and errors.
    [TestFixture]
    public class LineReading
    {
        private static readonly Reading Now = new Reading(2024, 5, 17, 14, 0, 0, 0);
        private static readonly Reading Made = new Reading(2024, 5, 17, 13, 45, 30, 600);
        private const string Id = "USB\\VID_046D&PID_C52B&MI_00";
        private static readonly string Code = MakeCode();

        private static string MakeCode()
        {
            Reading used;
            return Codes.EncryptFrom(Id, Made, out used);
        }

        [Test]
        public void AStringIsItsUtf8AndPlacesAreInCharactersAndBytes()
        {
            string line = "\u201c" + Code + "\u201d";
            Verdict v = Codes.ReadLine(line, ReadFlags.Likely, Now);
            Assert.AreEqual(Codes.ReadLine(Encoding.UTF8.GetBytes(line), ReadFlags.Likely, Now).Record, v.Record);
            Assert.That(v.Ok);
            Assert.AreEqual(Id, v.Text);
            CollectionAssert.AreEqual(Encoding.ASCII.GetBytes(Id), v.TextBytes);
            Assert.AreEqual(new[] { ChangeKind.Cut, ChangeKind.Cut }, v.Changes.Select(c => c.Kind).ToArray());
            Assert.AreEqual(0x201C, v.Changes[0].CodePoint);
            Assert.AreEqual(Code.Length + 2, v.Changes[1].Character);
            Assert.AreEqual(Code.Length + 4, v.Changes[1].Byte);
            Assert.AreEqual(2, v.LineCharacter);
            Assert.AreEqual(4, v.LineByte);
            Assert.IsNotEmpty(v.Note);
            Assert.AreEqual(Made, v.Likely.Reading);
            Assert.AreEqual(Code, v.Code);
            StringAssert.StartsWith("{\"line\":1,\"ok\":true,", v.Record);
            StringAssert.StartsWith("{\"argument\":4,\"ok\":true,", v.ToRecord("argument", 4));
            StringAssert.StartsWith("{\"ok\":true,", v.ToRecord(null, 1));
        }

        [TestCase("\0", 51, 51)]
        [TestCase("\u4e2d", 51, 51)]
        [TestCase("\ud800", 51, 51)]
        [TestCase("\u00e9", 51, 51)]
        public void NoStandInCharacterIsNamedWhereItIs(string foreign, int character, int b)
        {
            Verdict v = Codes.ReadLine(Code.Substring(0, 50) + foreign + Code.Substring(51), ReadFlags.None);
            Assert.AreEqual(Status.Symbol, v.Status);
            Assert.That(!v.Ok);
            Assert.AreEqual(character, v.LineCharacter);
            Assert.AreEqual(b, v.LineByte);
            Assert.IsNotEmpty(v.Sentence);
            Assert.AreEqual(-1, v.LikelyCount);
            Assert.IsNull(v.Likely);
        }

        [Test]
        public void StrictRefusesALineThatNeededCleaning()
        {
            string quoted = "\"" + Code + "\"";
            Assert.That(Codes.ReadLine(quoted, ReadFlags.Likely, Now).Ok);
            Verdict v = Codes.ReadLine(quoted, ReadFlags.Strict, Now);
            Assert.That(!v.Ok && v.Refused);
            Assert.IsNotEmpty(v.Sentence);
        }

        [Test]
        public void ErrorsNameWhatIsWrong()
        {
            Assert.Throws<ArgumentNullException>(() => Codes.ReadLine((string)null));
            Assert.Throws<ArgumentNullException>(() => Codes.ReadLine((byte[])null));
            Assert.Throws<ArgumentNullException>(() => Codes.ReadLines((Stream)null));
            Assert.Throws<ArgumentNullException>(() => Codes.ReadLines((TextReader)null));
            Assert.Throws<ArgumentException>(() => Codes.ReadLines(Code, ReadFlags.More));
            var e = Assert.Throws<ValdrinException>(() => Codes.ReadLine(Code, ReadFlags.More));
            Assert.AreEqual(Status.Argument, e.Status);
            e = Assert.Throws<ValdrinException>(() => Codes.ReadLine(Code, (ReadFlags)64));
            Assert.AreEqual(Status.Argument, e.Status);
            e = Assert.Throws<ValdrinException>(() => Codes.ReadLine(Code, ReadFlags.Likely,
                                                                     new Reading(2024, 2, 30, 0, 0, 0, 0)));
            Assert.AreEqual(Status.Clock, e.Status);
            Verdict v = Codes.ReadLine(Code, ReadFlags.None);
            foreach (string name in new[] { "Line", "", "a_name_of_17_char", "l\u00efne" })
                Assert.AreEqual(Status.Argument, Assert.Throws<ValdrinException>(() => v.ToRecord(name, 1)).Status,
                                name);
            Assert.Throws<ArgumentOutOfRangeException>(() => v.ToRecord("line", 0));
        }

        [Test]
        public void BlankLinesWrappedCodesALongLineAndManyChunks()
        {
            string text = "\ufeff" + Code + "\r\n\r\n" + Code.Substring(0, 40) + "\n" + Code.Substring(40) + "\n" +
                          new string('_', 5000) + "\r\n" + Code;
            foreach (IEnumerable<Verdict> read in new[] {
                         Codes.ReadLines(text, ReadFlags.Likely, Now),
                         Codes.ReadLines(new StringReader(text), ReadFlags.Likely, Now),
                         Codes.ReadLines(new MemoryStream(Encoding.UTF8.GetBytes(text)), ReadFlags.Likely, Now) })
            {
                List<Verdict> items = read.ToList();
                Assert.AreEqual(new long[] { 1, 2, 3, 5, 6 }, items.Select(v => v.Line).ToArray());
                Assert.AreEqual(new[] { false, true, false, false, false }, items.Select(v => v.Blank).ToArray());
                Assert.AreEqual(new[] { true, false, true, false, true }, items.Select(v => v.Ok).ToArray());
                Assert.AreEqual(0, items[0].ChangeCount, "the mark that starts a text is no change to its first line");
                Assert.AreEqual("", items[1].Record);
                Assert.AreEqual(2, items[2].Lines);
                StringAssert.Contains("\"lines\":[3,4]", items[2].Record);
                Assert.AreEqual(Status.LineLength, items[3].Status);
                StringAssert.Contains("5000 bytes", items[3].Sentence);
            }
            // Items across the chunks of text are those of each line alone,
            // from a reader whose reads end inside a surrogate pair too.
            string quoted = "\u201c" + Code + "\u201d \ud83d\ude00";
            var lines = Enumerable.Range(0, 3001).Select(k => k % 3 == 2 ? "" : quoted);
            string many = string.Join("\n", lines);
            string one = Codes.ReadLine(quoted, ReadFlags.None).ToRecord(null, 1);
            int n = 0;
            foreach (Verdict v in Codes.ReadLines(new StringReader(many), ReadFlags.None))
            {
                if (!v.Blank)
                    Assert.AreEqual(one, v.ToRecord(null, 1), "line " + v.Line);
                n++;
            }
            Assert.AreEqual(3001, n);
            CollectionAssert.IsEmpty(Codes.ReadLines(""));
        }
    }
}
