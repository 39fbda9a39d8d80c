// SPDX-License-Identifier: MIT
// Valdrin.Probe.exe [CODE...]: loads the binding as a host would and prints
// where the assembly came from, the native library's version and the text
// of each code. Without the native library it prints the binding's message
// and exits with 3 (4 when a second call does not say the same).
using System;
using Valdrin;

internal static class Probe
{
    private static int Main(string[] args)
    {
        string first;
        try
        {
            Console.WriteLine("assembly " + typeof(Codes).Assembly.Location);
            Console.WriteLine("library " + Codes.LibraryVersion);
            foreach (string code in args)
                Console.WriteLine("text " + Codes.Decrypt(code));
            return 0;
        }
        catch (DllNotFoundException e)
        {
            first = e.Message;
        }
        catch (ValdrinException e)
        {
            Console.Error.WriteLine("rejected: " + e.Message);
            return 1;
        }
        Console.Error.WriteLine(first);
        // A reading still shows itself, as a debugger asks it to.
        Console.WriteLine("reading " + new Reading(2024, 5, 17, 13, 45, 30, 124));
        try
        {
            Codes.Decrypt("");
        }
        catch (DllNotFoundException e)
        {
            return e.Message == first ? 3 : 4;
        }
        return 4;
    }
}
