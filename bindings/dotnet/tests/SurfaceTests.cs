// SPDX-License-Identifier: MIT
using System;
using System.Collections.Generic;
using System.Linq;
using Mono.Cecil;
using NUnit.Framework;

namespace Valdrin.Tests
{
    // Valdrin.dll is compiled against the .NET Framework 4.6.1 mscorlib: it
    // must reference that alone and, of it, only types that .NET Standard
    // 2.0 has, the types netstandard.dll forwards.
    [TestFixture]
    public class Surface
    {
        [Test]
        public void OnlyTypesOfDotNetStandard20()
        {
            string facade = Environment.GetEnvironmentVariable("VALDRIN_NETSTANDARD");
            if (string.IsNullOrEmpty(facade))
                Assert.Fail("VALDRIN_NETSTANDARD is unset: the build names Mono's netstandard.dll for this test");
            var standard = new HashSet<string>();
            using (ModuleDefinition f = ModuleDefinition.ReadModule(facade))
            {
                foreach (ExportedType t in f.ExportedTypes)
                    standard.Add(t.FullName);
            }
            Assert.Greater(standard.Count, 1000, facade + " forwards too few types to be .NET Standard 2.0's");
            using (ModuleDefinition m = ModuleDefinition.ReadModule(typeof(Codes).Assembly.Location))
            {
                CollectionAssert.AreEqual(new[] { "mscorlib" }, m.AssemblyReferences.Select(r => r.Name).ToArray(),
                                          "the assemblies Valdrin.dll references");
                var outside = m.GetTypeReferences().Select(t => t.FullName).Where(n => !standard.Contains(n))
                                   .Distinct().OrderBy(n => n).ToArray();
                CollectionAssert.IsEmpty(outside, "types that .NET Standard 2.0 lacks");
            }
        }
    }
}
