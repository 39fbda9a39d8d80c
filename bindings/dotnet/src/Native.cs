// SPDX-License-Identifier: MIT
using System;
using System.Runtime.InteropServices;
using System.Security;

namespace Valdrin
{
    // The C interface of include/valdrin.h, as it is: every call cdecl, every
    // string a byte pointer with its capacity beside it, every struct
    // blittable, so nothing is marshalled and nothing depends on the
    // system's code page.
    [SuppressUnmanagedCodeSecurity]
    internal static unsafe class Native
    {
        // "valdrin": VALDRIN.dll on Windows (its file system ignores case),
        // libvaldrin.so where a runtime's package assets put it, and on Mono
        // libvaldrin.so.1 through the map in Valdrin.dll.config.
        internal const string Library = "valdrin";

        // The sizes of the header's macros.
        internal const int TextMax = 73;           // VALDRIN_TEXT_MAX
        internal const int CodeMax = 258;          // VALDRIN_CODE_MAX
        internal const int CodeInputMax = 259;     // VALDRIN_CODE_INPUT_MAX
        internal const int DeviceIdMax = 200;      // VALDRIN_DEVICE_ID_MAX
        internal const int LikelyMax = 12;         // VALDRIN_LIKELY_MAX
        internal const int SentenceSize = 256;     // VALDRIN_SENTENCE_SIZE
        internal const int TimeTextSize = 26;      // VALDRIN_TIME_TEXT_SIZE
        internal const int SuggestionSize = 344;   // sizeof(valdrin_suggestion)
        internal const int LineMax = 4096;         // VALDRIN_LINE_MAX
        internal const int ChangesMax = 8;         // VALDRIN_CHANGES_MAX
        internal const int VerdictSuggestions = 16; // VALDRIN_VERDICT_SUGGESTIONS
        internal const int RecordSize = 32768;     // VALDRIN_RECORD_SIZE

        // valdrin_verdict as C lays it out: eighteen ints, params at 72, code
        // at 84, text at 344, sentence at 420, note at 676, change at 932
        // (valdrin_change: eight ints), readings at 1188, suggestion at 1356,
        // 6860 bytes in all. The binding reads it by these offsets.
        internal const int VerdictSize = 6860;
        internal const int VerdictParams = 72;
        internal const int VerdictCode = 84;
        internal const int VerdictText = 344;
        internal const int VerdictSentence = 420;
        internal const int VerdictNote = 676;
        internal const int VerdictChange = 932;
        internal const int VerdictReadings = 1188;
        internal const int VerdictSuggestion = 1356;
        internal const int ChangeSize = 32;

        [StructLayout(LayoutKind.Sequential)]
        internal struct Time
        {
            public ushort Year, Month, Day, Hour, Minute, Second, Millisecond;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Params
        {
            public int Key, Multiplier, Addend;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Diagnosis
        {
            public int Status, Field, Position, Length;
        }

        // Offsets as C lays the struct out: code 0, text 259, edit 336,
        // position 340, 344 bytes in all.
        [StructLayout(LayoutKind.Sequential)]
        internal struct Suggestion
        {
            public fixed byte Code[CodeMax + 1];
            public fixed byte Text[TextMax + 1];
            public int Edit;
            public int Position;
        }

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_encrypt(byte* text, byte* output, UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_encrypt_at(byte* text, Time* utc, byte* output, UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_encrypt_from(byte* text, Time* from, Time* used, byte* output,
                                                        UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_decrypt(byte* code, byte* output, UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_inspect(byte* code, Params* parameters);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_readings(Params* parameters, Time* readings, UIntPtr max);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_check(byte* code, Diagnosis* diagnosis);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_suspect(byte* text);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_suggest(byte* code, Suggestion* suggestions, UIntPtr max);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_likely(Params* parameters, Time* now, Time* readings, UIntPtr max);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_explain(byte* code, UIntPtr size, Diagnosis* diagnosis, byte* output,
                                                   UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_time_from_text(byte* text, Time* utc, int* position);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_time_to_text(Time* utc, byte* output, UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_time_explain(byte* text, byte* output, UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_explain_length(UIntPtr symbols, Diagnosis* diagnosis, byte* output,
                                                          UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_now(Time* utc);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_read_line(byte* line, UIntPtr size, Time* now, uint flags, byte* verdict);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_read_next(byte* text, UIntPtr size, Time* now, uint flags, byte* verdict);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int valdrin_record(byte* verdict, byte* name, UIntPtr number, uint flags, byte* output,
                                                  UIntPtr outSize);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr valdrin_strerror(int status);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr valdrin_version();

        // Why the library could not be loaded, or null once it is: the first
        // call of the process finds out, and every later one gives the same
        // answer at the cost of one read.
        private static readonly string failure = Probe();

        internal static bool Loaded
        {
            get { return failure == null; }
        }

        internal static void Require()
        {
            if (failure != null)
                throw new DllNotFoundException(failure);
        }

        private static string Probe()
        {
            try
            {
                valdrin_version();
                return null;
            }
            catch (DllNotFoundException e)
            {
                return NotFound(e.Message);
            }
            catch (BadImageFormatException e)
            {
                return NotFound(e.Message);
            }
            catch (EntryPointNotFoundException e)
            {
                return "valdrin: the native library that was loaded has no valdrin_version: it is no valdrin " +
                       "library (" + e.Message + ")";
            }
        }

        private static string NotFound(string detail)
        {
            string where;
            if (Environment.OSVersion.Platform == PlatformID.Win32NT)
            {
                string arch = IntPtr.Size == 8 ? "x64" : "x86";
                where = "VALDRIN.dll for " + arch + " (this process is " + (IntPtr.Size * 8) + "-bit; a DLL of " +
                        "the other width does not load), looked for beside the application, in the package's " +
                        "runtimes/win-" + arch + "/native/ and on the DLL search path (PATH)";
            }
            else
            {
                where = "libvaldrin.so.1 (Mono, through Valdrin.dll.config) or libvaldrin.so (a runtime that " +
                        "reads the package's runtimes/linux-x64/native/), looked for beside Valdrin.dll, in " +
                        "LD_LIBRARY_PATH and in the system's library folders (the Debian package libvaldrin1 " +
                        "installs libvaldrin.so.1 there)";
            }
            return "valdrin: the native library was not found: " + where + ". The runtime said: " + detail;
        }
    }
}
