// SPDX-License-Identifier: MIT
using System;
using System.Collections.Generic;

namespace Valdrin
{
    /// <summary>The library's status values (<c>VALDRIN_OK</c>, <c>VALDRIN_E_*</c>); they never change.</summary>
    public enum Status
    {
        /// <summary>Success.</summary>
        Ok = 0,
        /// <summary>A required pointer was null.</summary>
        Null = -1,
        /// <summary>A text longer than <see cref="Codes.TextMax"/> bytes.</summary>
        TextLength = -2,
        /// <summary>An output buffer too small for the result.</summary>
        Buffer = -3,
        /// <summary>A code whose length is not 39 + 3n, n at most 73.</summary>
        CodeLength = -4,
        /// <summary>A character outside the code alphabet.</summary>
        Symbol = -5,
        /// <summary>A header field no writer produces.</summary>
        Header = -6,
        /// <summary>A body no writer produces.</summary>
        Body = -7,
        /// <summary>No calendar time, or no clock.</summary>
        Clock = -8,
        /// <summary>The text is not carried at this reading: another millisecond will carry it.</summary>
        NotCarried = -9,
        /// <summary>A text that is no ISO 8601 time of the form <see cref="Reading.Parse"/> reads.</summary>
        TimeText = -10,
    }

    /// <summary>The parts of a code string, as <see cref="Codes.Check(string)"/> names them
    /// (<c>VALDRIN_FIELD_*</c>); the values never change.</summary>
    public enum Field
    {
        /// <summary>The code as a whole.</summary>
        None = 0,
        /// <summary>Symbols 1 to 9.</summary>
        Key = 1,
        /// <summary>Symbols 10 to 24.</summary>
        Multiplier = 2,
        /// <summary>Symbols 25 to 39.</summary>
        Addend = 3,
        /// <summary>Symbols 40 on, three per text byte.</summary>
        Body = 4,
    }

    /// <summary>How a <see cref="Suggestion"/> differs from the code it was asked for
    /// (<c>VALDRIN_EDIT_*</c>); the values never change.</summary>
    public enum Edit
    {
        /// <summary>The symbol at the position replaced by another (a foreign character too).</summary>
        Replace = 1,
        /// <summary>The symbols at the position and the one after it swapped.</summary>
        Swap = 2,
        /// <summary>The symbol at the position dropped.</summary>
        Drop = 3,
        /// <summary>A symbol added: the one at the position in the suggested code.</summary>
        Add = 4,
    }

    /// <summary>A UTC clock reading as the library counts it: years 1601 to 30827, milliseconds.
    /// A reading past 9999 has no <see cref="DateTime"/>; every call that takes a time takes a Reading.</summary>
    public struct Reading : IEquatable<Reading>
    {
        /// <summary>The year, 1601 to 30827 for a reading the library gives.</summary>
        public int Year { get; private set; }
        /// <summary>The month, 1 to 12.</summary>
        public int Month { get; private set; }
        /// <summary>The day of the month, 1 to 31.</summary>
        public int Day { get; private set; }
        /// <summary>The hour, 0 to 23.</summary>
        public int Hour { get; private set; }
        /// <summary>The minute, 0 to 59.</summary>
        public int Minute { get; private set; }
        /// <summary>The second, 0 to 59.</summary>
        public int Second { get; private set; }
        /// <summary>The millisecond, 0 to 999.</summary>
        public int Millisecond { get; private set; }

        /// <summary>A reading of these fields. Each must lie in 0 to 65535, what the library's fields hold;
        /// whether they make a calendar time is for the library to say (<see cref="Status.Clock"/>).</summary>
        /// <exception cref="ArgumentOutOfRangeException">A field outside 0 to 65535.</exception>
        public Reading(int year, int month, int day, int hour, int minute, int second, int millisecond) : this()
        {
            Year = Field16(year, "year");
            Month = Field16(month, "month");
            Day = Field16(day, "day");
            Hour = Field16(hour, "hour");
            Minute = Field16(minute, "minute");
            Second = Field16(second, "second");
            Millisecond = Field16(millisecond, "millisecond");
        }

        private static int Field16(int value, string name)
        {
            if (value < 0 || value > ushort.MaxValue)
                throw new ArgumentOutOfRangeException(name, value, name + " must lie in 0 to 65535");
            return value;
        }

        /// <summary>The reading of a <see cref="DateTime"/>, to the millisecond: a local time is converted to
        /// UTC; one of unspecified kind is taken as UTC.</summary>
        public static Reading FromDateTime(DateTime time)
        {
            DateTime t = time.Kind == DateTimeKind.Local ? time.ToUniversalTime() : time;
            return new Reading(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond);
        }

        /// <summary>The reading of a <see cref="DateTimeOffset"/>, in UTC, to the millisecond.</summary>
        public static Reading FromDateTimeOffset(DateTimeOffset time)
        {
            return FromDateTime(time.UtcDateTime);
        }

        /// <summary>The current UTC time.</summary>
        public static Reading UtcNow
        {
            get { return FromDateTime(DateTime.UtcNow); }
        }

        /// <summary>The reading as a UTC <see cref="DateTime"/>.</summary>
        /// <exception cref="ArgumentOutOfRangeException">A year past 9999, or no calendar time.</exception>
        public DateTime ToDateTime()
        {
            return new DateTime(Year, Month, Day, Hour, Minute, Second, Millisecond, DateTimeKind.Utc);
        }

        /// <summary>The UTC reading an ISO 8601 time names, as the library reads it: <c>YYYY-MM-DDTHH:MM:SS</c>,
        /// the year of four digits or of five past 9999, then optionally <c>.</c> and 1 to 3 fractional digits,
        /// then <c>Z</c> or an offset <c>+HH:MM</c> / <c>-HH:MM</c>, which is taken off.</summary>
        /// <exception cref="ArgumentNullException">text is null.</exception>
        /// <exception cref="ValdrinException"><see cref="Status.TimeText"/> for a text of no such form or no
        /// calendar time (the message names the character at fault), <see cref="Status.Clock"/> for a time
        /// outside 1601 to 30827 in UTC.</exception>
        public static Reading Parse(string text)
        {
            return Codes.TimeFromText(text);
        }

        /// <summary>The library's ISO 8601 text of the reading, <c>2024-05-17T19:35:00.000Z</c> (a year past
        /// 9999 in five digits); for fields that are no calendar time, the fields themselves.</summary>
        public override string ToString()
        {
            string text;
            if (Codes.TryTimeToText(this, out text))
                return text;
            return string.Format("Reading({0}, {1}, {2}, {3}, {4}, {5}, {6})", Year, Month, Day, Hour, Minute,
                                 Second, Millisecond);
        }

        /// <summary>Whether both readings have the same fields.</summary>
        public bool Equals(Reading other)
        {
            return Year == other.Year && Month == other.Month && Day == other.Day && Hour == other.Hour &&
                   Minute == other.Minute && Second == other.Second && Millisecond == other.Millisecond;
        }

        /// <summary>Whether obj is a Reading with the same fields.</summary>
        public override bool Equals(object obj)
        {
            return obj is Reading && Equals((Reading)obj);
        }

        /// <summary>A hash of the fields.</summary>
        public override int GetHashCode()
        {
            int h = Year;
            h = h * 13 + Month;
            h = h * 32 + Day;
            h = h * 24 + Hour;
            h = h * 60 + Minute;
            h = h * 60 + Second;
            return h * 1000 + Millisecond;
        }

        /// <summary>Whether both readings have the same fields.</summary>
        public static bool operator ==(Reading a, Reading b)
        {
            return a.Equals(b);
        }

        /// <summary>Whether the readings differ in a field.</summary>
        public static bool operator !=(Reading a, Reading b)
        {
            return !a.Equals(b);
        }

        internal Native.Time ToNative()
        {
            Native.Time t;
            t.Year = (ushort)Year;
            t.Month = (ushort)Month;
            t.Day = (ushort)Day;
            t.Hour = (ushort)Hour;
            t.Minute = (ushort)Minute;
            t.Second = (ushort)Second;
            t.Millisecond = (ushort)Millisecond;
            return t;
        }

        internal static Reading FromNative(Native.Time t)
        {
            return new Reading(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond);
        }
    }

    /// <summary>The code parameters a code string's header carries.</summary>
    public struct CodeParams : IEquatable<CodeParams>
    {
        /// <summary>The code key.</summary>
        public int Key { get; private set; }
        /// <summary>The multiplier.</summary>
        public int Multiplier { get; private set; }
        /// <summary>The addend.</summary>
        public int Addend { get; private set; }

        /// <summary>Parameters of these values.</summary>
        public CodeParams(int key, int multiplier, int addend) : this()
        {
            Key = key;
            Multiplier = multiplier;
            Addend = addend;
        }

        /// <summary>Whether both have the same values.</summary>
        public bool Equals(CodeParams other)
        {
            return Key == other.Key && Multiplier == other.Multiplier && Addend == other.Addend;
        }

        /// <summary>Whether obj is a CodeParams with the same values.</summary>
        public override bool Equals(object obj)
        {
            return obj is CodeParams && Equals((CodeParams)obj);
        }

        /// <summary>A hash of the values.</summary>
        public override int GetHashCode()
        {
            return (Key * 65536 + Multiplier) * 31 + Addend;
        }

        /// <summary>key=..., multiplier=..., addend=...</summary>
        public override string ToString()
        {
            return string.Format("key={0}, multiplier={1}, addend={2}", Key, Multiplier, Addend);
        }

        internal Native.Params ToNative()
        {
            Native.Params p;
            p.Key = Key;
            p.Multiplier = Multiplier;
            p.Addend = Addend;
            return p;
        }
    }

    /// <summary>Why <see cref="Codes.Decrypt(string)"/> rejects a code string, or that it accepts it.</summary>
    [Serializable]
    public struct Diagnosis
    {
        /// <summary>What decryption gives for the code: <see cref="Valdrin.Status.Ok"/> for a sound code.
        /// A status this binding does not name keeps its number.</summary>
        public Status Status { get; private set; }
        /// <summary>The part at fault.</summary>
        public Field Field { get; private set; }
        /// <summary>The 1-based position of the first symbol concerned, 0 when none is.</summary>
        public int Position { get; private set; }
        /// <summary>How many symbols from there are concerned (a triplet is 3), 0 when none is.</summary>
        public int Length { get; private set; }

        internal Diagnosis(Status status, Field field, int position, int length) : this()
        {
            Status = status;
            Field = field;
            Position = position;
            Length = length;
        }

        internal Diagnosis(Native.Diagnosis d) : this()
        {
            Status = (Status)d.Status;
            Field = (Field)d.Field;
            Position = d.Position;
            Length = d.Length;
        }

        /// <summary>The four members, for a log line.</summary>
        public override string ToString()
        {
            return string.Format("{0}, {1}, position {2}, length {3}", Status, Field, Position, Length);
        }
    }

    /// <summary>A code one edit away from a rejected or suspect one, with the text it decodes to, which can be a
    /// device ID.</summary>
    public sealed class Suggestion
    {
        /// <summary>The suggested code.</summary>
        public string Code { get; private set; }
        /// <summary>Its text, one character per byte (all printable ASCII: it can be a device ID).</summary>
        public string Text { get; private set; }
        /// <summary>How it differs from the code asked for.</summary>
        public Edit Edit { get; private set; }
        /// <summary>1-based, as <see cref="Valdrin.Edit"/> says, counting the characters of the code asked
        /// for.</summary>
        public int Position { get; private set; }

        internal Suggestion(string code, string text, Edit edit, int position)
        {
            Code = code;
            Text = text;
            Edit = edit;
            Position = position;
        }

        /// <summary>The code, the edit and its position.</summary>
        public override string ToString()
        {
            return Code + " (" + Edit + " at " + Position + ")";
        }
    }

    /// <summary>The reading a code was most likely made at, and the readings within two days of it that the code
    /// cannot tell from it. Show them together: the code cannot say which it was.</summary>
    public sealed class Likely
    {
        /// <summary>The most likely reading.</summary>
        public Reading Reading { get; private set; }
        /// <summary>The other readings within two days of it, earliest first.</summary>
        public IReadOnlyList<Reading> Alternatives { get; private set; }

        internal Likely(Reading reading, Reading[] alternatives)
        {
            Reading = reading;
            Alternatives = Array.AsReadOnly(alternatives);
        }
    }
}
