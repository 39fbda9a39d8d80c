// SPDX-License-Identifier: MIT
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Valdrin
{
    /// <summary>Device enumeration identifiers to code strings of ten punctuation symbols, and back, through the
    /// native valdrin library (<c>VALDRIN.dll</c> on Windows, <c>libvaldrin.so.1</c> on Linux).</summary>
    /// <remarks>
    /// <para>WARNING: a code string is obfuscation, not protection. Anyone who holds the library decodes every
    /// code string; nothing is authenticated.</para>
    /// <para>Every member may be called from any number of threads at once. A text given as a string must be
    /// ASCII (one byte a character); the overloads that take bytes carry bytes 1 to 255. A code given as a
    /// string is read one character a symbol: a character outside ASCII is a foreign symbol, so every
    /// position the library reports counts the caller's characters.</para>
    /// <para>Every call loads the native library on first use; when it cannot be found, each throws a
    /// <see cref="DllNotFoundException"/> that says what was looked for where.</para>
    /// </remarks>
    public static unsafe partial class Codes
    {
        /// <summary>Longest plain text, in bytes (<c>VALDRIN_TEXT_MAX</c>).</summary>
        public const int TextMax = Native.TextMax;

        /// <summary>Longest code string a writer makes, in symbols: 39 + 3 * <see cref="TextMax"/>
        /// (<c>VALDRIN_CODE_MAX</c>).</summary>
        public const int CodeMax = Native.CodeMax;

        /// <summary>Longest text a device ID may be (<c>VALDRIN_DEVICE_ID_MAX</c>): a longer text is
        /// suspect.</summary>
        public const int DeviceIdMax = Native.DeviceIdMax;

        /// <summary>Most readings <see cref="M:Valdrin.Codes.Likely(System.String,Valdrin.Reading)"/> gives, the likely one and its aliases
        /// (<c>VALDRIN_LIKELY_MAX</c>).</summary>
        public const int LikelyMax = Native.LikelyMax;

        // What the library reads in place of a character of a code outside
        // ASCII, and of a zero where a call reads up to one: no alphabet
        // holds byte 0x1A, so the library finds a foreign symbol where the
        // caller's character is.
        private const byte StandIn = 0x1A;

        // Codes and texts up to this many characters are copied to the
        // stack; a longer one, always rejected, to the heap.
        private const int OnStack = 512;

        /// <summary>The native library's version text, <c>valdrin_version()</c>.</summary>
        public static string LibraryVersion
        {
            get
            {
                Native.Require();
                return Ascii(Native.valdrin_version());
            }
        }

        /// <summary>The code string of text at the current UTC time. The same text gives a different code each
        /// time; each decrypts to it.</summary>
        /// <param name="text">0 to <see cref="TextMax"/> ASCII characters, none of them zero.</param>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">A character outside ASCII, or a zero character.</exception>
        /// <exception cref="ValdrinException"><see cref="Status.TextLength"/>, <see cref="Status.Clock"/>,
        /// <see cref="Status.NotCarried"/> as the native call gives them.</exception>
        public static string Encrypt(string text)
        {
            byte* t = stackalloc byte[TextMax + 2];
            TextBytes(text, t);
            return Encrypt(t);
        }

        /// <summary>The code string of the bytes of text at the current UTC time.</summary>
        /// <param name="text">0 to <see cref="TextMax"/> bytes, none of them zero.</param>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">A zero byte.</exception>
        /// <exception cref="ValdrinException">As <see cref="Encrypt(string)"/>.</exception>
        public static string Encrypt(byte[] text)
        {
            byte* t = stackalloc byte[TextMax + 2];
            TextBytes(text, t);
            return Encrypt(t);
        }

        private static string Encrypt(byte* text)
        {
            Native.Require();
            byte* code = stackalloc byte[CodeMax + 1];
            return Latin1(code, Checked(Native.valdrin_encrypt(text, code, (UIntPtr)(CodeMax + 1))));
        }

        /// <summary>The code string of text made at the UTC reading utc: one attempt, reproducible.</summary>
        /// <param name="text">As <see cref="Encrypt(string)"/> takes it.</param>
        /// <param name="utc">The reading, years 1601 to 30827.</param>
        /// <exception cref="ValdrinException"><see cref="Status.NotCarried"/> when the reading does not carry
        /// the text (another millisecond will: see <see cref="EncryptFrom(string, Reading, out Reading)"/>),
        /// <see cref="Status.Clock"/> for no calendar time, <see cref="Status.TextLength"/>.</exception>
        public static string EncryptAt(string text, Reading utc)
        {
            byte* t = stackalloc byte[TextMax + 2];
            TextBytes(text, t);
            return EncryptAt(t, utc);
        }

        /// <summary>The code string of the bytes of text made at the UTC reading utc.</summary>
        /// <exception cref="ValdrinException">As <see cref="EncryptAt(string, Reading)"/>.</exception>
        public static string EncryptAt(byte[] text, Reading utc)
        {
            byte* t = stackalloc byte[TextMax + 2];
            TextBytes(text, t);
            return EncryptAt(t, utc);
        }

        private static string EncryptAt(byte* text, Reading utc)
        {
            Native.Require();
            Native.Time when = utc.ToNative();
            byte* code = stackalloc byte[CodeMax + 1];
            return Latin1(code, Checked(Native.valdrin_encrypt_at(text, &when, code, (UIntPtr)(CodeMax + 1))));
        }

        /// <summary>The code string of text at the first millisecond at or after from that carries it:
        /// reproducible, with no wait on a clock; the code is the one <see cref="EncryptAt(string, Reading)"/>
        /// makes at used.</summary>
        /// <param name="text">As <see cref="Encrypt(string)"/> takes it.</param>
        /// <param name="from">The first reading tried.</param>
        /// <param name="used">Receives the reading the code was made at.</param>
        /// <exception cref="ValdrinException"><see cref="Status.NotCarried"/> only when no reading within
        /// 60 s of from carries the text; <see cref="Status.Clock"/>, <see cref="Status.TextLength"/>.</exception>
        public static string EncryptFrom(string text, Reading from, out Reading used)
        {
            byte* t = stackalloc byte[TextMax + 2];
            TextBytes(text, t);
            return EncryptFrom(t, from, out used);
        }

        /// <summary>The code string of the bytes of text at the first millisecond at or after from that carries
        /// them.</summary>
        /// <exception cref="ValdrinException">As <see cref="EncryptFrom(string, Reading, out Reading)"/>.</exception>
        public static string EncryptFrom(byte[] text, Reading from, out Reading used)
        {
            byte* t = stackalloc byte[TextMax + 2];
            TextBytes(text, t);
            return EncryptFrom(t, from, out used);
        }

        private static string EncryptFrom(byte* text, Reading from, out Reading used)
        {
            Native.Require();
            Native.Time start = from.ToNative();
            Native.Time made = default(Native.Time);
            byte* code = stackalloc byte[CodeMax + 1];
            int n = Checked(Native.valdrin_encrypt_from(text, &start, &made, code, (UIntPtr)(CodeMax + 1)));
            used = Reading.FromNative(made);
            return Latin1(code, n);
        }

        // What is done with the bytes of a code: each call below, given the
        // code's n bytes and a terminating zero, whether a zero is among
        // them, and the caller's string (null for bytes), which the words
        // of a rejection quote.
        private interface ICodeCall<T>
        {
            T Call(byte* code, int n, bool zero, string chars);
        }

        // The code copied where it fits: on the stack, or on the heap for
        // one too long to be a code. A struct call is compiled for each
        // call, with nothing allocated.
        private static T WithCode<T, TCall>(string code, TCall call) where TCall : struct, ICodeCall<T>
        {
            Native.Require();
            int n = Length(code, "code");
            if (n > OnStack)
            {
                byte[] heap = new byte[n + 1];
                fixed (byte* h = heap)
                    return call.Call(h, n, CodeBytes(code, h), code);
            }
            byte* stack = stackalloc byte[n + 1];
            return call.Call(stack, n, CodeBytes(code, stack), code);
        }

        private static T WithCode<T, TCall>(byte[] code, TCall call) where TCall : struct, ICodeCall<T>
        {
            Native.Require();
            int n = Length(code, "code");
            bool zero = Array.IndexOf(code, (byte)0) >= 0;
            byte[] heap = n > OnStack ? new byte[n + 1] : null;
            byte* stack = stackalloc byte[heap == null ? n + 1 : 1];
            fixed (byte* h = heap)
            {
                byte* c = heap == null ? stack : h;
                Marshal.Copy(code, 0, (IntPtr)c, n);
                c[n] = 0;
                return call.Call(c, n, zero, null);
            }
        }

        /// <summary>The text of a code string, validating it as the library does.</summary>
        /// <param name="code">The code string; white space around it is not stripped, it is no part of a
        /// code.</param>
        /// <exception cref="ArgumentNullException">code is null.</exception>
        /// <exception cref="ValdrinException">The code is rejected: <see cref="ValdrinException.Diagnosis"/>
        /// names the field and the symbols at fault, the message is the library's sentence.</exception>
        /// <exception cref="DecoderFallbackException">The code is sound but its text holds a byte outside ASCII:
        /// <see cref="DecryptBytes(string)"/> gives it.</exception>
        public static string Decrypt(string code)
        {
            return WithCode<string, DecryptCall>(code, default(DecryptCall));
        }

        /// <summary>The text of a code string, as bytes.</summary>
        /// <exception cref="ValdrinException">As <see cref="Decrypt(string)"/>.</exception>
        public static byte[] DecryptBytes(string code)
        {
            return WithCode<byte[], DecryptBytesCall>(code, default(DecryptBytesCall));
        }

        /// <summary>The text of a code string given as bytes (one byte a symbol), as bytes.</summary>
        /// <exception cref="ArgumentNullException">code is null.</exception>
        /// <exception cref="ValdrinException">As <see cref="Decrypt(string)"/>.</exception>
        public static byte[] DecryptBytes(byte[] code)
        {
            return WithCode<byte[], DecryptBytesCall>(code, default(DecryptBytesCall));
        }

        private struct DecryptCall : ICodeCall<string>
        {
            public string Call(byte* code, int n, bool zero, string chars)
            {
                byte* text = stackalloc byte[TextMax + 1];
                return AsciiText(text, Decrypt(code, n, zero, chars, text));
            }
        }

        private struct DecryptBytesCall : ICodeCall<byte[]>
        {
            public byte[] Call(byte* code, int n, bool zero, string chars)
            {
                byte* text = stackalloc byte[TextMax + 1];
                return Bytes(text, Decrypt(code, n, zero, chars, text));
            }
        }

        private static int Decrypt(byte* code, int n, bool zero, string chars, byte* text)
        {
            int status = 0;
            if (!zero)
            {
                status = Native.valdrin_decrypt(code, text, (UIntPtr)(TextMax + 1));
                if (status >= 0)
                    return status;
            }
            throw Rejected(code, n, chars, zero ? (int?)null : status);
        }

        /// <summary>Why <see cref="Decrypt(string)"/> rejects a code string, or that it accepts it: the first
        /// fault in the order decryption looks (the length, a character outside the alphabet, each header field
        /// in turn, the body), with the field and the symbols at fault. Never throws for a code that is not
        /// null.</summary>
        public static Diagnosis Check(string code)
        {
            return WithCode<Diagnosis, CheckCall>(code, default(CheckCall));
        }

        /// <summary>Why <see cref="DecryptBytes(byte[])"/> rejects a code given as bytes, or that it accepts
        /// it.</summary>
        public static Diagnosis Check(byte[] code)
        {
            return WithCode<Diagnosis, CheckCall>(code, default(CheckCall));
        }

        private struct CheckCall : ICodeCall<Diagnosis>
        {
            public Diagnosis Call(byte* code, int n, bool zero, string chars)
            {
                Native.Diagnosis d;
                byte* sentence = stackalloc byte[Native.SentenceSize];
                Explain(code, n, &d, sentence);
                return new Diagnosis(d);
            }
        }

        /// <summary>The library's sentence for what is wrong with a code string: why decryption rejects it,
        /// naming the field, the symbols and the fault, or which byte of its text no device ID holds; the empty
        /// string when nothing is. It starts in lower case and has no final stop, for the caller to
        /// frame.</summary>
        public static string Explain(string code)
        {
            return WithCode<string, ExplainCall>(code, default(ExplainCall));
        }

        /// <summary>The library's sentence for what is wrong with a code given as bytes, as
        /// <see cref="Explain(string)"/>.</summary>
        public static string Explain(byte[] code)
        {
            return WithCode<string, ExplainCall>(code, default(ExplainCall));
        }

        private struct ExplainCall : ICodeCall<string>
        {
            public string Call(byte* code, int n, bool zero, string chars)
            {
                Native.Diagnosis d;
                byte* sentence = stackalloc byte[Native.SentenceSize];
                int length = Explain(code, n, &d, sentence);
                return Sentence(sentence, length, d, chars);
            }
        }

        /// <summary>The code parameters a code string's header carries. The length, the symbols and the header
        /// are checked as <see cref="Decrypt(string)"/> checks them; the body is not deciphered.</summary>
        /// <exception cref="ValdrinException">As <see cref="Decrypt(string)"/>.</exception>
        public static CodeParams Inspect(string code)
        {
            return WithCode<CodeParams, InspectCall>(code, default(InspectCall));
        }

        private struct InspectCall : ICodeCall<CodeParams>
        {
            public CodeParams Call(byte* code, int n, bool zero, string chars)
            {
                Native.Params p = default(Native.Params);
                int status = 0;
                if (!zero)
                {
                    status = Native.valdrin_inspect(code, &p);
                    if (status >= 0)
                        return new CodeParams(p.Key, p.Multiplier, p.Addend);
                }
                throw Rejected(code, n, chars, zero ? (int?)null : status);
            }
        }

        /// <summary>Every UTC reading in the years 1601 to 30827 that gives these code parameters, earliest
        /// first: the readings a code with this header may have been made at. Each, given to
        /// <see cref="EncryptAt(string, Reading)"/>, makes this header again. Empty for parameters that no
        /// reading gives.</summary>
        public static Reading[] Readings(CodeParams parameters)
        {
            Native.Require();
            Native.Params p = parameters.ToNative();
            int count = Checked(Native.valdrin_readings(&p, null, UIntPtr.Zero));
            Native.Time[] found = new Native.Time[count];
            fixed (Native.Time* f = found)
                count = Math.Min(count, Checked(Native.valdrin_readings(&p, f, (UIntPtr)count)));
            Reading[] result = new Reading[count];
            for (int i = 0; i < count; i++)
                result[i] = Reading.FromNative(found[i]);
            return result;
        }

        /// <summary>Whether a text can be a device ID: 0 when it can (the empty text too), otherwise the
        /// 1-based position of the first character that no device ID holds (<see cref="DeviceIdMax"/> + 1 for a
        /// text too long). Device and instance IDs are printable ASCII without space or comma, at most
        /// <see cref="DeviceIdMax"/> characters.</summary>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">A character outside ASCII, or a zero character.</exception>
        public static int Suspect(string text)
        {
            Native.Require();
            byte* t = stackalloc byte[DeviceIdMax + 2];
            Ascii(text, "text", t, DeviceIdMax + 1);
            return Checked(Native.valdrin_suspect(t));
        }

        /// <summary>Whether the bytes of a text can be a device ID, as <see cref="Suspect(string)"/>.</summary>
        /// <exception cref="ArgumentException">A zero byte.</exception>
        public static int Suspect(byte[] text)
        {
            Native.Require();
            byte* t = stackalloc byte[DeviceIdMax + 2];
            Copy(text, "text", t, DeviceIdMax + 1);
            return Checked(Native.valdrin_suspect(t));
        }

        /// <summary>For a code string that <see cref="Decrypt(string)"/> rejects or whose text is suspect, the
        /// codes one edit away whose texts can be device IDs, best first, at most max of them: one symbol
        /// replaced (a foreign character too), two adjacent symbols swapped, one dropped, one added. Empty for
        /// a sound code whose text can be a device ID.</summary>
        /// <param name="code">The code string.</param>
        /// <param name="max">How many to give at most, 0 or more.</param>
        /// <exception cref="ArgumentNullException">code is null.</exception>
        /// <exception cref="ArgumentOutOfRangeException">max is negative.</exception>
        public static Suggestion[] Suggest(string code, int max = 10)
        {
            Native.Require();
            if (max < 0)
                throw new ArgumentOutOfRangeException("max", max, "max must be 0 or more");
            // The library reads at most VALDRIN_CODE_INPUT_MAX + 1 bytes.
            int n = Math.Min(Length(code, "code"), Native.CodeInputMax + 1);
            byte* c = stackalloc byte[Native.CodeInputMax + 2];
            for (int i = 0; i < n; i++)
            {
                char ch = code[i];
                c[i] = ch == 0 || ch >= 0x80 ? StandIn : (byte)ch;
            }
            c[n] = 0;
            int count = Math.Min(max, Checked(Native.valdrin_suggest(c, null, UIntPtr.Zero)));
            Native.Suggestion[] found = new Native.Suggestion[count];
            fixed (Native.Suggestion* f = found)
            {
                count = Math.Min(count, Checked(Native.valdrin_suggest(c, f, (UIntPtr)count)));
                Suggestion[] result = new Suggestion[count];
                for (int i = 0; i < count; i++)
                {
                    Native.Suggestion* s = f + i;
                    result[i] = new Suggestion(Terminated(s->Code, Native.CodeMax + 1),
                                               Terminated(s->Text, Native.TextMax + 1), (Edit)s->Edit, s->Position);
                }
                return result;
            }
        }

        /// <summary>The reading a code string was most likely made at, judged at the current UTC time, with the
        /// readings it cannot be told from; null for a header that no reading gives.</summary>
        /// <exception cref="ValdrinException">The code is rejected, as by <see cref="Inspect(string)"/>.</exception>
        public static Likely Likely(string code)
        {
            return Likely(code, Reading.UtcNow);
        }

        /// <summary>The reading a code string was most likely made at, given the time now: the latest reading at
        /// or before now plus five minutes, else the earliest after it, with the readings within two days of it
        /// that the code cannot tell from it; null for a header that no reading gives.</summary>
        /// <exception cref="ValdrinException">The code is rejected, as by <see cref="Inspect(string)"/>;
        /// <see cref="Status.Clock"/> when now is no calendar time.</exception>
        public static Likely Likely(string code, Reading now)
        {
            return Likely(Inspect(code), now);
        }

        /// <summary>The reading a code with these parameters was most likely made at, given the time now, as
        /// <see cref="M:Valdrin.Codes.Likely(System.String,Valdrin.Reading)"/>.</summary>
        public static Likely Likely(CodeParams parameters, Reading now)
        {
            Native.Require();
            Native.Params p = parameters.ToNative();
            Native.Time t = now.ToNative();
            Native.Time* found = stackalloc Native.Time[Native.LikelyMax];
            int count = Math.Min(Native.LikelyMax,
                                 Checked(Native.valdrin_likely(&p, &t, found, (UIntPtr)Native.LikelyMax)));
            if (count == 0)
                return null;
            Reading[] alternatives = new Reading[count - 1];
            for (int i = 1; i < count; i++)
                alternatives[i - 1] = Reading.FromNative(found[i]);
            return new Likely(Reading.FromNative(found[0]), alternatives);
        }

        /// <summary>An ISO 8601 time to the UTC reading it names, as <see cref="Reading.Parse"/>.</summary>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ValdrinException"><see cref="Status.TimeText"/> (the message names the character at
        /// fault) or <see cref="Status.Clock"/>.</exception>
        public static Reading TimeFromText(string text)
        {
            Native.Require();
            if (text == null)
                throw new ArgumentNullException("text");
            // The library reads at most 31 bytes; one more shows a text too long.
            const int Read = 32;
            int n = Math.Min(text.Length, Read);
            byte* t = stackalloc byte[Read + 1];
            for (int i = 0; i < n; i++)
            {
                char ch = text[i];
                if (ch == 0)
                    throw new ValdrinException(Status.TimeText, StatusText((int)Status.TimeText) + ": \"" + text +
                                                                    "\" holds a zero character");
                t[i] = ch >= 0x80 ? (byte)'?' : (byte)ch; // no part of a time
            }
            t[n] = 0;
            Native.Time utc = default(Native.Time);
            int position = 0;
            int status = Native.valdrin_time_from_text(t, &utc, &position);
            if (status == (int)Status.TimeText)
                throw new ValdrinException(Status.TimeText, StatusText(status) + ": \"" + text + "\", character " +
                                                                position);
            Checked(status);
            return Reading.FromNative(utc);
        }

        /// <summary>A reading to its ISO 8601 text, <c>YYYY-MM-DDTHH:MM:SS.mmmZ</c>, a year past 9999 in five
        /// digits.</summary>
        /// <exception cref="ValdrinException"><see cref="Status.Clock"/> for no calendar time.</exception>
        public static string TimeToText(Reading utc)
        {
            Native.Require();
            Native.Time t = utc.ToNative();
            byte* text = stackalloc byte[Native.TimeTextSize];
            return Latin1(text, Checked(Native.valdrin_time_to_text(&t, text, (UIntPtr)Native.TimeTextSize)));
        }

        /// <summary>The library's sentence for what keeps a text from naming a reading, as
        /// <see cref="TimeFromText"/> reads it: where it leaves the form, the field no calendar has and its
        /// position ("February 2024 has no day 30 (character 9)"), or the time outside the readings it names; the
        /// empty string for a text that names a reading.</summary>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        public static string TimeExplain(string text)
        {
            Native.Require();
            if (text == null)
                throw new ArgumentNullException("text");
            // The library reads at most 31 bytes; one more shows a text too long.
            const int Read = 32;
            int n = Math.Min(text.Length, Read);
            byte* t = stackalloc byte[Read + 1];
            for (int i = 0; i < n; i++)
            {
                char ch = text[i];
                // A zero ends the text the library sees; a character past ASCII is no part of a time.
                t[i] = ch == 0 || ch >= 0x80 ? (byte)'?' : (byte)ch;
            }
            t[n] = 0;
            byte* sentence = stackalloc byte[Native.SentenceSize];
            return Latin1(sentence, Checked(Native.valdrin_time_explain(t, sentence, (UIntPtr)Native.SentenceSize)));
        }

        /// <summary>The library's sentence for a code of which only its length is known, such as a line too long
        /// to keep: what <see cref="Explain(string)"/> says of a code of that many symbols for its length; the
        /// empty string for a length a writer makes (39 + 3n, n at most 73).</summary>
        /// <exception cref="ArgumentOutOfRangeException">symbols is negative.</exception>
        public static string ExplainLength(long symbols)
        {
            Native.Require();
            if (symbols < 0)
                throw new ArgumentOutOfRangeException("symbols", symbols, "a length is not negative");
            Native.Diagnosis d;
            byte* sentence = stackalloc byte[Native.SentenceSize];
            ulong n = IntPtr.Size == 4 && symbols > uint.MaxValue ? uint.MaxValue : (ulong)symbols;
            return Latin1(sentence, Checked(Native.valdrin_explain_length(new UIntPtr(n), &d, sentence,
                                                                          (UIntPtr)Native.SentenceSize)));
        }

        /// <summary>The platform clock's UTC reading, to the millisecond, as <see cref="Encrypt(string)"/> reads
        /// it (the local time zone plays no part).</summary>
        /// <exception cref="ValdrinException"><see cref="Status.Clock"/>: the platform gives no reading from
        /// 1601 to 30827.</exception>
        public static Reading Now()
        {
            Native.Require();
            Native.Time utc = default(Native.Time);
            Checked(Native.valdrin_now(&utc));
            return Reading.FromNative(utc);
        }

        // For Reading.ToString, which a debugger calls too: no exception,
        // not even without the library.
        internal static bool TryTimeToText(Reading utc, out string text)
        {
            text = null;
            if (!Native.Loaded)
                return false;
            Native.Time t = utc.ToNative();
            byte* buffer = stackalloc byte[Native.TimeTextSize];
            int n = Native.valdrin_time_to_text(&t, buffer, (UIntPtr)Native.TimeTextSize);
            text = n > 0 ? Latin1(buffer, n) : null;
            return n > 0;
        }

        /// <summary>The library's words for a status value, <c>valdrin_strerror</c>.</summary>
        public static string StatusText(Status status)
        {
            Native.Require();
            return StatusText((int)status);
        }

        private static string StatusText(int status)
        {
            return Ascii(Native.valdrin_strerror(status));
        }

        // The exception of a rejected code: the library's diagnosis and
        // sentence. When the call that rejected it gave another status than
        // the diagnosis, that call's status and words.
        private static ValdrinException Rejected(byte* code, int n, string chars, int? status)
        {
            Native.Diagnosis d;
            byte* sentence = stackalloc byte[Native.SentenceSize];
            int length = Explain(code, n, &d, sentence);
            if (status.HasValue && d.Status != status.Value)
                return new ValdrinException((Status)status.Value, StatusText(status.Value));
            return new ValdrinException(new Diagnosis(d), Sentence(sentence, length, d, chars));
        }

        private static int Explain(byte* code, int n, Native.Diagnosis* d, byte* sentence)
        {
            return Checked(Native.valdrin_explain(code, (UIntPtr)n, d, sentence, (UIntPtr)Native.SentenceSize));
        }

        // The library names the stand-in it was given; the caller's
        // character is what the caller sees there.
        private static string Sentence(byte* sentence, int length, Native.Diagnosis d, string chars)
        {
            string text = Latin1(sentence, length);
            const string Named = "byte 0x1A ";
            if (chars != null && d.Status == (int)Status.Symbol && d.Position >= 1 && d.Position <= chars.Length)
            {
                char ch = chars[d.Position - 1];
                if (ch >= 0x80 && text.StartsWith(Named, StringComparison.Ordinal))
                    text = string.Format("'{0}' (U+{1:X4}) {2}", ch, (int)ch, text.Substring(Named.Length));
            }
            return text;
        }

        private static int Checked(int status)
        {
            if (status < 0)
                throw new ValdrinException((Status)status, StatusText(status));
            return status;
        }

        private static int Length(string value, string name)
        {
            if (value == null)
                throw new ArgumentNullException(name);
            return value.Length;
        }

        private static int Length(byte[] value, string name)
        {
            if (value == null)
                throw new ArgumentNullException(name);
            return value.Length;
        }

        // One byte a character, a stand-in for each outside ASCII, and the
        // terminating zero; whether a zero character was among them.
        private static bool CodeBytes(string code, byte* to)
        {
            int n = code.Length;
            bool zero = false;
            fixed (char* from = code)
            {
                int i = 0;
                // Four characters at a time while they are ASCII and none is
                // zero, in the order of a little-endian machine: Mono's code
                // for the loop a character at a time costs about as much as
                // the native call over a whole code (70 against 54 ns for a
                // code of 102 symbols); this one, 45.
                for (; BitConverter.IsLittleEndian && i + 4 <= n; i += 4)
                {
                    ulong v = *(ulong*)(from + i);
                    if ((v & 0xFF80FF80FF80FF80) != 0 ||
                        ((v + 0x7FFF7FFF7FFF7FFF) & 0x8000800080008000) != 0x8000800080008000)
                        break;
                    *(uint*)(to + i) = (uint)((v & 0xFF) | ((v >> 8) & 0xFF00) | ((v >> 16) & 0xFF0000) |
                                              ((v >> 24) & 0xFF000000));
                }
                for (; i < n; i++)
                {
                    char ch = from[i];
                    zero |= ch == 0;
                    to[i] = ch < 0x80 ? (byte)ch : StandIn;
                }
            }
            to[n] = 0;
            return zero;
        }

        // A text of TextMax + 1 characters at most reaches the library, which
        // refuses it as too long: the longer rest need not be copied.
        private static void TextBytes(string text, byte* to)
        {
            Ascii(text, "text", to, TextMax + 1);
        }

        private static void TextBytes(byte[] text, byte* to)
        {
            Copy(text, "text", to, TextMax + 1);
        }

        // The first `most` characters of an ASCII text, to at least most + 1 bytes.
        private static void Ascii(string text, string name, byte* to, int most)
        {
            if (text == null)
                throw new ArgumentNullException(name);
            int n = Math.Min(text.Length, most);
            for (int i = 0; i < text.Length; i++)
            {
                char ch = text[i];
                if (ch == 0)
                    throw new ArgumentException(name + ": a zero character (position " + (i + 1) +
                                                ") cannot be carried", name);
                if (ch >= 0x80)
                    throw new ArgumentException(string.Format(
                        "{0}: '{1}' (U+{2:X4}) at position {3} is not ASCII; pass bytes for bytes 128 to 255",
                        name, ch, (int)ch, i + 1), name);
                if (i < n)
                    to[i] = (byte)ch;
            }
            to[n] = 0;
        }

        private static void Copy(byte[] text, string name, byte* to, int most)
        {
            if (text == null)
                throw new ArgumentNullException(name);
            int zero = Array.IndexOf(text, (byte)0);
            if (zero >= 0)
                throw new ArgumentException(name + ": a zero byte (position " + (zero + 1) + ") cannot be carried",
                                            name);
            int n = Math.Min(text.Length, most);
            for (int i = 0; i < n; i++)
                to[i] = text[i];
            to[n] = 0;
        }

        // The ASCII string of a decrypted text, in one pass.
        private static string AsciiText(byte* text, int n)
        {
            char* chars = stackalloc char[n + 1];
            int all = 0;
            for (int i = 0; i < n; i++)
            {
                all |= text[i];
                chars[i] = (char)text[i];
            }
            if (all >= 0x80)
            {
                int i = 0;
                while (text[i] < 0x80)
                    i++;
                throw new DecoderFallbackException(string.Format(
                    "the text of the code is not ASCII: byte 0x{0:X2} at position {1}; DecryptBytes gives its bytes",
                    text[i], i + 1));
            }
            return new string(chars, 0, n);
        }

        // A string of n bytes, one character each: the one allocation of a call.
        private static string Latin1(byte* bytes, int n)
        {
            char* chars = stackalloc char[n + 1];
            for (int i = 0; i < n; i++)
                chars[i] = (char)bytes[i];
            return new string(chars, 0, n);
        }

        private static string Terminated(byte* bytes, int size)
        {
            int n = 0;
            while (n < size && bytes[n] != 0)
                n++;
            return Latin1(bytes, n);
        }

        private static string Ascii(IntPtr text)
        {
            return text == IntPtr.Zero ? "" : Terminated((byte*)text, Native.SentenceSize);
        }

        private static byte[] Bytes(byte* text, int n)
        {
            byte[] result = new byte[n];
            for (int i = 0; i < n; i++)
                result[i] = text[i];
            return result;
        }
    }
}
