// SPDX-License-Identifier: MIT
using System;

namespace Valdrin
{
    /// <summary>The library refused an argument. <see cref="Exception.Message"/> is the library's own words:
    /// for a rejected code the sentence that names the field, the symbols and the fault, otherwise the text of
    /// the status.</summary>
    public class ValdrinException : Exception
    {
        /// <summary>The library's status, negative as in <c>valdrin.h</c>; a value this binding does not name
        /// keeps its number.</summary>
        public Status Status { get; private set; }

        /// <summary>For a rejected code, why it is rejected: the field and the symbols at fault; otherwise
        /// null.</summary>
        public Diagnosis? Diagnosis { get; private set; }

        /// <summary>An exception for status with the message given.</summary>
        public ValdrinException(Status status, string message) : base(message)
        {
            Status = status;
        }

        /// <summary>An exception for a code the library rejects, as diagnosis says.</summary>
        public ValdrinException(Diagnosis diagnosis, string message) : base(message)
        {
            Status = diagnosis.Status;
            Diagnosis = diagnosis;
        }
    }
}
