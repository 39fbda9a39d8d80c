// SPDX-License-Identifier: MIT
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using NUnit.Framework;

namespace Valdrin.Tests
{
    // The shared table files (tests/vectors.txt, tests/wording.txt): one row
    // a line, fields split by one TAB, '#' lines and blank lines comments;
    // bytes 0x20..0x7e other than '\' stand for themselves, '\\' is '\',
    // '\xHH' any other byte.
    internal sealed class Row
    {
        public int Line;
        public string[] Fields;

        public string Where(string path)
        {
            return path + ":" + Line;
        }
    }

    internal static class Tables
    {
        public static string Path(string variable, string fallback)
        {
            string given = Environment.GetEnvironmentVariable(variable);
            if (!string.IsNullOrEmpty(given))
                return given;
            string source = Environment.GetEnvironmentVariable("VALDRIN_SOURCE_DIR");
            if (string.IsNullOrEmpty(source))
                Assert.Fail(variable + " and VALDRIN_SOURCE_DIR are unset: the tests cannot find " + fallback);
            return System.IO.Path.Combine(source, fallback);
        }

        public static List<Row> Read(string path)
        {
            var rows = new List<Row>();
            // Latin-1: one character a byte, whatever the file holds.
            string[] lines = File.ReadAllLines(path, Encoding.GetEncoding(28591));
            for (int i = 0; i < lines.Length; i++)
            {
                if (lines[i].Length == 0 || lines[i][0] == '#')
                    continue;
                rows.Add(new Row { Line = i + 1, Fields = lines[i].Split('\t') });
            }
            return rows;
        }

        public static byte[] Unescape(string field)
        {
            var bytes = new List<byte>();
            for (int i = 0; i < field.Length; i++)
            {
                char c = field[i];
                if (c != '\\')
                {
                    bytes.Add((byte)c);
                }
                else if (i + 1 < field.Length && field[i + 1] == '\\')
                {
                    bytes.Add((byte)'\\');
                    i++;
                }
                else if (i + 3 < field.Length && field[i + 1] == 'x')
                {
                    bytes.Add(byte.Parse(field.Substring(i + 2, 2), NumberStyles.HexNumber));
                    i += 3;
                }
                else
                {
                    throw new FormatException("a '\\' that starts no escape in " + field);
                }
            }
            return bytes.ToArray();
        }

        public static string Latin1(byte[] bytes)
        {
            var chars = new char[bytes.Length];
            for (int i = 0; i < bytes.Length; i++)
                chars[i] = (char)bytes[i];
            return new string(chars);
        }

        // Whether the table's settings row names this build's settings,
        // which the build passes as VALDRIN_ALPHABET_HEX and VALDRIN_MASTER.
        public static bool ForThisBuild(List<Row> rows, string path)
        {
            Row s = rows[0];
            Assert.That(s.Fields.Length == 5 && s.Fields[0] == "settings",
                        s.Where(path) + ": the first row names the settings");
            string alphabet = "_.:+-/=@~]";
            string hex = Environment.GetEnvironmentVariable("VALDRIN_ALPHABET_HEX");
            if (!string.IsNullOrEmpty(hex))
            {
                var b = new byte[hex.Length / 2];
                for (int i = 0; i < b.Length; i++)
                    b[i] = byte.Parse(hex.Substring(2 * i, 2), NumberStyles.HexNumber);
                alphabet = Latin1(b);
            }
            string master = Environment.GetEnvironmentVariable("VALDRIN_MASTER");
            if (string.IsNullOrEmpty(master))
                master = "55838,65279,50502";
            return Latin1(Unescape(s.Fields[1])) == alphabet &&
                   string.Join(",", s.Fields[2], s.Fields[3], s.Fields[4]) == master;
        }

        // A reading of the tables, YYYY-MM-DDTHH:MM:SS.mmmZ; a reading that
        // is no calendar time may have wider numbers.
        public static Reading ParseReading(string text)
        {
            string[] parts = text.TrimEnd('Z').Split('-', 'T', ':', '.');
            Assert.AreEqual(7, parts.Length, "a reading of seven fields: " + text);
            var v = new int[7];
            for (int i = 0; i < 7; i++)
                v[i] = int.Parse(parts[i], CultureInfo.InvariantCulture);
            return new Reading(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        }

        public static Status StatusOf(string name)
        {
            Status status;
            Assert.That(Header.StatusByName.TryGetValue(name, out status), "no status " + name + " in valdrin.h");
            return status;
        }

        // The seed of every generated input: VALDRIN_SEED when set, else a
        // fixed one; printed so that a run can be repeated.
        public static Random Seeded(string test)
        {
            string given = Environment.GetEnvironmentVariable("VALDRIN_SEED");
            int seed = string.IsNullOrEmpty(given) ? 20240517 : (int)(ulong.Parse(given) % int.MaxValue);
            Console.WriteLine("[   seed   ] " + test + ": VALDRIN_SEED=" + seed);
            return new Random(seed);
        }
    }
}
