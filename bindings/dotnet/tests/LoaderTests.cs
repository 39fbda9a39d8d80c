// SPDX-License-Identifier: MIT
using System;
using System.Diagnostics;
using System.IO;
using NUnit.Framework;

namespace Valdrin.Tests
{
    // How a host finds the native library on Linux: Valdrin.Probe.exe run
    // by Mono in a folder of its own, with the library where Mono looks for
    // it or nowhere.
    [TestFixture]
    public class Loader
    {
        private string work;

        [SetUp]
        public void Folder()
        {
            work = Path.Combine(Path.GetTempPath(), "valdrin-dotnet-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(work);
        }

        [TearDown]
        public void Remove()
        {
            Directory.Delete(work, true);
        }

        private static string Variable(string name)
        {
            string value = Environment.GetEnvironmentVariable(name);
            if (string.IsNullOrEmpty(value))
                Assert.Fail(name + " is unset: the build sets it for this test");
            return value;
        }

        // The probe and the assembly (with its Mono map when config) in
        // `work/app`, run with LD_LIBRARY_PATH=libraries.
        private int Run(bool config, string libraries, out string output, out string error)
        {
            string probe = Variable("VALDRIN_DOTNET_PROBE");
            string built = Path.GetDirectoryName(probe);
            string app = Path.Combine(work, "app");
            Directory.CreateDirectory(app);
            File.Copy(probe, Path.Combine(app, "Valdrin.Probe.exe"), true);
            File.Copy(Path.Combine(built, "Valdrin.dll"), Path.Combine(app, "Valdrin.dll"), true);
            if (config)
                File.Copy(Path.Combine(built, "Valdrin.dll.config"), Path.Combine(app, "Valdrin.dll.config"), true);
            var start = new ProcessStartInfo(Variable("VALDRIN_MONO"), "Valdrin.Probe.exe") {
                WorkingDirectory = app, UseShellExecute = false, RedirectStandardOutput = true,
                RedirectStandardError = true
            };
            start.EnvironmentVariables["LD_LIBRARY_PATH"] = libraries;
            using (Process p = Process.Start(start))
            {
                output = p.StandardOutput.ReadToEnd();
                error = p.StandardError.ReadToEnd();
                p.WaitForExit();
                return p.ExitCode;
            }
        }

        private string LibraryAs(string name)
        {
            string dir = Path.Combine(work, "lib");
            Directory.CreateDirectory(dir);
            File.Copy(Variable("VALDRIN_LIBRARY"), Path.Combine(dir, name), true);
            return dir;
        }

        // The runtime name through the Mono map, and the package's name
        // without it.
        [TestCase(true, "libvaldrin.so.1")]
        [TestCase(false, "libvaldrin.so")]
        public void TheLibraryIsFound(bool config, string name)
        {
            string output, error;
            int status = Run(config, LibraryAs(name), out output, out error);
            Assert.AreEqual(0, status, error);
            StringAssert.Contains("library " + Codes.LibraryVersion, output);
        }

        [Test]
        public void NoLibrarySaysWhatWasLookedForWhere()
        {
            foreach (string installed in new[] { "/usr/lib/x86_64-linux-gnu/libvaldrin.so.1", "/usr/lib/libvaldrin.so.1",
                                                  "/usr/local/lib/libvaldrin.so.1" })
            {
                if (File.Exists(installed))
                    Assert.Ignore(installed + " is installed: the system's loader finds it");
            }
            string output, error;
            int status = Run(true, Path.Combine(work, "nowhere"), out output, out error);
            Assert.AreEqual(3, status, "the probe's status: 3, a DllNotFoundException, the same for a second call\n" +
                                           output + error);
            StringAssert.StartsWith("valdrin: the native library was not found: libvaldrin.so.1 (Mono, through " +
                                    "Valdrin.dll.config) or libvaldrin.so", error);
            StringAssert.Contains("LD_LIBRARY_PATH", error);
            StringAssert.Contains("reading Reading(2024, 5, 17, 13, 45, 30, 124)", output);
        }
    }
}
