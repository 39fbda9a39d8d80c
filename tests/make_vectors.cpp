// SPDX-License-Identifier: MIT
// Writes the code vector file from the library:
//   make_vectors > tests/vectors.txt
// Each text is encrypted with valdrin_encrypt_at at its reading; when the
// text is not carried there, the refusal is written as a row of its own and
// the next millisecond is tried. The decrypt rows are codes no writer makes,
// derived from the encrypt rows, with what cl_decrypt and valdrin_decrypt
// give for them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "valdrin.h"
#include "valdrin_config.h"
#include "vectors.h"

using namespace valdrin_vectors;

namespace {

// Prints the vector rows to standard output in three runs: texts encrypted at their readings,
// calls that must be refused, and codes cut, joined or altered by hand. The codes of the first run
// are kept in table order, and the third run picks its material from them by index, so the order
// of the table matters. A surprise on the way ends the program with a message on stderr and status
// 1, with the rows printed so far already out.
struct input {
    std::string text;
    valdrin_time t;
    // Printed after "# " above the row and in error messages, so it has to stay on one line.
    const char *why;
};

// The bytes first to first + count - 1. Keep first at 1 or more, because the texts are passed on
// as C strings and a zero would end them, and first + count at 256 or less: 0xC9 and 55 give 201 +
// 55 = 256, so the last byte is 0xFF.
std::string bytes_from(int first, int count)
{
    std::string s;
    for (int b = first; b < first + count; ++b)
        s.push_back(static_cast<char>(b));
    return s;
}

// What the legacy reader makes of a code. It is told no buffer size, so the array must have room
// for the longest text and its zero. The result needs no test: NULL comes back only for a NULL
// argument, and a code of impossible length reads as the empty text.
std::string decrypt_text(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    cl_decrypt(code.c_str(), text);
    return text;
}

// Puts both readers' answers in one row: the text is the legacy reader's, the status the checked
// one's. The two may differ, as when a foreign symbol is read as digit 0 by the one and refused by
// the other.
void decrypt_row(const std::string &code, const char *why)
{
    char text[VALDRIN_TEXT_MAX + 1];
    const int status = valdrin_decrypt(code.c_str(), text, sizeof text);
    // A result of 0 or more is a byte count, not a status, so it is written as VALDRIN_OK.
    std::printf("# %s\ndecrypt\t%s\t%s\t%s\n", why, escape(code).c_str(), escape(decrypt_text(code)).c_str(),
                status_name(status < 0 ? status : VALDRIN_OK));
}

} // namespace

int main()
{
    const std::string pad73 = "PCI\\VEN_8086&DEV_A370&SUBSYS_00748086&REV_10\\3&11583659&1&A3&000000000000";
    // The row for the longest text, the refusal of 74 characters and the 258-symbol code used
    // further down all rest on this length.
    if (pad73.size() != VALDRIN_TEXT_MAX) {
        std::fprintf(stderr, "the long text has %zu characters\n", pad73.size());
        return 1;
    }
    // Each entry yields exactly one code, so entry i becomes codes[i]. Entries 3, 6 and 14 are
    // used again for the decrypt rows; one added or removed before them shifts those indexes.
    const std::vector<input> inputs = {
        {"", {2024, 5, 17, 13, 45, 30, 123}, "the empty text: the header alone"},
        {"", {2024, 5, 17, 0, 0, 0, 0}, "the empty text at the first reading of a day, addend 2816"},
        {"", {2024, 5, 17, 23, 59, 59, 999}, "the empty text at the last reading of a day, addend 46328"},
        {"PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00", {2024, 5, 17, 13, 45, 30, 123}, "a PCI device"},
        {"PCI\\VEN_10DE&DEV_2684&SUBSYS_16F310DE&REV_A1\\4&2B3B1F5&0&0008",
         {2024, 5, 17, 9, 30, 0, 0},
         "a PCI device instance path"},
        {"USB\\VID_046D&PID_C52B&MI_00\\7&1A2B3C4D&0&0000", {2024, 5, 17, 13, 45, 30, 123}, "a USB interface"},
        {"USB\\VID_0781&PID_5581\\4C530001230627117453", {2025, 1, 1, 0, 0, 0, 0}, "a USB device with a serial"},
        {"ACPI\\PNP0A08\\0", {2024, 2, 29, 12, 0, 0, 500}, "an ACPI device on a leap day"},
        {"ACPI\\PNP0303\\4&1d401fb5&0", {2024, 5, 17, 0, 5, 0, 300}, "an ACPI device, addend 3600, written 03600"},
        {"HID\\VID_045E&PID_07A5&MI_01&COL01\\8&2f8a1d72&0&0000",
         {2024, 5, 17, 0, 0, 1, 0},
         "a HID collection, addend below 10000"},
        {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A0C3&REV_1003",
         {2024, 5, 17, 18, 0, 0, 777},
         "an audio function"},
        {"ROOT\\LEGACY_BEEP\\0000", {2024, 5, 17, 13, 45, 30, 124}, "a root-enumerated device"},
        {"SCSI\\Disk&Ven_Samsung&Prod_SSD_970_EVO\\4&1a2b3c4d&0&000000", {2024, 5, 17, 6, 7, 8, 9}, "a disk"},
        {"STORAGE\\Volume\\{7a8b9c0d-1e2f-3a4b-5c6d-7e8f9a0b1c2d}#0000000000100000",
         {2024, 5, 17, 21, 12, 43, 654},
         "a volume"},
        {pad73, {2024, 5, 17, 13, 45, 30, 123}, "73 characters, the longest text: 258 symbols"},
        {bytes_from(0x80, 73), {2024, 5, 17, 13, 45, 30, 600}, "bytes 0x80 to 0xC8"},
        {bytes_from(0xC9, 55), {2024, 5, 17, 13, 45, 30, 900}, "bytes 0xC9 to 0xFF"},
        {"USB\\VID_1234&PID_5678\\Ger\xe4t", {2024, 5, 17, 13, 45, 31, 0}, "a Latin-1 byte"},
        {"USB\\VID_1234&PID_5678\\Ger\xc3\xa4t", {2024, 5, 17, 13, 45, 31, 0}, "the same text in UTF-8"},
        {"a\tb\x01\x7f\\\\", {2024, 5, 17, 13, 45, 32, 0}, "control bytes, DEL and backslashes"},
        {bytes_from(1, 31), {2024, 5, 17, 13, 45, 33, 520}, "bytes 0x01 to 0x1F"},
        {"PCI\\VEN_8086&DEV_15B8", {2024, 5, 31, 13, 45, 30, 300}, "the 31st of a month"},
        {"PCI\\VEN_8086&DEV_15B8", {2024, 6, 1, 13, 45, 30, 300}, "the next 1st: the same code"},
        {"PCI\\VEN_8086&DEV_15B8", {2024, 12, 31, 13, 45, 30, 44}, "31 December, millisecond 44"},
        {"PCI\\VEN_8086&DEV_15B8", {2025, 1, 1, 13, 45, 30, 300}, "1 January, millisecond 300: the same code"},
        {"PCI\\VEN_8086&DEV_15B8", {2024, 5, 17, 12, 50, 30, 800}, "12:50"},
        {"PCI\\VEN_8086&DEV_15B8",
         {2024, 5, 17, 13, 27, 30, 800},
         "13:27, 23 minutes counted as an hour: the same code"},
        {"ACPI\\PNP0A08", {1892, 2, 4, 0, 0, 0, 0}, "multiplier 0, the earliest day carried exactly"},
        {"ACPI\\PNP0A08", {2147, 2, 28, 23, 59, 59, 999}, "multiplier 99997"},
        {"ACPI\\PNP0A08", {2147, 3, 1, 0, 0, 0, 999}, "multiplier 100000, carried modulo 65536"},
        {"ACPI\\PNP0A08", {1601, 1, 1, 0, 0, 0, 0}, "the earliest reading, multiplier -104793"},
        {"ACPI\\PNP0A08", {30827, 12, 31, 23, 59, 59, 999}, "the latest reading, multiplier 10425100"},
        {"\x01"
         "ACPI",
         {2024, 5, 17, 13, 45, 30, 511},
         "first byte 1, from the last millisecond of its band"},
        {"\x02"
         "ACPI",
         {2024, 5, 17, 13, 45, 30, 767},
         "first byte 2, from the last millisecond of its band"},
        {"\x03"
         "ACPI",
         {2024, 5, 17, 13, 45, 30, 767},
         "first byte 3, just below its band"},
        {"", {2024, 5, 17, 13, 45, 30, 379}, "millisecond 379, 256 after 123: the code of the empty text at 123"},
        {"", {2024, 5, 17, 12, 50, 30, 123}, "the empty text at 12:50"},
        {"", {2024, 5, 17, 14, 4, 30, 123}, "14:04, 46 minutes counted as two hours: the code at 12:50"},
    };

    // Passed as an argument, not as the format, so that nothing in the text is taken for a
    // conversion. Backslashes are doubled once more for the C++ literal: four here print as two.
    std::printf("%s",
                "# Code vectors: texts, UTC readings and code strings, written by the library\n"
                "# (tests/make_vectors) and checked both ways by tests/vectors_test.cpp.\n"
                "#\n"
                "# One row a line, fields separated by one TAB; lines starting with '#' and\n"
                "# blank lines are comments. In every text and code field, the bytes 0x20..0x7e\n"
                "# other than '\\' stand for themselves, '\\' is written '\\\\', and every other\n"
                "# byte as '\\xHH' with exactly two lower-case hex digits. A reading is\n"
                "# YYYY-MM-DDTHH:MM:SS.mmmZ in UTC (the year may have five digits; a reading\n"
                "# that is no calendar time may have wider numbers). Status names are those of\n"
                "# valdrin.h.\n"
                "#\n"
                "# settings TAB alphabet TAB master key TAB master multiplier TAB master addend\n"
                "#     The build settings the rows hold for. A reader built otherwise skips them.\n"
                "# encrypt TAB text TAB reading TAB code\n"
                "#     valdrin_encrypt_at(text, reading) gives code; valdrin_decrypt and\n"
                "#     cl_decrypt of code give text.\n"
                "# refuse TAB text TAB reading TAB status\n"
                "#     valdrin_encrypt_at(text, reading) fails with status.\n"
                "# decrypt TAB code TAB text TAB status\n"
                "#     cl_decrypt(code) gives text; valdrin_decrypt(code) gives status, and\n"
                "#     text too when the status is VALDRIN_OK.\n"
                "\n");
    // The macro expands to a list of character codes; the zero added at the end makes a C string
    // of them.
    static const char kCodes[] = {VALDRIN_ALPHABET_CODES, '\0'};
    std::printf("settings\t%s\t%d\t%d\t%d\n\n", escape(kCodes).c_str(), VALDRIN_MASTER_KEY, VALDRIN_MASTER_MULTIPLIER,
                VALDRIN_MASTER_ADDEND);

    std::vector<std::string> codes;
    for (const input &in : inputs) {
        // A copy, because the loop moves the reading on while the table stays as it is.
        valdrin_time t = in.t;
        char code[VALDRIN_CODE_MAX + 1];
        int n;
        // A text starting with byte 1 at millisecond 511 is refused there and gets a refuse row,
        // then is carried at 512 and gets its encrypt row with that later reading.
        while ((n = valdrin_encrypt_at(in.text.c_str(), &t, code, sizeof code)) < 0) {
            // Only this refusal depends on the millisecond in a way that waiting can cure. A text
            // too long or a date that does not exist would fail again at each step.
            if (n != VALDRIN_E_NOT_CARRIED) {
                std::fprintf(stderr, "%s: %s\n", in.why, valdrin_strerror(n));
                return 1;
            }
            std::printf("# not carried: %s\nrefuse\t%s\t%s\t%s\n", in.why, escape(in.text).c_str(),
                        format_reading(t).c_str(), status_name(n));
            // The step does not carry into the seconds: 999 becomes 1000, which is no valid
            // reading, so the search ends here.
            if (++t.millisecond == 1000) {
                std::fprintf(stderr, "%s: not carried in the rest of the second; pick another reading\n", in.why);
                return 1;
            }
        }
        std::printf("# %s\nencrypt\t%s\t%s\t%s\n", in.why, escape(in.text).c_str(), format_reading(t).c_str(), code);
        codes.emplace_back(code);
    }

    std::printf("\n");
    const struct {
        const char *text;
        valdrin_time t;
        // The status the library has to give; unlike the codes above, it is stated in advance and
        // compared.
        int status;
        const char *why;
    } refusals[] = {
        {"ACPI", {2024, 13, 1, 0, 0, 0, 0}, VALDRIN_E_CLOCK, "month 13"},
        {"ACPI", {2024, 4, 31, 0, 0, 0, 0}, VALDRIN_E_CLOCK, "31 April"},
        {"ACPI", {2023, 2, 29, 0, 0, 0, 0}, VALDRIN_E_CLOCK, "29 February 2023"},
        {"ACPI", {2024, 5, 17, 24, 0, 0, 0}, VALDRIN_E_CLOCK, "hour 24"},
        {"ACPI", {2024, 5, 17, 0, 0, 0, 1000}, VALDRIN_E_CLOCK, "millisecond 1000"},
        {"ACPI", {1600, 12, 31, 23, 59, 59, 999}, VALDRIN_E_CLOCK, "before 1601"},
        {"\x01", {2024, 5, 17, 13, 45, 30, 0}, VALDRIN_E_NOT_CARRIED, "first byte 1 below millisecond 512"},
        {"\x02", {2024, 5, 17, 13, 45, 30, 600}, VALDRIN_E_NOT_CARRIED, "first byte 2 at 512..767"},
        {"\x03", {2024, 5, 17, 13, 45, 30, 800}, VALDRIN_E_NOT_CARRIED, "first byte 3 at 768..999"},
    };
    for (const auto &r : refusals) {
        char code[VALDRIN_CODE_MAX + 1];
        const int n = valdrin_encrypt_at(r.text, &r.t, code, sizeof code);
        // Stops before the row is printed, so an unexpected status never becomes a vector.
        if (n != r.status) {
            std::fprintf(stderr, "%s: got %s\n", r.why, status_name(n));
            return 1;
        }
        std::printf("# %s\nrefuse\t%s\t%s\t%s\n", r.why, escape(r.text).c_str(), format_reading(r.t).c_str(),
                    status_name(n));
    }
    // One byte over the limit: at three symbols a byte it would need 39 + 222 = 261 symbols, where
    // the longest code has 258.
    const std::string long74 = pad73 + "0";
    const valdrin_time t0{2024, 5, 17, 13, 45, 30, 123};
    char code[VALDRIN_CODE_MAX + 1];
    std::printf("# 74 characters\nrefuse\t%s\t%s\t%s\n", escape(long74).c_str(), format_reading(t0).c_str(),
                status_name(valdrin_encrypt_at(long74.c_str(), &t0, code, sizeof code)));

    std::printf("\n");
    const std::string &pci = codes[3];      // a PCI device
    const std::string &serial = codes[6];   // a USB device, another reading
    const std::string &longest = codes[14]; // the same reading as pci
    // The first 39 symbols are the header, which depends on the reading and not on the text. The
    // swaps below need two codes with equal headers and one with another; a reordered table, or a
    // text moved on to a later millisecond, would be caught here.
    if (pci.compare(0, 39, longest, 0, 39) != 0 || pci.compare(0, 39, serial, 0, 39) == 0) {
        std::fprintf(stderr, "the codes picked for the swaps do not share their header as they should\n");
        return 1;
    }
    decrypt_row("", "the empty string");
    decrypt_row(pci.substr(0, 38), "38 symbols, too short for the header");
    decrypt_row(pci.substr(0, 39), "the header alone: the empty text");
    decrypt_row(pci.substr(0, 40), "40 symbols: a body of one digit");
    decrypt_row(pci.substr(0, 41), "41 symbols: a body of two digits");
    // The text has 44 bytes, so its code has 39 + 132 = 171 symbols. One less leaves 131 body
    // digits, which do not divide into triplets; three less leave 129, which is 43 whole bytes.
    decrypt_row(pci.substr(0, pci.size() - 1), "the last symbol removed: the empty text");
    decrypt_row(pci.substr(0, pci.size() - 3), "the last byte removed: the text less its last byte");
    // Both additions are symbols of the alphabet, so only the length is wrong: 259 - 39 = 220
    // digits is no multiple of three.
    decrypt_row(longest + ".", "259 symbols: a body of 220 digits");
    decrypt_row(longest + "..", "260 symbols: longer than any code");
    decrypt_row(std::string(39, '_'), "39 symbols of digit 0");
    decrypt_row(std::string(42, '.'), "42 symbols of digit 1");
    // As the headers are equal, this joins up to the longest code itself, symbol for symbol, and
    // the next row to the PCI one.
    decrypt_row(pci.substr(0, 39) + longest.substr(39), "bodies swapped between two codes of one reading");
    decrypt_row(longest.substr(0, 39) + pci.substr(39), "and the other way round");
    decrypt_row(serial.substr(0, 39) + pci.substr(39), "a body under the header of another reading: garbled");
    std::string changed = pci;
    // Position 45 is body digit 6, the hundreds digit of the third byte. It becomes 0, or 1 if it
    // was 0, so the symbol surely changes and the triplet stays below 200, within a byte.
    changed[45] = changed[45] == '_' ? '.' : '_';
    decrypt_row(changed, "one body symbol changed");
    // Each edit starts again from the unaltered code, so that a row shows the effect of one change
    // alone.
    changed = pci;
    // Body digit 11, the last digit of the fourth byte.
    changed[50] = 'A';
    decrypt_row(changed, "a letter in the body, read as digit 0");
    changed = pci;
    changed[3] = ' ';
    decrypt_row(changed, "a space in the header, read as digit 0");
    changed = pci;
    changed.replace(0, 3, "___");
    decrypt_row(changed, "key field triplet 000");
    changed = pci;
    // Position 39 is where the body starts. 300 is made of valid symbols but is more than the 255
    // a byte can hold.
    changed.replace(39, 3, "+__");
    decrypt_row(changed, "body triplet 300");
    changed = pci;
    changed.replace(39, 3, "___");
    decrypt_row(changed, "body triplet 000");
    changed = pci;
    // The header is 13 triplets, one for each digit written: three for the key at 0, five for the
    // multiplier at 9, five for the addend at 24. The 15 symbols from 9 are thus the whole
    // multiplier, while key and addend remain those of the PCI code.
    changed.replace(9, 15, serial.substr(9, 15));
    decrypt_row(changed, "the multiplier field of another code");
    return 0;
}
