// SPDX-License-Identifier: MIT
// Whether a text can be a device ID, and how much it looks like one.
//
// A device or instance ID is what a bus driver reports: printable ASCII
// without space or comma (0x21 to 0x7E but 0x2C), at most 200 characters. A
// decoded text that breaks the rule is suspect: a code with one mistyped
// symbol decodes to such a text far more often than to an ID.
#pragma once

#include <cstddef>
#include <string_view>

namespace valdrin {

inline constexpr size_t kDeviceIdMax = 200;

// Whether a device ID may hold byte c.
constexpr bool device_id_byte(unsigned char c) { return c > 0x20 && c < 0x7f && c != ','; }

// Why a text cannot be a device ID, when it cannot.
enum class suspect_kind {
    none,
    byte,      // a byte no device ID holds: a control byte, a space, a comma, past 0x7E
    too_long,  // more than kDeviceIdMax characters
    field,     // a character the family's field cannot hold there (a 'K' in VEN_8K86)
    guid,      // a character a GUID cannot hold there ({b3f8fa53-00G4-...})
    unpaired,  // a brace without its pair ({0.0.0.00000000 or 0.00000000})
    cut_short, // the text ends inside a field, a GUID or after a separator (PCI\VEN_80)
};

// Where a text cut short ends.
enum class cut_part { none, field, guid, separator, instance };

struct suspect_fault {
    suspect_kind kind;
    // The 1-based position of the byte at fault: the first one the rule
    // rejects, the last byte for a text cut short, kDeviceIdMax + 1 for a
    // text too long; 0 for none.
    size_t position;
    // For field, and for cut_short inside a field: the field's name as the
    // text spells it (VEN, Dev) and the digits it holds (the fewest, when
    // it may hold more than one count). For byte, when it is the family
    // that rules the byte out there: the family (PCI). Empty otherwise.
    std::string_view field;
    size_t digits;
    cut_part cut;
};

// The first fault of text by the device-ID rule (docs/device-id.md): the
// bytes, the length, then the structure of the family its enumerator names
// (the hexadecimal fields of PCI, USB, HID, HDAUDIO, ACPI and BTHENUM, the
// characters each family holds, ROOT's four-digit instance, GUIDs in
// braces). A text of no known family is judged by its bytes and its GUIDs.
suspect_fault suspect_detail(std::string_view text);

// 0 when text can be a device ID (the empty text too), otherwise the
// 1-based position of suspect_detail's fault: the first byte no device ID
// holds, or the first the family's structure rules out there, or the last
// byte of a text cut short inside a field; kDeviceIdMax + 1 for a text
// longer than kDeviceIdMax. Always a byte of text but for that last case.
size_t suspect_position(std::string_view text);

// How much text, which can be a device ID, looks like one: higher is more.
// Counts a known enumerator before the first backslash (PCI, USB, HID, ACPI,
// HDAUDIO, USBSTOR, SWD, ROOT and a few more), KEY_ fields whose values are
// hexadecimal (VEN_8086, DEV_15B8), GUIDs, the shape of the instance part, and the
// characters: upper case, digits and the separators IDs use count for, lower
// case a little against, other punctuation strongly against.
int device_id_score(std::string_view text);

} // namespace valdrin
