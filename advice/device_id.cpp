// SPDX-License-Identifier: MIT
#include "device_id.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace valdrin {
namespace {

// The enumerators a host meets most, as the text before the first backslash.
constexpr std::string_view kEnumerators[] = {
    "PCI",  "USB",     "HID",     "ACPI",       "HDAUDIO",     "USBSTOR",        "SWD", "ROOT",
    "SCSI", "STORAGE", "DISPLAY", "BTHENUM",    "BTHLE",       "MONITOR",        "UMB", "SD",
    "IDE",  "HTREE",   "NVME",    "INTELAUDIO", "BTHLEDEVICE", "WPDBUSENUMROOT", "UEFI"};

// KEY_ fields with hexadecimal values, and how many digits a value has (0:
// any number).
struct key_field {
    std::string_view name;
    size_t digits, or_digits;
};
constexpr key_field kKeys[] = {
    {"VEN", 4, 0}, {"DEV", 4, 0}, {"SUBSYS", 8, 0}, {"REV", 2, 4},   {"VID", 4, 0},      {"PID", 4, 0},
    {"MI", 2, 0},  {"CC", 4, 6},  {"FUNC", 2, 0},   {"CLASS", 2, 0}, {"SUBCLASS", 2, 0}, {"PROT", 2, 0},
};

constexpr bool upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool hex_upper(char c) { return digit(c) || (c >= 'A' && c <= 'F'); }

// What one character says: letters in upper case, digits and the separators
// of IDs are what IDs are made of; lower case turns up (GUIDs, some instance
// parts); other punctuation hardly ever does.
int char_score(char c)
{
    // Zero is the commonest digit of IDs (REV_00, MI_00, &0&, instance
    // 0000): of two texts otherwise alike, the one with the zero is likelier.
    if (c == '0')
        return 3;
    if (upper(c) || digit(c) || c == '_' || c == '&' || c == '\\')
        return 2;
    if (c == '-' || c == '.' || c == '{' || c == '}')
        return 1;
    if (lower(c))
        return 0;
    return -6;
}

// s[from, from + n), which the caller keeps inside s: substr would check
// that again and bring in the C++ runtime's exceptions.
std::string_view part(std::string_view s, size_t from, size_t n) { return {s.data() + from, n}; }

bool all_of(std::string_view s, bool (*test)(char))
{
    for (const char c : s)
        if (!test(c))
            return false;
    return !s.empty();
}

// One field of the text, between '\' and '&' separators.
int token_score(std::string_view t)
{
    const size_t bar = t.find('_');
    if (bar != std::string_view::npos && bar >= 2) {
        const std::string_view name = part(t, 0, bar), value = part(t, bar + 1, t.size() - bar - 1);
        if (all_of(name, [](char c) { return upper(c); })) {
            if (!all_of(value, [](char c) { return hex_upper(c); }))
                return 0;
            int score = 6;
            for (const key_field &k : kKeys)
                if (k.name == name) {
                    score += 4;
                    if (value.size() == k.digits || value.size() == k.or_digits)
                        score += 4;
                }
            return score;
        }
    }
    // Instance parts: numbers and hexadecimal serials, in one case.
    if (all_of(t, [](char c) { return hex_upper(c); }))
        return 2;
    if (all_of(t, [](char c) { return digit(c) || (c >= 'a' && c <= 'f'); }))
        return 1;
    return 0;
}

// Whether any of the eight bytes of x is one no device ID holds, with no
// carry from byte to byte: with the high bits cleared, adding 0x5F sets a
// byte's high bit from 0x21 on and adding 0x01 from 0x7F on, so a byte in
// 0x21..0x7E has the first set and the second clear; a high bit of x itself
// is foreign, and so is a comma (a zero byte in x XOR commas). Every decoded
// text passes this test: for the tool's batch of 44-byte IDs it takes 177
// instructions a text, where a byte-by-byte loop took 449 (callgrind).
constexpr bool any_foreign(uint64_t x)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const uint64_t low = x & ~highs;
    const uint64_t printable = (low + 0x5f * ones) & ~(low + ones) & highs;
    const uint64_t commas = x ^ (0x2c * ones);
    return ((x & highs) | (~printable & highs) | ((commas - ones) & ~commas & highs)) != 0;
}
static_assert(!any_foreign(0x2121212121212121u) && !any_foreign(0x7e7e7e7e7e7e7e7eu) &&
              any_foreign(0x2121212121212120u) && any_foreign(0x2121212121217f21u) &&
              any_foreign(0x212c212121212121u) && any_foreign(0xa121212121212121u) &&
              any_foreign(0x2121212121210021u) && !any_foreign(0x2b2d2b2d2b2d2b2du));

// The bytes of the rule: 0, the first byte no device ID holds, or
// kDeviceIdMax + 1.
size_t byte_position(std::string_view text)
{
    const size_t n = text.size() < kDeviceIdMax ? text.size() : kDeviceIdMax;
    // Eight bytes at a time, the last eight overlapping the group before;
    // byte by byte from the first group that holds a foreign byte, or for a
    // text shorter than eight.
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes a step where SSE2 is part of the target (every x86-64),
    // the last sixteen overlapping the block before, for a text of sixteen
    // or more; the groups of eight for a shorter one. For the tool's batch
    // of device IDs a text takes 61 instructions this way, 143 eight bytes
    // at a time (callgrind).
    // As signed bytes, 0x21..0x7E are those above 0x20 and below 0x7F
    // (0x80..0xFF are below 0).
    const auto first_foreign = [&text](size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
        const __m128i ok = _mm_andnot_si128(
            _mm_cmpeq_epi8(x, _mm_set1_epi8(',')),
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7f))));
        const auto foreign = static_cast<unsigned>(~_mm_movemask_epi8(ok)) & 0xFFFFu;
        return foreign == 0 ? size_t{0} : at + static_cast<size_t>(std::countr_zero(foreign)) + 1;
    };
    if (n >= 16) {
        for (; i + 16 <= n; i += 16)
            if (const size_t at = first_foreign(i))
                return at;
        if (i < n)
            if (const size_t at = first_foreign(n - 16))
                return at; // the bytes before i are known to be good
        return text.size() > kDeviceIdMax ? kDeviceIdMax + 1 : 0;
    }
#endif
    if (n - i >= 8) {
        uint64_t x;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(&x, text.data() + i, 8);
            if (any_foreign(x))
                break;
        }
        if (i + 8 > n) {
            std::memcpy(&x, text.data() + n - 8, 8);
            i = any_foreign(x) ? n - 8 : n;
        }
    }
    for (; i < n; ++i)
        if (!device_id_byte(static_cast<unsigned char>(text[i])))
            return i + 1;
    return text.size() > kDeviceIdMax ? kDeviceIdMax + 1 : 0;
}

// The families whose IDs have a structure to check, by the text before the
// first backslash (in any case: hardware IDs compare without case).
// Each names the KEY_ fields of its hardware part whose values are
// hexadecimal, with the numbers of digits they hold; the punctuation its
// hardware part holds besides letters and digits (null: any); and what its
// first instance part holds.
constexpr char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// name's characters in upper case, the first in the lowest byte: 0 for a
// name that is empty or longer than eight. Names of fields and families are
// letters, and clearing bit 0x20 of a printable byte gives a letter only for
// a letter: no other name gives the key of one of them.
constexpr uint64_t folded_key(std::string_view name)
{
    if (name.empty() || name.size() > 8)
        return 0;
    uint64_t key = 0;
    for (size_t i = 0; i < name.size(); ++i)
        key |= uint64_t{static_cast<unsigned char>(name[i]) & 0xDFu} << (8 * i);
    return key;
}

// The same for the name text[from, from + size), in one load where eight
// bytes of text lie there: comparing numbers costs a third of comparing
// names a character at a time in the scan of every text.
inline uint64_t key_of(std::string_view text, size_t from, size_t size)
{
    if (size == 0 || size > 8)
        return 0;
    uint64_t key = 0;
    if (std::endian::native == std::endian::little && from + 8 <= text.size()) {
        std::memcpy(&key, text.data() + from, 8);
        if (size < 8)
            key &= (uint64_t{1} << (8 * size)) - 1;
    } else {
        for (size_t i = 0; i < size; ++i)
            key |= uint64_t{static_cast<unsigned char>(text[from + i])} << (8 * i);
    }
    return key & 0xDFDFDFDFDFDFDFDFu;
}

struct hex_field {
    constexpr hex_field(std::string_view n, uint8_t d, uint8_t or_d)
        : name(n), key(folded_key(n)), digits(d), or_digits(or_d)
    { }
    std::string_view name;
    uint64_t key;              // folded_key(name)
    uint8_t digits, or_digits; // or_digits 0: only digits
};
// What the first instance part of a family holds beyond the shape every
// family's may have (instance_fault): hexadecimal digits and '&' (PCI),
// four decimal digits (ROOT\\LEGACY_BEEP\\0000), a serial number and '&'
// with the unit number (USBSTOR), a GUID, '#' and the volume's offset in 16
// hexadecimal digits (STORAGE).
enum class instance_rule : uint8_t { any, hex, four_digits, unit, volume };
// What a byte is to the structure rules, one bit a class: letters and
// digits, then each punctuation character a family's hardware part may
// hold, then the rest.
enum byte_class : uint16_t {
    kAlnum = 1,
    kUnderscore = 2,
    kAmpersand = 4,
    kOpenBrace = 8,
    kCloseBrace = 16,
    kHyphen = 32,
    kColon = 64,
    kStar = 128,
    kDot = 256,
    kBackslash = 512,
    kOtherByte = 1024,
    kAnyByte = 0x7ff,
    // Beside kAlnum: hexadecimal digits, and letters by case.
    kHex = 2048,
    kUpperLetter = 4096,
    kLowerLetter = 8192,
};

struct byte_classes {
    uint16_t of[256];
};

constexpr byte_classes make_classes()
{
    byte_classes t{};
    for (int c = 0; c < 256; ++c) {
        const auto ch = static_cast<char>(c);
        auto k = static_cast<uint16_t>(kOtherByte);
        if (ch >= '0' && ch <= '9')
            k = kAlnum | kHex;
        else if (ch >= 'A' && ch <= 'Z')
            k = kAlnum | kUpperLetter | (ch <= 'F' ? kHex : 0);
        else if (ch >= 'a' && ch <= 'z')
            k = kAlnum | kLowerLetter | (ch <= 'f' ? kHex : 0);
        switch (ch) {
        case '_': k = kUnderscore; break;
        case '&': k = kAmpersand; break;
        case '{': k = kOpenBrace; break;
        case '}': k = kCloseBrace; break;
        case '-': k = kHyphen; break;
        case ':': k = kColon; break;
        case '*': k = kStar; break;
        case '.': k = kDot; break;
        case '\\': k = kBackslash; break;
        default: break;
        }
        t.of[c] = k;
    }
    return t;
}

// One table lookup a byte in the scan of every decoded text, where tests of
// ranges and a search of each family's punctuation cost a branch each: the
// scan of a 44-byte ID takes about 40 ns, the tests took 130.
constexpr byte_classes kClasses = make_classes();
constexpr uint16_t class_of(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

struct family {
    std::string_view name;
    uint64_t key; // folded_key(name)
    const hex_field *fields;
    size_t field_count;
    uint16_t allowed; // the classes of byte its hardware part holds
    instance_rule instance;
    bool keyed; // every token of the hardware part is KEY_VALUE
};

constexpr hex_field kPciFields[] = {{"VEN", 4, 0}, {"DEV", 4, 0}, {"SUBSYS", 8, 0}, {"REV", 2, 0}, {"CC", 4, 6}};
constexpr hex_field kHdaudioFields[] = {{"FUNC", 2, 0}, {"VEN", 4, 0}, {"DEV", 4, 0}, {"SUBSYS", 8, 0}, {"REV", 4, 0}};
constexpr hex_field kUsbFields[] = {{"VID", 4, 0},   {"PID", 4, 0},      {"REV", 4, 0}, {"MI", 2, 0},
                                    {"CLASS", 2, 0}, {"SUBCLASS", 2, 0}, {"PROT", 2, 0}};
constexpr hex_field kHidFields[] = {{"VID", 4, 0}, {"PID", 4, 0}, {"REV", 4, 0}, {"MI", 2, 0}};
constexpr hex_field kAcpiFields[] = {{"DEV", 4, 0}};
constexpr hex_field kBthenumFields[] = {{"DEV", 12, 0}};

constexpr family kFamilies[] = {
    {"PCI", folded_key("PCI"), kPciFields, std::size(kPciFields), kAlnum | kUnderscore | kAmpersand, instance_rule::hex,
     true},
    {"HDAUDIO", folded_key("HDAUDIO"), kHdaudioFields, std::size(kHdaudioFields), kAlnum | kUnderscore | kAmpersand,
     instance_rule::hex, true},
    {"USB", folded_key("USB"), kUsbFields, std::size(kUsbFields), kAlnum | kUnderscore | kAmpersand, instance_rule::any,
     false},
    {"HID", folded_key("HID"), kHidFields, std::size(kHidFields),
     kAlnum | kUnderscore | kAmpersand | kOpenBrace | kCloseBrace | kHyphen | kColon, instance_rule::any, false},
    {"ACPI", folded_key("ACPI"), kAcpiFields, std::size(kAcpiFields), kAnyByte, instance_rule::any, false},
    {"BTHENUM", folded_key("BTHENUM"), kBthenumFields, std::size(kBthenumFields),
     kAlnum | kUnderscore | kAmpersand | kOpenBrace | kCloseBrace | kHyphen, instance_rule::any, false},
    {"ROOT", folded_key("ROOT"), nullptr, 0,
     kAlnum | kUnderscore | kStar | kHyphen | kAmpersand | kDot | kOpenBrace | kCloseBrace, instance_rule::four_digits,
     false},
    {"USBSTOR", folded_key("USBSTOR"), nullptr, 0, kAnyByte, instance_rule::unit, false},
    {"STORAGE", folded_key("STORAGE"), nullptr, 0, kAnyByte, instance_rule::volume, false},
    {"SCSI", folded_key("SCSI"), nullptr, 0, kAnyByte, instance_rule::any, false},
    {"DISPLAY", folded_key("DISPLAY"), nullptr, 0, kAnyByte, instance_rule::any, false},
    {"SWD", folded_key("SWD"), nullptr, 0, kAnyByte, instance_rule::any, false},
};

constexpr bool hex_digit(char c) { return hex_upper(fold(c)); }
constexpr bool letter(char c) { return upper(fold(c)); }

// The family whose name is text[0, size), or null.
const family *family_of(std::string_view text, size_t size)
{
    const uint64_t key = key_of(text, 0, size);
    for (const family &f : kFamilies)
        if (key == f.key)
            return &f;
    return nullptr;
}

// The case of a hexadecimal letter: 1 upper, 2 lower, 0 a digit.
constexpr int letter_case(char c) { return upper(c) ? 1 : lower(c) ? 2 : 0; }

// The first letter of text[from, to) in another case than the letters
// before it; to when there is none.
size_t first_case_change(std::string_view text, size_t from, size_t to)
{
    int seen_case = 0;
    for (size_t i = from; i < to; ++i)
        if (const int lc = letter_case(text[i]); lc != 0) {
            if (seen_case != 0 && lc != seen_case)
                return i;
            seen_case = lc;
        }
    return to;
}

constexpr suspect_fault kSound{suspect_kind::none, 0, {}, 0, cut_part::none};

// A GUID in braces at text[at] == '{' when the eight characters after the
// brace are hexadecimal digits and a hyphen follows them (other braced
// parts, such as {0.0.0.00000000}, are not GUIDs): the first character
// that breaks {8-4-4-4-12} in one case, or the text cut short inside it.
// *end receives the position after the GUID.
suspect_fault guid_fault(std::string_view text, size_t at, size_t *end)
{
    *end = at + 1;
    if (text.size() < at + 10)
        return kSound;
    for (size_t i = at + 1; i < at + 9; ++i)
        if (!hex_digit(text[i]))
            return kSound;
    if (text[at + 9] != '-')
        return kSound;
    constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
    size_t i = at + 1;
    int seen_case = 0;
    for (size_t g = 0; g < std::size(kGroups); ++g) {
        for (size_t k = 0; k < kGroups[g]; ++k, ++i) {
            if (i == text.size())
                return {suspect_kind::cut_short, text.size(), {}, 0, cut_part::guid};
            const char c = text[i];
            const int lc = letter_case(c);
            if (!hex_digit(c) || (lc != 0 && seen_case != 0 && lc != seen_case))
                return {suspect_kind::guid, i + 1, {}, 0, cut_part::none};
            if (lc != 0)
                seen_case = lc;
        }
        if (i == text.size())
            return {suspect_kind::cut_short, text.size(), {}, 0, cut_part::guid};
        if (text[i] != (g + 1 < std::size(kGroups) ? '-' : '}'))
            return {suspect_kind::guid, i + 1, {}, 0, cut_part::none};
        ++i;
    }
    *end = i;
    return kSound;
}

// The value of a hexadecimal field, text[from, to): its digits in one case,
// as many as the field holds. to == text.size() means the text ends there.
suspect_fault field_fault(std::string_view text, std::string_view name, const hex_field &f, size_t from, size_t to)
{
    const size_t most = f.or_digits > f.digits ? f.or_digits : f.digits;
    const size_t end = to - from > most ? from + most : to;
    // The classes of the digits, gathered without a branch on each: a digit
    // and a letter alternate at random in a hexadecimal number.
    uint16_t seen = 0;
    for (size_t i = from; i < end; ++i) {
        const uint16_t cls = class_of(text[i]);
        if ((cls & kHex) == 0) {
            // The first fault: a change of case before this byte, or this byte.
            const size_t change = (seen & kUpperLetter) != 0 && (seen & kLowerLetter) != 0
                                      ? first_case_change(text, from, i)
                                      : i;
            return {suspect_kind::field, change + 1, name, f.digits, cut_part::none};
        }
        seen |= cls;
    }
    if ((seen & kUpperLetter) != 0 && (seen & kLowerLetter) != 0)
        return {suspect_kind::field, first_case_change(text, from, end) + 1, name, f.digits, cut_part::none};
    if (end < to)
        return {suspect_kind::field, end + 1, name, f.digits, cut_part::none};
    const size_t n = to - from;
    if (n == f.digits || (f.or_digits != 0 && n == f.or_digits))
        return kSound;
    if (to == text.size())
        return {suspect_kind::cut_short, text.size(), name, f.digits, cut_part::field};
    // Too few digits before the next separator: the separator is at fault.
    return {suspect_kind::field, to + 1, name, f.digits, cut_part::none};
}

// A token of the hardware part, text[from, to), of family fam, whose first
// '_' is at bar (to when it has none).
// A token of the hardware part: where it starts, its first '_' (to when it
// has none) and its end. One argument, not three: a call with more
// arguments than registers pushes one, which gives a frame of no fixed size.
struct token_span {
    size_t from, bar, to;
};

suspect_fault token_fault(std::string_view text, const family &fam, const token_span &span)
{
    const size_t from = span.from, bar = span.bar, to = span.to;
    const std::string_view name = part(text, from, bar - from);
    const uint64_t key = key_of(text, from, bar - from);
    // A token with a value looks for its name alone; only a token that
    // ends the text without one compares prefixes of the names. Split so,
    // the rule takes 949 instructions a text of the benchmark's IDs where
    // it took 988 (callgrind).
    if (key != 0 && bar < to) {
        for (size_t k = 0; k < fam.field_count; ++k)
            if (key == fam.fields[k].key)
                return field_fault(text, name, fam.fields[k], bar + 1, to);
    } else if (key != 0 && to == text.size()) {
        // The text ends in the field's name: PCI\VEN_8086&DE.
        const uint64_t mask = name.size() == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * name.size())) - 1;
        for (size_t k = 0; k < fam.field_count; ++k) {
            const hex_field &f = fam.fields[k];
            if (name.size() <= f.name.size() && key == (f.key & mask))
                return {suspect_kind::cut_short, text.size(), f.name, f.digits, cut_part::field};
        }
    }
    // A token with no name (VEN8086, or _8086) where every token has one:
    // the first byte of the token, or the last of a text that ends in it.
    if (fam.keyed && (bar == to || bar == from)) {
        if (to == text.size())
            return {suspect_kind::cut_short, text.size(), {}, 0, cut_part::field};
        return {suspect_kind::byte, from + 1, fam.name, 0, cut_part::none};
    }
    return kSound;
}

// The first instance part of family fam, text[from, to). Whatever the
// family, an instance part that the host made itself, from the parent's
// unique number (5&1A2B3C4D&0&2, 4&1DAAD038&0&000600, 6&CE4F6FAC&0&UID4353,
// 8&2F6A3D8&0&BluetoothDevice_A4C1380F4A8E), is a decimal number, '&', up to
// eight hexadecimal digits in one case, then tokens of letters, digits and
// '_' between '&'.
suspect_fault instance_fault(std::string_view text, const family &fam, size_t from, size_t to)
{
    const auto at = [&fam](size_t i) { return suspect_fault{suspect_kind::byte, i + 1, fam.name, 0, cut_part::none}; };
    const auto cut = [&text](size_t digits) {
        return suspect_fault{suspect_kind::cut_short, text.size(), {}, digits, cut_part::instance};
    };
    switch (fam.instance) {
    case instance_rule::hex:
        for (size_t i = from; i < to; ++i)
            if (!hex_digit(text[i]) && text[i] != '&')
                return at(i);
        break;
    case instance_rule::four_digits:
        for (size_t i = from; i < to; ++i)
            if (!digit(text[i]) || i - from >= 4)
                return at(i);
        if (to - from < 4)
            return to == text.size() ? cut(4) : at(to);
        break;
    case instance_rule::unit: {
        size_t amp = to;
        while (amp > from && text[amp - 1] != '&')
            --amp;
        if (amp == from)
            return to == text.size() ? cut(0) : at(to);
        for (size_t i = amp; i < to; ++i)
            if (!digit(text[i]))
                return at(i);
        break;
    }
    case instance_rule::volume:
        if (const size_t mark = text.find("}#", from); mark != std::string_view::npos && mark + 2 <= to) {
            constexpr size_t kOffsetDigits = 16;
            const size_t first = mark + 2;
            int seen_case = 0;
            for (size_t i = first; i < to; ++i) {
                const int lc = letter_case(text[i]);
                if (!hex_digit(text[i]) || i - first >= kOffsetDigits || (lc != 0 && seen_case != 0 && lc != seen_case))
                    return at(i);
                if (lc != 0)
                    seen_case = lc;
            }
            if (to - first < kOffsetDigits)
                return to == text.size() ? cut(kOffsetDigits) : at(to);
        }
        break;
    case instance_rule::any: break;
    }
    // The shape of an instance part the host made: N&HHHHHHHH&...
    size_t i = from;
    while (i < to && digit(text[i]))
        ++i;
    if (i == from || i == to || text[i] != '&')
        return kSound;
    const size_t hex_from = ++i;
    uint16_t seen = 0;
    for (; i < to && (class_of(text[i]) & kHex) != 0; ++i)
        seen |= class_of(text[i]);
    if ((seen & kUpperLetter) != 0 && (seen & kLowerLetter) != 0)
        return at(first_case_change(text, hex_from, i));
    if (i == hex_from || i - hex_from > 8 || i == to || text[i] != '&')
        return kSound;
    for (++i; i < to; ++i)
        if ((class_of(text[i]) & (kAlnum | kUnderscore | kAmpersand)) == 0)
            return at(i);
    return kSound;
}

// Braces come in pairs: the first brace not closed, or closed without
// being opened. A brace that opens a GUID is read with the GUID.
struct brace_count {
    size_t open = 0, first_open = 0;

    // The brace of class cls at *at: a GUID read whole (*at moves to its
    // last byte), one more or one fewer open, or a fault.
    suspect_fault take(std::string_view text, uint16_t cls, size_t *at)
    {
        const size_t i = *at;
        if (cls == kOpenBrace) {
            size_t end;
            if (const suspect_fault f = guid_fault(text, i, &end); f.kind != suspect_kind::none)
                return f;
            if (end > i + 1)
                *at = end - 1;
            else if (open++ == 0)
                first_open = i;
            return kSound;
        }
        if (open == 0)
            return {suspect_kind::unpaired, i + 1, {}, 0, cut_part::none};
        --open;
        return kSound;
    }
};

// The structure of a text whose bytes pass: its GUIDs and braces, then its
// family's hardware part and first instance part.
suspect_fault structure_fault(std::string_view text)
{
    const size_t n = text.size();
    // No family's name is longer than kLongestFamily: the backslash after it
    // is looked for in the first bytes only.
    constexpr size_t kLongestFamily = 7;
    size_t slash = 0;
    while (slash < n && slash <= kLongestFamily && text[slash] != '\\')
        ++slash;
    const family *fam = slash < n && text[slash] == '\\' ? family_of(text, slash) : nullptr;
    if (fam != nullptr && (text.back() == '\\' || text.back() == '&'))
        return {suspect_kind::cut_short, n, {}, 0, cut_part::separator};
    // Where the hardware part ends, found as it is read; without a family,
    // it is not looked at.
    size_t hardware_end = n;
    brace_count braces;
    size_t i = 0;
    if (fam != nullptr) {
        // The hardware part: the bytes its family holds, and each token
        // between '&' with its first '_'.
        constexpr size_t kNone = std::string_view::npos;
        size_t token = slash + 1, bar = kNone;
        constexpr uint16_t kMarks = kUnderscore | kAmpersand | kOpenBrace | kCloseBrace | kBackslash;
        for (i = slash + 1; i < n; ++i) {
            const uint16_t cls = class_of(text[i]);
            if ((cls & (fam->allowed | kBackslash)) == 0)
                return {suspect_kind::byte, i + 1, fam->name, 0, cut_part::none};
            if ((cls & kMarks) == 0)
                continue;
            if (cls == kBackslash) {
                hardware_end = i;
                break;
            }
            if (cls == kUnderscore) {
                if (bar == kNone)
                    bar = i;
            } else if (cls == kAmpersand) {
                if (const suspect_fault f = token_fault(text, *fam, {token, bar < i ? bar : i, i});
                    f.kind != suspect_kind::none)
                    return f;
                token = i + 1;
                bar = kNone;
            } else if (const suspect_fault f = braces.take(text, cls, &i); f.kind != suspect_kind::none) {
                return f;
            }
        }
        if (const suspect_fault f = token_fault(text, *fam,
                                                {token, bar < hardware_end ? bar : hardware_end, hardware_end});
            f.kind != suspect_kind::none)
            return f;
    }
    // The rest, for its braces.
    for (; i < n; ++i) {
        const uint16_t cls = class_of(text[i]);
        if ((cls & (kOpenBrace | kCloseBrace)) == 0)
            continue;
        if (const suspect_fault f = braces.take(text, cls, &i); f.kind != suspect_kind::none)
            return f;
    }
    if (braces.open > 0)
        return {suspect_kind::unpaired, braces.first_open + 1, {}, 0, cut_part::none};
    if (fam != nullptr && hardware_end < n) {
        const size_t next = text.find('\\', hardware_end + 1);
        return instance_fault(text, *fam, hardware_end + 1, next == std::string_view::npos ? n : next);
    }
    return kSound;
}

} // namespace

suspect_fault suspect_detail(std::string_view text)
{
    const size_t at = byte_position(text);
    if (at > kDeviceIdMax)
        return {suspect_kind::too_long, at, {}, 0, cut_part::none};
    if (at > 0)
        return {suspect_kind::byte, at, {}, 0, cut_part::none};
    if (text.empty())
        return kSound;
    return structure_fault(text);
}

size_t suspect_position(std::string_view text) { return suspect_detail(text).position; }

int device_id_score(std::string_view text)
{
    int score = 0;
    for (const char c : text)
        score += char_score(c);
    // Names are letters then digits (UID4353, Col01, HUB30, Snapshot27) and
    // hexadecimal numbers are in one case: a letter past F after the digits
    // of a name or number (UID4353Q, Col0V, UID579BG) or a hexadecimal letter
    // that changes case inside a number (6def4F2) is what a slip leaves.
    bool digits_seen = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char b = text[i];
        if (!letter(b) && !digit(b)) {
            digits_seen = false;
            continue;
        }
        if (letter(b) && !hex_digit(b) && digits_seen)
            score -= 6;
        else if (const char a = i > 0 ? text[i - 1] : '\0'; hex_digit(a) && hex_digit(b) && letter_case(a) != 0 &&
                                                            letter_case(b) != 0 && letter_case(a) != letter_case(b))
            score -= 4;
        digits_seen |= digit(b);
    }
    const size_t slash = text.find('\\');
    if (slash != std::string_view::npos) {
        const std::string_view prefix = part(text, 0, slash);
        bool known = false;
        for (const std::string_view e : kEnumerators)
            known |= e == prefix;
        if (known)
            score += 40;
        else if (all_of(prefix, [](char c) { return upper(c) || digit(c); }))
            score += 10;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\\' || text[i] == '&') {
            score += token_score(part(text, start, i - start));
            start = i + 1;
        }
    return score;
}

} // namespace valdrin
