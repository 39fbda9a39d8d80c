// SPDX-License-Identifier: MIT
using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace Valdrin
{
    /// <summary>Flags of <see cref="Codes.ReadLine(string, ReadFlags, Reading?)"/>
    /// and the ReadLines calls (<c>VALDRIN_READ_*</c>); the values never change.</summary>
    [Flags]
    public enum ReadFlags
    {
        /// <summary>No flag: no likely reading, nothing refused beyond what the library rejects.</summary>
        None = 0,
        /// <summary>Refuse a line that needed cleaning or finding, and a suspect text.</summary>
        Strict = 1,
        /// <summary>Give the likely reading and its aliases, judged from the time given (default: now).</summary>
        Likely = 2,
        /// <summary>Read a code whose header is sound even when its body is not, as
        /// <see cref="M:Valdrin.Codes.Inspect(System.String)"/> reads it.</summary>
        Header = 4,
        /// <summary>More text follows: the binding's own flag for the ReadLines calls, which set it themselves;
        /// given by a caller, it is refused.</summary>
        More = 8,
    }

    /// <summary>What cleaning or finding did to a line (<c>VALDRIN_CHANGE_*</c>); the values never
    /// change.</summary>
    public enum ChangeKind
    {
        /// <summary>An invisible character or a Unicode space removed.</summary>
        Removed = 1,
        /// <summary>A look-alike mapped to the code symbol in <see cref="Change.Symbol"/>.</summary>
        Mapped = 2,
        /// <summary>Text around the code found in the line left out.</summary>
        Cut = 3,
        /// <summary>The code goes on in the next line (a code wrapped over two).</summary>
        Joined = 4,
    }

    /// <summary>One change that cleaning or finding made to a line, and where it lies.</summary>
    public sealed class Change
    {
        /// <summary>What was done.</summary>
        public ChangeKind Kind { get; internal set; }
        /// <summary>1, or 2 for the second line of a wrapped code.</summary>
        public int Line { get; internal set; }
        /// <summary>The 1-based place of the first character concerned in that line, in characters (Unicode
        /// code points of its UTF-8).</summary>
        public int Character { get; internal set; }
        /// <summary>The same in UTF-8 bytes.</summary>
        public int Byte { get; internal set; }
        /// <summary>How many characters are concerned.</summary>
        public int Characters { get; internal set; }
        /// <summary>How many bytes are concerned.</summary>
        public int Bytes { get; internal set; }
        /// <summary>The first character concerned (U+00A0 is 0xA0), or -1 for a byte that is no UTF-8.</summary>
        public int CodePoint { get; internal set; }
        /// <summary>For <see cref="ChangeKind.Mapped"/>, the code symbol it stands for; otherwise '\0'.</summary>
        public char Symbol { get; internal set; }

        /// <summary>The kind, the line and the place, for a log line.</summary>
        public override string ToString()
        {
            return string.Format("{0} at line {1}, character {2} (byte {3})", Kind, Line, Character, Byte);
        }
    }

    /// <summary>The library's whole verdict on one line as a person pastes it (<c>valdrin_verdict</c>): the
    /// code is read once, and everything said about it is here. <see cref="Record"/> is the JSON record the
    /// library writes of it, as <c>valdrin decrypt --json</c> writes it.</summary>
    public sealed class Verdict
    {
        internal byte[] Raw;

        /// <summary>The item's first line in the text read, from 1 (1 for a line read alone).</summary>
        public long Line { get; internal set; }
        /// <summary><see cref="Valdrin.Status.Ok"/> when a text was read (suspect or not), else the status that
        /// rejects the line: <see cref="Valdrin.Status.CodeLength"/>, <see cref="Valdrin.Status.Symbol"/>,
        /// <see cref="Valdrin.Status.Header"/>, <see cref="Valdrin.Status.Body"/>,
        /// <see cref="Valdrin.Status.LineLength"/>, <see cref="Valdrin.Status.Ambiguous"/>.</summary>
        public Status Status { get; internal set; }
        /// <summary>Whether the line gives a text: status Ok and not refused.</summary>
        public bool Ok { get; internal set; }
        /// <summary>A blank line (empty, or white space only): no item, no error; everything else is
        /// zero.</summary>
        public bool Blank { get; internal set; }
        /// <summary>Whether <see cref="ReadFlags.Strict"/> refused a text that was read;
        /// <see cref="Sentence"/> says why.</summary>
        public bool Refused { get; internal set; }
        /// <summary>The lines the item took: 1, or 2 for a wrapped code.</summary>
        public int Lines { get; internal set; }
        /// <summary>Whether the item's last line ended in a line feed (ReadLines).</summary>
        public bool Ended { get; internal set; }
        /// <summary>The part of the code at fault.</summary>
        public Field Field { get; internal set; }
        /// <summary>The 1-based symbol of the code at fault, 0 when none is.</summary>
        public int Position { get; internal set; }
        /// <summary>How many symbols from there are at fault, 0 when none are.</summary>
        public int Length { get; internal set; }
        /// <summary>The 1-based place in the line of the fault (of the code read, when it was found), in
        /// characters; 0 when there is no place.</summary>
        public int LineCharacter { get; internal set; }
        /// <summary>The same in UTF-8 bytes.</summary>
        public int LineByte { get; internal set; }
        /// <summary>0, or the 1-based byte of the text that no device ID holds.</summary>
        public int Suspect { get; internal set; }
        /// <summary>That byte's value, 0 when there is none.</summary>
        public int SuspectByte { get; internal set; }
        /// <summary>The code as read: cleaned, found, joined (its first 259 symbols).</summary>
        public string Code { get; internal set; }
        /// <summary>The symbols in the code.</summary>
        public int CodeLength { get; internal set; }
        /// <summary>The decoded text, one character a byte (U+0000 to U+00FF); null when no text was
        /// read.</summary>
        public string Text { get; internal set; }
        /// <summary>The decoded text's bytes; null when no text was read.</summary>
        public byte[] TextBytes { get; internal set; }
        /// <summary>The bytes in the text; -1 when no text was read.</summary>
        public int TextLength { get; internal set; }
        /// <summary>What is wrong, in the library's words: why the line is rejected or why the text is
        /// suspect; empty when nothing is.</summary>
        public string Sentence { get; internal set; }
        /// <summary>What cleaning and finding did, in words; empty when nothing.</summary>
        public string Note { get; internal set; }
        /// <summary>The changes kept, at most eight.</summary>
        public IReadOnlyList<Change> Changes { get; internal set; }
        /// <summary>How many changes were made (more than the eight kept are counted).</summary>
        public int ChangeCount { get; internal set; }
        /// <summary>The suggestions kept, at most sixteen, best first.</summary>
        public IReadOnlyList<Suggestion> Suggestions { get; internal set; }
        /// <summary>How many suggestions there are.</summary>
        public int SuggestionCount { get; internal set; }
        /// <summary>The likely reading and its aliases; null when not asked (no <see cref="ReadFlags.Likely"/>)
        /// or when no reading gives the header (<see cref="LikelyCount"/> tells which).</summary>
        public Likely Likely { get; internal set; }
        /// <summary>The readings of <see cref="Likely"/>: the likely one and its aliases; 0 when no reading
        /// gives the header, -1 when not asked.</summary>
        public int LikelyCount { get; internal set; }
        /// <summary>The header's parameters when the header is sound.</summary>
        public CodeParams Params { get; internal set; }

        /// <summary>The library's JSON record of the item, one object on one line with its line feed, the item
        /// named <c>"line"</c> with <see cref="Line"/>; the empty string for a blank line.
        /// <c>docs/record.md</c> describes every member.</summary>
        public string Record
        {
            get { return ToRecord("line", Line); }
        }

        /// <summary>The library's JSON record of the item, with the member that names it.</summary>
        /// <param name="name">1 to 16 lower-case letters or '_' (<c>"line"</c>, <c>"argument"</c>); null for
        /// none.</param>
        /// <param name="number">Its value, from 1; a wrapped item also gets <c>"lines"</c>.</param>
        /// <exception cref="ValdrinException"><see cref="Valdrin.Status.Argument"/> for a name that is none
        /// of those.</exception>
        /// <exception cref="ArgumentOutOfRangeException">number below 1.</exception>
        public string ToRecord(string name, long number)
        {
            return Codes.RecordOf(this, name, number);
        }

        /// <summary>The record, for a log line.</summary>
        public override string ToString()
        {
            return Blank ? "(blank line)" : Record.TrimEnd('\n');
        }
    }

    public static unsafe partial class Codes
    {
        /// <summary>Longest line the library reads, in bytes (<c>VALDRIN_LINE_MAX</c>); a longer one is refused
        /// with <see cref="Status.LineLength"/>.</summary>
        public const int LineMax = Native.LineMax;

        /// <summary>The library's reading of one line as a person pastes it: white space and invisible
        /// characters around a code dropped, look-alikes of the symbols mapped, a code found among other text,
        /// and a line with none diagnosed as a person reads it. Every change is in the verdict.</summary>
        /// <param name="line">The line, read as UTF-8 (a lone surrogate, which no UTF-8 holds, goes in as the
        /// bytes of its unit, which the library names as a character it cannot read). A final line feed is
        /// white space.</param>
        /// <param name="flags"><see cref="ReadFlags.Strict"/>, <see cref="ReadFlags.Likely"/> (the default),
        /// <see cref="ReadFlags.Header"/>.</param>
        /// <param name="now">The time the likely reading is judged from; the current time when null.</param>
        /// <exception cref="ArgumentNullException">line is null.</exception>
        /// <exception cref="ValdrinException"><see cref="Status.Argument"/> for <see cref="ReadFlags.More"/>
        /// or an unknown flag, <see cref="Status.Clock"/> for a time that is no calendar time.</exception>
        public static Verdict ReadLine(string line, ReadFlags flags = ReadFlags.Likely, Reading? now = null)
        {
            if (line == null)
                throw new ArgumentNullException("line");
            return ReadLine(Utf8(line), flags, now);
        }

        /// <summary>The library's reading of one line given as bytes, read as they are: a zero byte or a byte
        /// that is no UTF-8 is a character of the line, named where it is.</summary>
        /// <param name="line">The line's bytes.</param>
        /// <param name="flags">As <see cref="Codes.ReadLine(string, ReadFlags, Reading?)"/> takes them.</param>
        /// <param name="now">The time the likely reading is judged from; the current time when null.</param>
        /// <exception cref="ArgumentNullException">line is null.</exception>
        /// <exception cref="ValdrinException">As the string overload.</exception>
        public static Verdict ReadLine(byte[] line, ReadFlags flags = ReadFlags.Likely, Reading? now = null)
        {
            if (line == null)
                throw new ArgumentNullException("line");
            Native.Require();
            Native.Time t = (now ?? Reading.UtcNow).ToNative();
            byte[] raw = new byte[Native.VerdictSize];
            fixed (byte* l = line)
            fixed (byte* v = raw)
                LineStatus(Native.valdrin_read_line(l, (UIntPtr)line.Length, &t, (uint)flags, v));
            return VerdictOf(raw, 1);
        }

        /// <summary>Every item of a text of many lines (a paste, a file), as <c>valdrin decrypt --json</c>
        /// reads its standard input: a code wrapped over two lines is one item
        /// (<see cref="Verdict.Lines"/> 2), a blank line an item with <see cref="Verdict.Blank"/>, so that the
        /// lines stay aligned. A UTF-8 byte order mark at the start is the text's, not its first line's.
        /// The items are read as they are asked for.</summary>
        /// <param name="text">The text, read as UTF-8 as
        /// <see cref="Codes.ReadLine(string, ReadFlags, Reading?)"/> reads a line.</param>
        /// <param name="flags"><see cref="ReadFlags.Strict"/>, <see cref="ReadFlags.Likely"/> (the default),
        /// <see cref="ReadFlags.Header"/>.</param>
        /// <param name="now">The time the likely reading is judged from; the current time when null.</param>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">flags hold <see cref="ReadFlags.More"/>, which the call sets
        /// itself.</exception>
        public static IEnumerable<Verdict> ReadLines(string text, ReadFlags flags = ReadFlags.Likely,
                                                     Reading? now = null)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            byte[] bytes = Utf8(text);
            return new Items(() => new ArraySource(bytes), false, Flags(flags), now ?? Reading.UtcNow);
        }

        /// <summary>Every item of a text of many lines given as bytes, read as they are.</summary>
        /// <param name="text">The text's bytes.</param>
        /// <param name="flags">As the string overload takes them.</param>
        /// <param name="now">The time the likely reading is judged from; the current time when null.</param>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">As the string overload.</exception>
        public static IEnumerable<Verdict> ReadLines(byte[] text, ReadFlags flags = ReadFlags.Likely,
                                                     Reading? now = null)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            return new Items(() => new ArraySource(text), false, Flags(flags), now ?? Reading.UtcNow);
        }

        /// <summary>Every item of the bytes a stream gives, read from it as the items are asked for: a file,
        /// standard input, a pipe. The stream is not closed.</summary>
        /// <param name="text">The stream, read from where it stands.</param>
        /// <param name="flags">As the string overload takes them.</param>
        /// <param name="now">The time the likely reading is judged from; the current time when null.</param>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">As the string overload.</exception>
        public static IEnumerable<Verdict> ReadLines(Stream text, ReadFlags flags = ReadFlags.Likely,
                                                     Reading? now = null)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            return new Items(() => new StreamSource(text), true, Flags(flags), now ?? Reading.UtcNow);
        }

        /// <summary>Every item of the characters a reader gives, each turned into UTF-8 as the string overload
        /// turns it. The reader is not closed.</summary>
        /// <param name="text">The reader.</param>
        /// <param name="flags">As the string overload takes them.</param>
        /// <param name="now">The time the likely reading is judged from; the current time when null.</param>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ArgumentException">As the string overload.</exception>
        public static IEnumerable<Verdict> ReadLines(TextReader text, ReadFlags flags = ReadFlags.Likely,
                                                     Reading? now = null)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            return new Items(() => new ReaderSource(text), true, Flags(flags), now ?? Reading.UtcNow);
        }

        private static ReadFlags Flags(ReadFlags flags)
        {
            if ((flags & ReadFlags.More) != 0)
                throw new ArgumentException("ReadFlags.More is set by the call itself, as more text follows",
                                            "flags");
            return flags;
        }

        // valdrin_read_line gives the verdict's status, or one of these,
        // with no verdict written: faults of the call itself.
        private static void LineStatus(int status)
        {
            if (status == (int)Status.Null || status == (int)Status.Argument || status == (int)Status.Clock)
                throw new ValdrinException((Status)status, StatusText(status));
        }

        // valdrin_read_next over count bytes of text from offset, into raw.
        internal static int ReadNext(byte[] text, int offset, int count, ref Native.Time now, ReadFlags flags,
                                     byte[] raw)
        {
            Native.Require();
            fixed (byte* t = text)
            fixed (byte* v = raw)
            fixed (Native.Time* n = &now)
                return Checked(Native.valdrin_read_next(t + offset, (UIntPtr)count, n, (uint)flags, v));
        }

        // The verdict of a line too long to be read, by its whole size: the
        // library refuses it by the size alone and reads none of its bytes.
        internal static void ReadLongLine(long size, ref Native.Time now, ReadFlags flags, byte[] raw)
        {
            byte none = 0;
            fixed (byte* v = raw)
            fixed (Native.Time* n = &now)
                LineStatus(Native.valdrin_read_line(&none, (UIntPtr)(ulong)size, n, (uint)flags, v));
        }

        [ThreadStatic]
        private static byte[] recordRoom;

        internal static string RecordOf(Verdict verdict, string name, long number)
        {
            if (number < 1)
                throw new ArgumentOutOfRangeException("number", number, "an item is numbered from 1");
            byte* n = stackalloc byte[18];
            if (name != null)
            {
                // The library says which names it takes; a longer one, or
                // one outside ASCII, is none of them.
                if (name.Length > 16)
                    throw new ValdrinException(Status.Argument, StatusText((int)Status.Argument));
                for (int i = 0; i < name.Length; i++)
                {
                    if (name[i] >= 0x80)
                        throw new ValdrinException(Status.Argument, StatusText((int)Status.Argument));
                    n[i] = (byte)name[i];
                }
                n[name.Length] = 0;
            }
            // The record's room, kept by each thread: allocating and
            // clearing 32 KiB a record cost more than writing it.
            byte[] output = recordRoom ?? (recordRoom = new byte[Native.RecordSize]);
            int length;
            fixed (byte* v = verdict.Raw)
            fixed (byte* o = output)
                length = Checked(Native.valdrin_record(v, name == null ? null : n, (UIntPtr)(ulong)number, 0, o,
                                                       (UIntPtr)output.Length));
            return Encoding.UTF8.GetString(output, 0, length);
        }

        // The verdict's members, read by the offsets of the C layout.
        internal static Verdict VerdictOf(byte[] raw, long line)
        {
            fixed (byte* v = raw)
            {
                int* i = (int*)v;
                var verdict = new Verdict
                {
                    Raw = raw,
                    Line = line,
                    Status = (Status)i[0],
                    Ok = i[1] != 0,
                    Blank = i[2] != 0,
                    Refused = i[3] != 0,
                    Lines = i[4],
                    Ended = i[5] != 0,
                    Field = (Field)i[6],
                    Position = i[7],
                    Length = i[8],
                    LineCharacter = i[9],
                    LineByte = i[10],
                    Suspect = i[11],
                    SuspectByte = i[12],
                    CodeLength = i[13],
                    TextLength = i[14],
                    ChangeCount = i[15],
                    SuggestionCount = i[16],
                    LikelyCount = i[17],
                };
                int* p = (int*)(v + Native.VerdictParams);
                verdict.Params = new CodeParams(p[0], p[1], p[2]);
                verdict.Code = Latin1(v + Native.VerdictCode, Math.Min(i[13], Native.CodeInputMax));
                if (i[14] >= 0)
                {
                    int n = Math.Min(i[14], TextMax);
                    verdict.Text = Latin1(v + Native.VerdictText, n);
                    verdict.TextBytes = Bytes(v + Native.VerdictText, n);
                }
                verdict.Sentence = Terminated(v + Native.VerdictSentence, Native.SentenceSize);
                verdict.Note = Terminated(v + Native.VerdictNote, Native.SentenceSize);
                var changes = new Change[Math.Min(Math.Max(i[15], 0), Native.ChangesMax)];
                for (int k = 0; k < changes.Length; k++)
                {
                    int* c = (int*)(v + Native.VerdictChange + k * Native.ChangeSize);
                    changes[k] = new Change
                    {
                        Kind = (ChangeKind)c[0],
                        Line = c[1],
                        Character = c[2],
                        Byte = c[3],
                        Characters = c[4],
                        Bytes = c[5],
                        CodePoint = c[6],
                        Symbol = (char)c[7],
                    };
                }
                verdict.Changes = Array.AsReadOnly(changes);
                var suggestions = new Suggestion[Math.Min(Math.Max(i[16], 0), Native.VerdictSuggestions)];
                for (int k = 0; k < suggestions.Length; k++)
                {
                    var s = (Native.Suggestion*)(v + Native.VerdictSuggestion) + k;
                    suggestions[k] = new Suggestion(Terminated(s->Code, CodeMax + 1), Terminated(s->Text, TextMax + 1),
                                                    (Edit)s->Edit, s->Position);
                }
                verdict.Suggestions = Array.AsReadOnly(suggestions);
                if (i[17] > 0)
                {
                    var t = (Native.Time*)(v + Native.VerdictReadings);
                    int count = Math.Min(i[17], LikelyMax);
                    var aliases = new Reading[count - 1];
                    for (int k = 1; k < count; k++)
                        aliases[k - 1] = Reading.FromNative(t[k]);
                    verdict.Likely = new Likely(Reading.FromNative(t[0]), aliases);
                }
                return verdict;
            }
        }

        // A string's UTF-8. A lone surrogate, which no UTF-8 holds, is the
        // three bytes of its unit (ED A0 80 to ED BF BF), which are no
        // UTF-8 either: the library names it as a character it cannot read,
        // where a stand-in would hide it.
        internal static byte[] Utf8(string text)
        {
            fixed (char* c = text)
            {
                var bytes = new byte[Utf8Length(c, text.Length)];
                fixed (byte* b = bytes)
                    Utf8(c, text.Length, b);
                return bytes;
            }
        }

        internal static int Utf8Length(char* c, int n)
        {
            int length = 0;
            for (int i = 0; i < n; i++)
            {
                char ch = c[i];
                if (ch < 0x80)
                    length += 1;
                else if (ch < 0x800)
                    length += 2;
                else if (char.IsHighSurrogate(ch) && i + 1 < n && char.IsLowSurrogate(c[i + 1]))
                {
                    length += 4;
                    i++;
                }
                else
                    length += 3;
            }
            return length;
        }

        // Writes Utf8Length(c, n) bytes at b.
        internal static void Utf8(char* c, int n, byte* b)
        {
            for (int i = 0; i < n; i++)
            {
                int ch = c[i];
                if (ch < 0x80)
                {
                    *b++ = (byte)ch;
                    continue;
                }
                if (ch < 0x800)
                {
                    *b++ = (byte)(0xC0 | (ch >> 6));
                    *b++ = (byte)(0x80 | (ch & 0x3F));
                    continue;
                }
                if (char.IsHighSurrogate((char)ch) && i + 1 < n && char.IsLowSurrogate(c[i + 1]))
                {
                    ch = char.ConvertToUtf32((char)ch, c[++i]);
                    *b++ = (byte)(0xF0 | (ch >> 18));
                    *b++ = (byte)(0x80 | ((ch >> 12) & 0x3F));
                    *b++ = (byte)(0x80 | ((ch >> 6) & 0x3F));
                    *b++ = (byte)(0x80 | (ch & 0x3F));
                    continue;
                }
                *b++ = (byte)(0xE0 | (ch >> 12));
                *b++ = (byte)(0x80 | ((ch >> 6) & 0x3F));
                *b++ = (byte)(0x80 | (ch & 0x3F));
            }
        }
    }

    // Where the bytes of a text come from: an array, a stream, a reader.
    internal abstract class ByteSource
    {
        // Up to count bytes into buffer at offset; 0 at the end.
        public abstract int Read(byte[] buffer, int offset, int count);
    }

    internal sealed class ArraySource : ByteSource
    {
        private readonly byte[] bytes;
        private int at;

        public ArraySource(byte[] bytes)
        {
            this.bytes = bytes;
        }

        public override int Read(byte[] buffer, int offset, int count)
        {
            int n = Math.Min(count, bytes.Length - at);
            Buffer.BlockCopy(bytes, at, buffer, offset, n);
            at += n;
            return n;
        }
    }

    internal sealed class StreamSource : ByteSource
    {
        private readonly Stream stream;

        public StreamSource(Stream stream)
        {
            this.stream = stream;
        }

        public override int Read(byte[] buffer, int offset, int count)
        {
            return stream.Read(buffer, offset, count);
        }
    }

    internal sealed unsafe class ReaderSource : ByteSource
    {
        private readonly TextReader reader;
        private readonly char[] chars = new char[4096];
        // A high surrogate that ended the last read: its pair, if any,
        // starts the next.
        private char held;
        private byte[] pending = new byte[0];
        private int pendingAt;

        public ReaderSource(TextReader reader)
        {
            this.reader = reader;
        }

        public override int Read(byte[] buffer, int offset, int count)
        {
            if (pendingAt == pending.Length)
            {
                int start = held != 0 ? 1 : 0;
                if (held != 0)
                    chars[0] = held;
                int n = reader.Read(chars, start, chars.Length - start);
                held = '\0';
                if (n == 0 && start == 0)
                    return 0;
                int all = start + n;
                if (n > 0 && char.IsHighSurrogate(chars[all - 1]))
                {
                    held = chars[all - 1];
                    all--;
                }
                fixed (char* c = chars)
                {
                    pending = new byte[Codes.Utf8Length(c, all)];
                    fixed (byte* b = pending)
                        Codes.Utf8(c, all, b);
                }
                pendingAt = 0;
                if (pending.Length == 0)
                    return Read(buffer, offset, count);
            }
            int k = Math.Min(count, pending.Length - pendingAt);
            Buffer.BlockCopy(pending, pendingAt, buffer, offset, k);
            pendingAt += k;
            return k;
        }
    }

    // The items of a text, read through valdrin_read_next a chunk at a time:
    // the library takes each item from the chunk, the binding only moves
    // bytes in and counts lines. An array's or a string's items may be read
    // again; a stream's or a reader's once, as the source is spent.
    internal sealed class Items : IEnumerable<Verdict>
    {
        private readonly Func<ByteSource> make;
        private readonly bool once;
        private readonly ReadFlags flags;
        private readonly Reading now;
        private bool used;

        public Items(Func<ByteSource> make, bool once, ReadFlags flags, Reading now)
        {
            this.make = make;
            this.once = once;
            this.flags = flags;
            this.now = now;
        }

        public IEnumerator<Verdict> GetEnumerator()
        {
            if (once && used)
                throw new InvalidOperationException("the items of a stream or a reader are read once");
            used = true;
            return new Walker(make(), flags).Walk(now.ToNative()).GetEnumerator();
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }
    }

    internal sealed class Walker
    {
        // Far more than the two longest lines an item can take, so that an
        // item always fits whole.
        private const int Capacity = 65536;
        private readonly ByteSource source;
        private readonly ReadFlags flags;
        private readonly byte[] buffer = new byte[Capacity];
        private int start, end;
        private bool ended;

        public Walker(ByteSource source, ReadFlags flags)
        {
            this.source = source;
            this.flags = flags;
        }

        // More bytes after those held; false at the end of the source.
        private bool More()
        {
            if (ended)
                return false;
            if (start > 0)
            {
                Buffer.BlockCopy(buffer, start, buffer, 0, end - start);
                end -= start;
                start = 0;
            }
            if (end == Capacity)
                throw new InvalidOperationException("the library took no item from " + Capacity + " bytes");
            int n = source.Read(buffer, end, Capacity - end);
            if (n == 0)
                ended = true;
            end += n;
            return n > 0;
        }

        // The rest of a line too long to hold a code, up to its line feed:
        // its length without the line feed and a CR before it.
        private long SkipLine()
        {
            long length = 0;
            byte last = 0;
            for (;;)
            {
                int lf = Array.IndexOf(buffer, (byte)'\n', start, end - start);
                if (lf >= 0)
                {
                    int k = lf - start;
                    if (k > 0)
                        last = buffer[lf - 1];
                    start = lf + 1;
                    return length + k - (last == '\r' ? 1 : 0);
                }
                length += end - start;
                if (end > start)
                    last = buffer[end - 1];
                start = end;
                if (!More())
                    return length;
            }
        }

        public IEnumerable<Verdict> Walk(Native.Time when)
        {
            long number = 1;
            while (end - start < 3 && More())
            {
            }
            if (end - start >= 3 && buffer[start] == 0xEF && buffer[start + 1] == 0xBB && buffer[start + 2] == 0xBF)
                start += 3;
            for (;;)
            {
                byte[] raw = new byte[Native.VerdictSize];
                bool last = ended;
                int taken = Codes.ReadNext(buffer, start, end - start, ref when, last ? flags : flags | ReadFlags.More,
                                           raw);
                if (taken == 0)
                {
                    // No item in what is held: the end, or more is needed.
                    if (last)
                        yield break;
                    More();
                    continue;
                }
                start += taken;
                if (BitConverter.ToInt32(raw, 0) == (int)Status.LineLength && BitConverter.ToInt32(raw, 20) == 0)
                    Codes.ReadLongLine(taken + SkipLine(), ref when, flags, raw);
                Verdict verdict = Codes.VerdictOf(raw, number);
                number += Math.Max(1, verdict.Lines);
                yield return verdict;
            }
        }
    }
}
