// SPDX-License-Identifier: MIT
using System;
using System.Runtime.Serialization;

namespace Valdrin
{
    /// <summary>The library refused an argument. <see cref="Exception.Message"/> is the library's own words:
    /// for a rejected code the sentence that names the field, the symbols and the fault, otherwise the text of
    /// the status.</summary>
    [Serializable]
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

        /// <summary>An exception read back from serialized data.</summary>
        protected ValdrinException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
            Status = (Status)info.GetInt32("Status");
            if (info.GetBoolean("HasDiagnosis"))
                Diagnosis = new Diagnosis(Status, (Field)info.GetInt32("Field"), info.GetInt32("Position"),
                                          info.GetInt32("Length"));
        }

        /// <summary>Writes the status and the diagnosis with what every exception writes.</summary>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            base.GetObjectData(info, context);
            info.AddValue("Status", (int)Status);
            info.AddValue("HasDiagnosis", Diagnosis.HasValue);
            if (Diagnosis.HasValue)
            {
                info.AddValue("Field", (int)Diagnosis.Value.Field);
                info.AddValue("Position", Diagnosis.Value.Position);
                info.AddValue("Length", Diagnosis.Value.Length);
            }
        }
    }
}
