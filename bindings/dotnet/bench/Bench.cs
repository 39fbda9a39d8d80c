// SPDX-License-Identifier: MIT
// Valdrin.Bench.exe INPUTS REPETITIONS BLOCK_SECONDS: the time of one
// Codes.Decrypt(string) over the IDs and codes the native benchmark wrote
// (ID TAB code a line), beside a bare P/Invoke of valdrin_decrypt on
// bytes made beforehand: what the binding's strings cost over the call
// itself. Each case is the median of its repetitions, each repetition
// calls over the inputs for BLOCK_SECONDS; JSON on standard output, in
// nanoseconds a call. scripts/bench-dotnet.sh runs it beside the native
// benchmark and prints the ratios.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using Valdrin;

internal static unsafe class Bench
{
    [DllImport("libvaldrin.so.1", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    private static extern int valdrin_decrypt(byte* code, byte* output, UIntPtr outSize);

    private static int Main(string[] args)
    {
        if (args.Length != 3)
        {
            Console.Error.WriteLine("usage: Valdrin.Bench.exe INPUTS REPETITIONS BLOCK_SECONDS");
            return 2;
        }
        var ids = new List<string>();
        var codes = new List<string>();
        foreach (string line in File.ReadAllLines(args[0], Encoding.ASCII))
        {
            int tab = line.IndexOf('\t');
            if (tab < 0)
                continue;
            ids.Add(line.Substring(0, tab));
            codes.Add(line.Substring(tab + 1));
        }
        int repetitions = int.Parse(args[1], CultureInfo.InvariantCulture);
        double block = double.Parse(args[2], CultureInfo.InvariantCulture);
        if (codes.Count == 0 || repetitions < 1 || block <= 0)
        {
            Console.Error.WriteLine("Valdrin.Bench.exe: no inputs in " + args[0] + ", or no repetitions or time");
            return 2;
        }
        string[] code = codes.ToArray();
        var bytes = new byte[code.Length][];
        for (int i = 0; i < code.Length; i++)
        {
            if (Codes.Decrypt(code[i]) != ids[i])
            {
                Console.Error.WriteLine("Valdrin.Bench.exe: " + code[i] + " does not decrypt to " + ids[i]);
                return 1;
            }
            bytes[i] = Encoding.ASCII.GetBytes(code[i] + "\0");
        }
        byte[] text = new byte[Codes.TextMax + 1];
        double binding = Median(repetitions, block, code.Length, i => Codes.Decrypt(code[i]).Length);
        double bare = Median(repetitions, block, code.Length, i => {
            fixed (byte* c = bytes[i])
            fixed (byte* t = text)
                return valdrin_decrypt(c, t, (UIntPtr)text.Length);
        });
        CultureInfo inv = CultureInfo.InvariantCulture;
        Console.WriteLine("{\"inputs\": " + code.Length.ToString(inv) + ", \"repetitions\": " + repetitions.ToString(inv) +
                          ", \"dotnet/decrypt\": {\"ns\": " + binding.ToString("F2", inv) +
                          "}, \"pinvoke/decrypt\": {\"ns\": " + bare.ToString("F2", inv) + "}}");
        return 0;
    }

    // The median over the repetitions of the time of one call, after a
    // pass that compiles the calls.
    private static double Median(int repetitions, double block, int n, Func<int, int> call)
    {
        long sink = 0;
        for (int i = 0; i < n; i++)
            sink += call(i);
        var times = new double[repetitions];
        for (int r = 0; r < repetitions; r++)
        {
            long calls = 0;
            var watch = Stopwatch.StartNew();
            do
            {
                for (int i = 0; i < n; i++)
                    sink += call(i);
                calls += n;
            } while (watch.Elapsed.TotalSeconds < block);
            times[r] = watch.Elapsed.TotalMilliseconds * 1e6 / calls;
        }
        if (sink == 42)
            Console.Error.Write("");
        Array.Sort(times);
        return times[repetitions / 2];
    }
}
