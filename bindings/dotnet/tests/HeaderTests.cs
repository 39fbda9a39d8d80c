// SPDX-License-Identifier: MIT
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;
using NUnit.Framework;

namespace Valdrin.Tests
{
    // The binding's enums, sizes and struct layouts held against
    // include/valdrin.h itself: a value added or changed there fails here.
    internal static class Header
    {
        public static readonly string Text = File.ReadAllText(Tables.Path("VALDRIN_HEADER", "include/valdrin.h"));

        // Every "NAME = value" of the header's enums whose name starts with prefix.
        public static Dictionary<string, int> Enum(string prefix)
        {
            var found = new Dictionary<string, int>();
            foreach (Match m in Regex.Matches(Text, @"\b(" + prefix + @"[A-Z_]*)\s*=\s*(-?\d+)"))
                found[m.Groups[1].Value] = int.Parse(m.Groups[2].Value);
            return found;
        }

        public static int Macro(string name)
        {
            Match m = Regex.Match(Text, @"#define " + name + @" (\d+)\b");
            Assert.That(m.Success, "valdrin.h defines no " + name);
            return int.Parse(m.Groups[1].Value);
        }

        // VALDRIN_E_TEXT_LENGTH -> TextLength, VALDRIN_OK -> Ok.
        public static string MemberName(string name, string prefix)
        {
            string[] words = name.Substring(prefix.Length).ToLowerInvariant().Split('_');
            string member = "";
            foreach (string w in words)
                member += char.ToUpperInvariant(w[0]) + w.Substring(1);
            return member;
        }

        public static readonly Dictionary<string, Status> StatusByName = Statuses();

        private static Dictionary<string, Status> Statuses()
        {
            var map = new Dictionary<string, Status>();
            foreach (var pair in Enum("VALDRIN_E_"))
                map[pair.Key] = (Status)pair.Value;
            map["VALDRIN_OK"] = Status.Ok;
            return map;
        }
    }

    [TestFixture]
    public class HeaderTests
    {
        private static void SameMembers(Type type, Dictionary<string, int> header, string prefix)
        {
            Assert.IsNotEmpty(header, "valdrin.h has no " + prefix + "* values");
            foreach (var pair in header)
            {
                string member = Header.MemberName(pair.Key, prefix);
                Assert.That(System.Enum.IsDefined(type, member), type.Name + " has no " + member + " for " + pair.Key);
                Assert.AreEqual(pair.Value, (int)System.Enum.Parse(type, member), type.Name + "." + member);
            }
            Assert.AreEqual(header.Count, System.Enum.GetValues(type).Length,
                            type.Name + " has a member valdrin.h does not define");
        }

        [Test]
        public void StatusesAreTheHeaders()
        {
            var header = Header.Enum("VALDRIN_E_");
            header["VALDRIN_E_OK"] = Header.Enum("VALDRIN_OK")["VALDRIN_OK"];
            SameMembers(typeof(Status), header, "VALDRIN_E_");
        }

        [Test]
        public void FieldsAreTheHeaders()
        {
            SameMembers(typeof(Field), Header.Enum("VALDRIN_FIELD_"), "VALDRIN_FIELD_");
        }

        [Test]
        public void EditsAreTheHeaders()
        {
            SameMembers(typeof(Edit), Header.Enum("VALDRIN_EDIT_"), "VALDRIN_EDIT_");
        }

        [TestCase("VALDRIN_TEXT_MAX", Codes.TextMax)]
        [TestCase("VALDRIN_CODE_MAX", Codes.CodeMax)]
        [TestCase("VALDRIN_DEVICE_ID_MAX", Codes.DeviceIdMax)]
        [TestCase("VALDRIN_LIKELY_MAX", Codes.LikelyMax)]
        [TestCase("VALDRIN_CODE_INPUT_MAX", Native.CodeInputMax)]
        [TestCase("VALDRIN_SENTENCE_SIZE", Native.SentenceSize)]
        [TestCase("VALDRIN_TIME_TEXT_SIZE", Native.TimeTextSize)]
        public void SizesAreTheHeaders(string macro, int value)
        {
            Assert.AreEqual(Header.Macro(macro), value);
        }

        [Test]
        public void StructsAreLaidOutAsInC()
        {
            // valdrin_suggestion: "code at offset 0, text at 259, edit at
            // 336, position at 340, 344 bytes in all".
            Match m = Regex.Match(Header.Text, @"code at offset 0, text at (\d+),\s*\*?\s*edit at (\d+), position at " +
                                               @"(\d+),\s*\*?\s*(\d+) bytes in all");
            Assert.That(m.Success, "valdrin.h no longer states the layout of valdrin_suggestion");
            Type s = typeof(Native.Suggestion);
            Assert.AreEqual(int.Parse(m.Groups[1].Value), (int)Marshal.OffsetOf(s, "Text"));
            Assert.AreEqual(int.Parse(m.Groups[2].Value), (int)Marshal.OffsetOf(s, "Edit"));
            Assert.AreEqual(int.Parse(m.Groups[3].Value), (int)Marshal.OffsetOf(s, "Position"));
            Assert.AreEqual(int.Parse(m.Groups[4].Value), Marshal.SizeOf(s));
            Assert.AreEqual(Native.SuggestionSize, Marshal.SizeOf(s));
            Assert.AreEqual(14, Marshal.SizeOf(typeof(Native.Time)), "valdrin_time: seven unsigned shorts");
            Assert.AreEqual(12, Marshal.SizeOf(typeof(Native.Params)), "valdrin_params: three ints");
            Assert.AreEqual(16, Marshal.SizeOf(typeof(Native.Diagnosis)), "valdrin_diagnosis: four ints");
        }

        private static List<string> Declared()
        {
            var declared = new List<string>();
            foreach (var method in typeof(Native).GetMethods(System.Reflection.BindingFlags.Static |
                                                             System.Reflection.BindingFlags.NonPublic))
            {
                var import = (DllImportAttribute)Attribute.GetCustomAttribute(method, typeof(DllImportAttribute));
                if (import == null)
                    continue;
                declared.Add(method.Name);
                Assert.AreEqual(CallingConvention.Cdecl, import.CallingConvention, method.Name);
                Assert.That(import.ExactSpelling, method.Name + ": the name as the library exports it");
            }
            return declared;
        }

        [Test]
        public void EveryCallIsDeclaredCdeclAsTheHeaderHasIt()
        {
            foreach (string call in Declared())
                Assert.That(Regex.IsMatch(Header.Text, @"VALDRIN_CALL " + call + @"\("), call + " is no call of valdrin.h");
        }

        // A call the header gains is not an error of the binding, but the
        // run says which it does not offer yet.
        [Test]
        public void EveryCallOfTheHeaderIsBound()
        {
            List<string> declared = Declared();
            var missing = new List<string>();
            foreach (Match m in Regex.Matches(Header.Text, @"VALDRIN_CALL (valdrin_\w+)\("))
            {
                if (!declared.Contains(m.Groups[1].Value))
                    missing.Add(m.Groups[1].Value);
            }
            if (missing.Count > 0)
                Assert.Ignore("valdrin.h has calls the binding does not declare yet: " + string.Join(", ", missing));
        }

        [Test]
        public void VersionsAreTheHeaders()
        {
            Match m = Regex.Match(Header.Text, "#define VALDRIN_VERSION_STRING \"([^\"]+)\"");
            Assert.That(m.Success);
            Assert.AreEqual(m.Groups[1].Value, Codes.LibraryVersion);
            Assert.AreEqual(new Version(m.Groups[1].Value), typeof(Codes).Assembly.GetName().Version);
        }
    }
}
