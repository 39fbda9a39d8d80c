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

// 0 when text can be a device ID (the empty text too), otherwise the 0-based
// position of the first byte no device ID holds, plus 1; kDeviceIdMax + 1
// for a text longer than kDeviceIdMax.
size_t suspect_position(std::string_view text);

// How much text, which can be a device ID, looks like one: higher is more.
// Counts a known enumerator before the first backslash (PCI, USB, HID, ACPI,
// HDAUDIO, USBSTOR, SWD, ROOT and a few more), KEY_ fields whose values are
// hexadecimal (VEN_8086, DEV_15B8), the shape of the instance part, and the
// characters: upper case, digits and the separators IDs use count for, lower
// case a little against, other punctuation strongly against.
int device_id_score(std::string_view text);

} // namespace valdrin
