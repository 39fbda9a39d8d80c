// SPDX-License-Identifier: MIT
// The calls about what a text is for, through the shared library: whether a
// text can be a device ID, the codes one edit away from a mistyped one, the
// likely reading of a header, and the sentence for each fault.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support.h"
#include "valdrin.h"

namespace {

bool same(const valdrin_time &a, const valdrin_time &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.millisecond == b.millisecond;
}

std::string iso(const valdrin_time &t)
{
    char s[64];
    std::snprintf(s, sizeof s, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return s;
}

// The code the first millisecond from *from on carries; *from moves to it.
std::string code_from(const std::string &text, valdrin_time *from)
{
    char code[VALDRIN_CODE_MAX + 1];
    const int n = valdrin_encrypt_from(text.c_str(), from, from, code, sizeof code);
    return n < 0 ? std::string() : std::string(code, static_cast<size_t>(n));
}

std::string hex(std::mt19937_64 &rng, int digits)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < digits; ++i)
        s += kHex[rng() % 16];
    return s;
}

// A device ID in one of a few common shapes.
std::string device_id(std::mt19937_64 &rng)
{
    switch (rng() % 5) {
    case 0: return "PCI\\VEN_" + hex(rng, 4) + "&DEV_" + hex(rng, 4) + "&SUBSYS_" + hex(rng, 8) + "&REV_" + hex(rng, 2);
    case 1: return "USB\\VID_" + hex(rng, 4) + "&PID_" + hex(rng, 4) + "\\" + hex(rng, 12);
    case 2: return "HID\\VID_" + hex(rng, 4) + "&PID_" + hex(rng, 4) + "&MI_0" + hex(rng, 1);
    case 3: return "HDAUDIO\\FUNC_01&VEN_" + hex(rng, 4) + "&DEV_" + hex(rng, 4) + "&SUBSYS_" + hex(rng, 8);
    default: return "ACPI\\PNP" + hex(rng, 4) + "\\" + std::to_string(rng() % 10);
    }
}

constexpr char kSymbols[] = "_.:+-/=@~]";

// One typing slip: a symbol replaced, two swapped, one dropped or one added.
std::string slip(std::mt19937_64 &rng, std::string code)
{
    const auto p = static_cast<size_t>(rng() % code.size());
    switch (rng() % 4) {
    case 0: code[p] = kSymbols[rng() % 10]; break;
    case 1:
        if (p + 1 < code.size())
            std::swap(code[p], code[p + 1]);
        break;
    case 2: code.erase(p, 1); break;
    default: code.insert(p, 1, kSymbols[rng() % 10]); break;
    }
    return code;
}

bool rejected_or_suspect(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    return valdrin_decrypt(code.c_str(), text, sizeof text) < 0 || valdrin_suspect(text) != 0;
}

// What the edit at position makes of code.
std::string edited(const std::string &code, const valdrin_suggestion &s)
{
    const auto p = static_cast<size_t>(s.position - 1);
    const std::string to(s.code);
    switch (s.edit) {
    case VALDRIN_EDIT_REPLACE: return code.substr(0, p) + to[p] + code.substr(p + 1);
    case VALDRIN_EDIT_SWAP: return code.substr(0, p) + code[p + 1] + code[p] + code.substr(p + 2);
    case VALDRIN_EDIT_DROP: return code.substr(0, p) + code.substr(p + 1);
    case VALDRIN_EDIT_ADD: return code.substr(0, p) + to[p] + code.substr(p);
    default: return std::string();
    }
}

TEST(Suspect, Table)
{
    const struct {
        std::string text;
        int position;
    } rows[] = {
        {"", 0},
        {"PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00", 0},
        {"SWD\\MMDEVAPI\\{0.0.0.00000000}.{b3f8fa53-0004-438e-9003-51a46e139bfc}", 0},
        {"!~", 0},                      // the ends of the printable range
        {"USB\\VID_046D PID_C52B", 13}, // a space
        {"USB\\VID_046D,PID_C52B", 13}, // a comma
        {"PCI\\\x7f", 5},               // DEL
        {"\x1f", 1},
        {"ACPI\\\xC3\xA9", 6}, // beyond ASCII
        {"AB\tC", 3},
        {std::string(200, 'A'), 0},
        {std::string(201, 'A'), 201},
        {std::string(300, 'A'), 201}, // never read past the 201st byte
    };
    for (const auto &r : rows)
        EXPECT_EQ(valdrin_suspect(r.text.c_str()), r.position) << valdrin_test::to_hex(r.text);
    EXPECT_EQ(valdrin_suspect(nullptr), VALDRIN_E_NULL);
    // The 201st byte ends the reading: a block of 201 bytes with no zero.
    valdrin_test::guarded g = valdrin_test::guarded::holding(std::string(201, 'A'), false);
    EXPECT_EQ(valdrin_suspect(g.data()), 201);
}

// The rule is checked sixteen bytes at a time (with SSE2) and eight at a
// time: every byte value at every place of texts up to two blocks of
// sixteen, a group of eight and a tail long, alone and before a second
// foreign byte, against the rule byte by byte.
TEST(Suspect, EveryByteAtEveryPlace)
{
    // A lone brace is one without its pair; the bytes are judged before the
    // structure, so a space after it is the fault.
    const auto allowed = [](int b) { return b > 0x20 && b < 0x7f && b != ','; };
    const auto brace = [](int b) { return b == '{' || b == '}'; };
    for (size_t n = 1; n <= 43; ++n)
        for (size_t at = 0; at < n; ++at)
            for (int b = 1; b < 256; ++b) {
                std::string text(n, 'A');
                text[at] = static_cast<char>(b);
                const int want = allowed(b) && !brace(b) ? 0 : static_cast<int>(at) + 1;
                ASSERT_EQ(valdrin_suspect(text.c_str()), want) << "length " << n << ", byte " << b << " at " << at;
                if (at + 1 < n) {
                    text[n - 1] = ' ';
                    ASSERT_EQ(valdrin_suspect(text.c_str()), allowed(b) ? static_cast<int>(n) : want)
                        << "length " << n << ", byte " << b << " at " << at << ", a space last";
                }
            }
}

// Device and instance IDs as hosts report them, of every family the rule
// knows: none is suspect as it is, in lower case or in upper case (hardware
// IDs compare without case, and a lower-case GUID is a real one).
TEST(Suspect, RealIdsOfEveryFamilyInAnyCase)
{
    const char *const ids[] = {
        "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00",
        "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00\\3&11583659&0&FE",
        "PCI\\VEN_10DE&DEV_1B80&CC_030000",
        "PCI\\VEN_10DE&CC_0300",
        "PCI\\CC_0C0330",
        "PCI\\VEN_1022",
        "USB\\VID_046D&PID_C52B\\5&1A2B3C4D&0&2",
        "USB\\VID_046D&PID_C52B&REV_1201&MI_00",
        "USB\\VID_0781&PID_5567\\4C530001234567891234",
        "USB\\CLASS_09&SUBCLASS_00&PROT_03",
        "USB\\ROOT_HUB30\\4&2A3B4C5D&0&0",
        "USB\\Vid_046d&Pid_c52b",
        "HID\\VID_046D&PID_C52B&MI_01&Col01\\7&2A3B4C5D&0&0000",
        "HID\\VID_044E&UP:000D_U:0005",
        "HID\\{00001124-0000-1000-8000-00805f9b34fb}_VID&0002046d_PID&b01b&Col01\\9&1C2D3E4F&0&0000",
        "HID\\ConvertedDevice&Col01",
        "ACPI\\PNP0A08\\0",
        "ACPI\\VEN_INT&DEV_33A1",
        "ACPI\\GenuineIntel_-_Intel64_Family_6_Model_158_-_Intel(R)_Core(TM)_i7-8700_CPU_@_3.20GHz",
        "ACPI\\ACPI000E\\2&DABA3FF&0",
        "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280798&REV_1000\\4&2E1F8A3C&0&0001",
        "HDAUDIO\\FUNC_01&CTLR_VEN_8086&CTLR_DEV_A348&VEN_10EC&DEV_0256",
        "BTHENUM\\Dev_A4C1380F4A8E\\8&2F6A3D8&0&BluetoothDevice_A4C1380F4A8E",
        "BTHENUM\\{0000110b-0000-1000-8000-00805f9b34fb}_VID&0001004c_PID&0000",
        "BTHENUM\\{0000110e-0000-1000-8000-00805f9b34fb}_LOCALMFG&0002\\7&1F7C30A4&0&A4C1380F4A8E_C00000000",
        "SWD\\MMDEVAPI\\{0.0.0.00000000}.{b3f8fa53-0004-438e-9003-51a46e139bfc}",
        "SWD\\PRINTENUM\\{A1B2C3D4-0000-1111-2222-333344445555}",
        "SWD\\DAFUPNPPROVIDER\\UUID:b3f8fa53-0004-438e-9003-51a46e139bfc",
        "SWD\\WPDBUSENUM\\_??_USBSTOR#DISK&VEN_SANDISK&PROD_ULTRA&REV_1.00#4C530001&0#{53F56307-B6BF-11D0-94F2-"
        "00A0C91EFB8B}",
        "SWD\\MSRRAS\\MS_NDISWANIP",
        "ROOT\\LEGACY_BEEP\\0000",
        "ROOT\\*PNP0F13\\0001",
        "ROOT\\NET\\0000",
        "STORAGE\\Volume\\{b3f8fa53-0004-438e-9003-51a46e139bfc}#0000000000100000",
        "STORAGE\\VolumeSnapshot\\HarddiskVolumeSnapshot12",
        "USBSTOR\\Disk&Ven_SanDisk&Prod_Cruzer_Blade&Rev_1.00\\4C530001190521115432&0",
        "USBSTOR\\CDROM&VEN_GENERIC&PROD_MASS_STORAGE&REV_PMAP\\7&2A3B4C5D&0",
        "SCSI\\Disk&Ven_NVMe&Prod_Samsung_SSD_970\\5&1A2B3C4D&0&000000",
        "DISPLAY\\DELA0B1\\5&2B1C4D5E&0&UID4353",
        "DISPLAY\\Default_Monitor\\1&8713BCA&0&UID0",
        "*PNP0A03",
        "HTREE\\ROOT\\0",
    };
    for (const char *id : ids) {
        std::string lower = id, upper = id;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string &t : {std::string(id), lower, upper})
            EXPECT_EQ(valdrin_suspect(t.c_str()), 0) << t;
    }
}

// The structure of each family: the 1-based position of the byte at fault,
// the last byte for a text cut short.
TEST(Suspect, FamilyStructure)
{
    const struct {
        const char *text;
        int position;
    } rows[] = {
        // Cut short inside a field, after a separator, inside a GUID or an
        // instance number: what a code cut at a triplet decodes to.
        {"PCI\\VEN_80", 10},
        {"PCI\\VEN_", 8},
        {"PCI\\VEN_8086&DE", 15},
        {"PCI\\VEN_8086&", 13},
        {"PCI\\", 4},
        {"PCI\\VEN_8086&DEV_15B8&SUBSYS_867210", 35},
        {"USB\\VID_046D&PID_C5", 19},
        {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280798&REV_10", 56},
        {"BTHENUM\\Dev_A4C1380F", 20},
        {"SWD\\MMDEVAPI\\{0.0.0.00000000}.{b3f8fa53-0004-438e", 49},
        {"ROOT\\LEGACY_BEEP\\00", 19},
        {"STORAGE\\Volume\\{b3f8fa53-0004-438e-9003-51a46e139bfc}#00000000001", 65},
        {"USBSTOR\\DISK&VEN_WD&PROD_ELEMENTS&REV_1.00\\4C5300012345", 55},
        // A character the field, the GUID, the family or the instance part
        // cannot hold there.
        {"PCI\\VEN_8K86&DEV_15B8", 10},
        {"PCI\\VEN_8086&DEV_15bB", 21},                       // two cases in one number
        {"PCI\\VEN_80866&DEV_15B8", 13},                      // a digit too many
        {"PCI\\VEN_8086&DEV_15B8&SUBSYS_8672104&REV_00", 37}, // a digit too few
        {"PCI\\VEN_8086&DEV_15B8#", 22},
        {"PCI\\VEN8086&DEV_15B8", 5}, // a token with no name
        {"PCI\\VEN_8086&DEV_15B8\\3&1158G659&0&FE", 29},
        {"HDAUDIO\\FUNC_01&VEN_10EC\\4&2E1F8A3C&0&0G01", 40},
        {"USB\\VID_046D&PID_C52B\\5&1A2B3C4D&0&2!", 37}, // after N&HHHHHHHH&
        {"DISPLAY\\DELA0B1\\5&2B1C4D5E&0&UID43#3", 35},
        {"SWD\\PRINTENUM\\{b3f8fa53-0004-438E-9003-51a46e139bfc}", 33},
        {"SWD\\PRINTENUM\\{b3f8fa53-0004-438e-9003-51a46e139bfc", 51},
        {"STORAGE\\VolumeSnapshot\\HarddiskVolumeSnapshi3C{", 47}, // a brace without its pair
        {"SWD\\MMDEVAPI\\0.0.0.00000000}", 28},
        {"ROOT\\LEGACY_BEEP\\00A0", 20},
        {"ROOT\\NET~!\\0000", 9},
        {"USBSTOR\\DISK&VEN_WD&PROD_ELEMENTS&REV_1.00\\4C5300012345&Q", 57},
        // A family the rule does not know, or none, keeps the byte rule.
        {"FOO\\VEN_80", 0},
        {"VEN_80", 0},
        {"pci\\ven_8086&dev_15b8", 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(valdrin_suspect(r.text), r.position) << r.text;
}

// Texts drawn from the characters of IDs after each family's enumerator:
// the position is always a byte of the text, and the sentence for it fits.
TEST(Suspect, AnyTextOfAFamilyGetsAPositionInsideIt)
{
    VALDRIN_SEEDED_RNG(rng);
    const char *const prefixes[] = {"PCI\\", "USB\\",  "HID\\",     "ACPI\\", "HDAUDIO\\", "BTHENUM\\",
                                    "SWD\\", "ROOT\\", "STORAGE\\", "SCSI\\", "USBSTOR\\", "DISPLAY\\"};
    const std::string chars = "0123456789ABCDEFGabcdefg_&\\{}-#:.VENDIPSUBSYSREVCCFUNCMI";
    for (int round = 0; round < 20000; ++round) {
        std::string text = prefixes[rng() % std::size(prefixes)];
        for (auto n = rng() % 40; n > 0; --n)
            text += chars[static_cast<size_t>(rng() % chars.size())];
        const int at = valdrin_suspect(text.c_str());
        ASSERT_GE(at, 0) << text;
        ASSERT_LE(static_cast<size_t>(at), text.size()) << text;
        if (at > 0 && text.size() <= VALDRIN_TEXT_MAX) {
            char code[VALDRIN_CODE_MAX + 1], sentence[VALDRIN_SENTENCE_SIZE];
            valdrin_time when{2024, 5, 17, 13, 45, 30, 0};
            const int n = valdrin_encrypt_from(text.c_str(), &when, nullptr, code, sizeof code);
            if (n < 0)
                continue;
            valdrin_diagnosis d;
            const int m = valdrin_explain(code, static_cast<size_t>(n), &d, sentence, sizeof sentence);
            ASSERT_GT(m, 0) << text;
            ASSERT_LT(static_cast<size_t>(m), sizeof sentence) << text;
        }
    }
}

// Over many device IDs and slips: every suggestion is one edit of the code as
// it says, decodes to its text, which can be a device ID, and the original is
// among them; a smaller array gets the first ones of the same list.
TEST(Suggest, OriginalIsAmongTheSuggestionsOfEverySlip)
{
    VALDRIN_SEEDED_RNG(rng);
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    int mended = 0, first = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string id = device_id(rng);
        const std::string code = code_from(id, &at);
        ASSERT_FALSE(code.empty());
        const std::string typo = slip(rng, code);
        if (!rejected_or_suspect(typo)) {
            valdrin_suggestion none[1];
            EXPECT_EQ(valdrin_suggest(typo.c_str(), none, 1), 0) << typo;
            continue;
        }
        std::vector<valdrin_suggestion> all(64);
        const int n = valdrin_suggest(typo.c_str(), all.data(), all.size());
        ASSERT_GE(n, 1) << id << " " << typo;
        ASSERT_LE(n, 64) << typo;
        EXPECT_EQ(valdrin_suggest(typo.c_str(), nullptr, 0), n);
        bool found = false;
        std::set<std::string> seen;
        for (int k = 0; k < n; ++k) {
            const valdrin_suggestion &s = all[static_cast<size_t>(k)];
            char text[VALDRIN_TEXT_MAX + 1];
            ASSERT_GE(valdrin_decrypt(s.code, text, sizeof text), 1) << s.code;
            EXPECT_STREQ(text, s.text);
            EXPECT_EQ(valdrin_suspect(s.text), 0);
            EXPECT_EQ(edited(typo, s), s.code) << "edit " << s.edit << " at " << s.position;
            EXPECT_TRUE(seen.insert(s.code).second) << "twice: " << s.code;
            found |= s.code == code;
        }
        EXPECT_TRUE(found) << id << ": " << typo;
        ++mended;
        first += all[0].code == code ? 1 : 0;
        valdrin_suggestion top[3];
        ASSERT_EQ(valdrin_suggest(typo.c_str(), top, 3), n);
        for (int k = 0; k < n && k < 3; ++k)
            EXPECT_STREQ(top[k].code, all[static_cast<size_t>(k)].code);
    }
    std::printf("[   info   ] %d slips mended, the original first for %d\n", mended, first);
    EXPECT_GT(mended, 200);
    EXPECT_GT(first, mended * 9 / 10);
}

// A foreign character: only its own position is replaced, by each symbol;
// two foreign characters are not mended by one edit.
TEST(Suggest, ForeignCharacters)
{
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    const std::string code = code_from("USB\\VID_046D&PID_C52B", &at);
    std::string typo = code;
    typo[50] = '#';
    valdrin_suggestion s[16];
    const int n = valdrin_suggest(typo.c_str(), s, 16);
    ASSERT_GE(n, 1);
    for (int k = 0; k < n && k < 16; ++k) {
        EXPECT_EQ(s[k].edit, VALDRIN_EDIT_REPLACE);
        EXPECT_EQ(s[k].position, 51);
    }
    EXPECT_STREQ(s[0].code, code.c_str());
    typo[60] = '#';
    EXPECT_EQ(valdrin_suggest(typo.c_str(), s, 16), 0);
    // A foreign character added: dropping it is the only mend.
    std::string added = code;
    added.insert(20, "x");
    ASSERT_GE(valdrin_suggest(added.c_str(), s, 16), 1);
    EXPECT_EQ(s[0].edit, VALDRIN_EDIT_DROP);
    EXPECT_EQ(s[0].position, 21);
    EXPECT_STREQ(s[0].code, code.c_str());
}

// A foreign character that looks like a symbol stands for it: the mend
// that puts the look-alike in its place comes first. A code cut short is
// offered no text too short to be an ID, and a text cut short inside a
// field no mend of the same length.
TEST(Suggest, LookAlikesFirstAndNoTextsOfCutCodes)
{
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    const std::string code = code_from("USB\\VID_046D&PID_C52B&MI_00", &at);
    const struct {
        char symbol, look_alike;
    } pairs[] = {{':', ';'}, {'.', ','}, {'/', '\\'}, {'/', '|'}, {']', '['}, {'+', '*'}, {'~', '^'}, {'=', '"'}};
    valdrin_suggestion s[16];
    for (const auto &p : pairs)
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i] != p.symbol)
                continue;
            std::string typo = code;
            typo[i] = p.look_alike;
            ASSERT_GE(valdrin_suggest(typo.c_str(), s, 16), 1) << typo;
            EXPECT_EQ(s[0].code, code) << typo;
        }
    // 41 symbols: adding one gives texts of one byte, which no ID is.
    EXPECT_EQ(valdrin_suggest(code.substr(0, 41).c_str(), s, 16), 0);
    const std::string cut = code_from("PCI\\VEN_80", &at);
    char text[VALDRIN_TEXT_MAX + 1];
    ASSERT_EQ(valdrin_decrypt(cut.c_str(), text, sizeof text), 10);
    EXPECT_EQ(valdrin_suspect(text), 10);
    const int n = valdrin_suggest(cut.c_str(), s, 16);
    for (int k = 0; k < n && k < 16; ++k)
        EXPECT_NE(std::string(s[k].text).rfind("PCI\\VEN_", 0), 0u) << s[k].text;
}

TEST(Suggest, EdgesAndErrors)
{
    valdrin_suggestion s[4];
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    const std::string code = code_from("ROOT\\LEGACY_BEEP\\0000", &at);
    EXPECT_EQ(valdrin_suggest(code.c_str(), s, 4), 0); // accepted, and an ID
    EXPECT_EQ(valdrin_suggest(nullptr, s, 4), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_suggest(code.c_str(), nullptr, 1), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_suggest("", s, 4), 0);
    EXPECT_EQ(valdrin_suggest(std::string(400, '_').c_str(), s, 4), 0);
    // A code of 258 symbols with one added: 259 are read, one is dropped.
    const std::string longest = code_from(std::string(73, 'A'), &at);
    ASSERT_EQ(longest.size(), 258u);
    const std::string longer = longest.substr(0, 100) + longest[100] + longest.substr(100);
    valdrin_test::guarded g = valdrin_test::guarded::holding(longer);
    ASSERT_GE(valdrin_suggest(g.data(), s, 4), 1);
    EXPECT_STREQ(s[0].code, longest.c_str());
    EXPECT_EQ(s[0].edit, VALDRIN_EDIT_DROP);
    EXPECT_EQ(s[0].position, 101); // the first of the run
}

// The empty text can be a device ID (it is no sign of a slip), but no
// suggestion carries it: every sound header alone decodes to it, so it tells
// no mend from another.
TEST(Suggest, NeverTheHeaderAlone)
{
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    const std::string header = code_from("", &at);
    ASSERT_EQ(header.size(), 39u);
    EXPECT_EQ(valdrin_suspect(""), 0);
    EXPECT_EQ(valdrin_suggest(header.c_str(), nullptr, 0), 0); // accepted, and an ID
    valdrin_suggestion s[64];
    // A character added to the header (dropping it would give the header
    // back), one of its symbols replaced, two swapped: each would mend to a
    // 39-symbol code.
    std::vector<std::string> slips;
    for (size_t i = 0; i <= header.size(); ++i)
        slips.push_back(header.substr(0, i) + '#' + header.substr(i));
    for (size_t i = 0; i < header.size(); ++i) {
        slips.push_back(header.substr(0, i) + '#' + header.substr(i + 1));
        std::string swapped = header;
        if (i + 1 < header.size() && swapped[i] != swapped[i + 1]) {
            std::swap(swapped[i], swapped[i + 1]);
            slips.push_back(swapped);
        }
    }
    for (const std::string &slip : slips) {
        const int n = valdrin_suggest(slip.c_str(), s, 64);
        ASSERT_GE(n, 0) << slip;
        for (int k = 0; k < n && k < 64; ++k)
            EXPECT_NE(std::strlen(s[k].code), 39u) << slip << " -> " << s[k].code;
    }
}

TEST(Likely, TheReadingACodeWasMadeAtTenMinutesLater)
{
    const valdrin_time made[] = {
        {2024, 5, 17, 19, 35, 0, 0}, {2024, 5, 17, 10, 5, 0, 0},     {2025, 3, 1, 8, 0, 0, 0},
        {2024, 5, 31, 23, 30, 0, 0}, {2024, 6, 1, 0, 10, 0, 600},    {2150, 6, 1, 12, 0, 0, 700},
        {1880, 6, 1, 12, 0, 0, 900}, {2024, 5, 17, 13, 45, 30, 123}, {1601, 1, 1, 0, 0, 0, 0},
    };
    for (const valdrin_time &t : made) {
        char code[VALDRIN_CODE_MAX + 1];
        ASSERT_EQ(valdrin_encrypt_at("", &t, code, sizeof code), 39) << iso(t);
        valdrin_params p;
        ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
        valdrin_time now = t;
        now.minute = static_cast<unsigned short>((now.minute + 10) % 60);
        now.hour = static_cast<unsigned short>(now.hour + (t.minute >= 50 ? 1 : 0));
        valdrin_time r[VALDRIN_LIKELY_MAX];
        const int n = valdrin_likely(&p, &now, r, VALDRIN_LIKELY_MAX);
        ASSERT_GE(n, 1) << iso(t);
        ASSERT_LE(n, VALDRIN_LIKELY_MAX);
        EXPECT_TRUE(same(r[0], t)) << iso(t) << " gave " << iso(r[0]);
        // The aliases are readings of the header, earliest first.
        for (int i = 1; i < n; ++i) {
            char again[VALDRIN_CODE_MAX + 1];
            ASSERT_EQ(valdrin_encrypt_at("", &r[i], again, sizeof again), 39);
            EXPECT_STREQ(again, code);
            if (i > 1) {
                EXPECT_LT(iso(r[i - 1]), iso(r[i]));
            }
        }
        // A smaller array gets the first of them; the count stays.
        valdrin_time one;
        EXPECT_EQ(valdrin_likely(&p, &now, &one, 1), n);
        EXPECT_TRUE(same(one, r[0]));
        EXPECT_EQ(valdrin_likely(&p, &now, nullptr, 0), n);
    }
}

// The rule itself: the latest at or before now + 5 minutes, else the earliest.
TEST(Likely, LatestBeforeNowAndSkewElseEarliest)
{
    // 19:35:00.123 also reads as 18:58 and 20:12, and with key 379 as .379.
    const valdrin_time made{2024, 5, 17, 19, 35, 0, 123};
    char code[VALDRIN_CODE_MAX + 1];
    ASSERT_EQ(valdrin_encrypt_at("", &made, code, sizeof code), 39);
    valdrin_params p;
    ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
    const struct {
        valdrin_time now, likely;
    } rows[] = {
        {{2024, 5, 17, 19, 30, 0, 124}, {2024, 5, 17, 19, 35, 0, 123}}, // 5 minutes of skew
        {{2024, 5, 17, 19, 31, 0, 0}, {2024, 5, 17, 19, 35, 0, 123}},   // not .379
        {{2024, 5, 17, 19, 30, 0, 122}, {2024, 5, 17, 18, 58, 0, 123}},
        {{2024, 5, 17, 21, 0, 0, 0}, {2024, 5, 17, 20, 12, 0, 123}},
        {{2024, 5, 19, 0, 0, 0, 0}, {2024, 5, 17, 20, 12, 0, 123}},
        {{1601, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}}, // before every reading: the earliest
    };
    // Of the milliseconds m and m + 256 the earlier stands for both, the
    // later being its alias, even when now lies between them.
    valdrin_time all[1024];
    const int count = valdrin_readings(&p, all, 1024);
    ASSERT_GT(count, 6);
    for (const auto &r : rows) {
        valdrin_time got[VALDRIN_LIKELY_MAX];
        ASSERT_GE(valdrin_likely(&p, &r.now, got, VALDRIN_LIKELY_MAX), 1);
        EXPECT_TRUE(same(got[0], r.likely.year != 0 ? r.likely : all[0])) << iso(r.now) << " gave " << iso(got[0]);
    }
    const valdrin_time bad{2024, 2, 30, 0, 0, 0, 0};
    valdrin_time got[VALDRIN_LIKELY_MAX];
    EXPECT_EQ(valdrin_likely(&p, &bad, got, VALDRIN_LIKELY_MAX), VALDRIN_E_CLOCK);
    EXPECT_EQ(valdrin_likely(nullptr, &made, got, 1), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_likely(&p, nullptr, got, 1), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_likely(&p, &made, nullptr, 1), VALDRIN_E_NULL);
    const valdrin_params none{100, 0, 0}; // a key no reading gives
    EXPECT_EQ(valdrin_likely(&none, &made, got, VALDRIN_LIKELY_MAX), 0);
}

TEST(Explain, CapacityNullAndTheDiagnosis)
{
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    const std::string code = code_from("PCI\\VEN_8086&DEV_15B8", &at);
    char out[VALDRIN_SENTENCE_SIZE];
    valdrin_diagnosis d{};
    EXPECT_EQ(valdrin_explain(code.data(), code.size(), &d, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(d.status, VALDRIN_OK);
    std::string bad = code;
    bad[16] = '#';
    const int n = valdrin_explain(bad.data(), bad.size(), &d, out, sizeof out);
    ASSERT_GT(n, 0);
    valdrin_diagnosis checked;
    valdrin_check(bad.c_str(), &checked);
    EXPECT_EQ(std::memcmp(&d, &checked, sizeof d), 0);
    // Exact capacity, and one byte less, which gets nothing.
    valdrin_test::guarded g(static_cast<size_t>(n) + 1);
    EXPECT_EQ(valdrin_explain(bad.data(), bad.size(), nullptr, g.data(), g.size()), n);
    EXPECT_STREQ(g.data(), out);
    valdrin_test::guarded small(static_cast<size_t>(n));
    EXPECT_EQ(valdrin_explain(bad.data(), bad.size(), nullptr, small.data(), small.size()), VALDRIN_E_BUFFER);
    EXPECT_TRUE(small.untouched_from(0));
    EXPECT_EQ(valdrin_explain(bad.data(), bad.size(), nullptr, nullptr, 0), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_explain(nullptr, 3, nullptr, out, sizeof out), VALDRIN_E_NULL);
    EXPECT_GT(valdrin_explain(nullptr, 0, nullptr, out, sizeof out), 0); // the empty code
    // A zero byte is a character outside the alphabet, where it lies.
    bad = code;
    bad[45] = '\0';
    ASSERT_GT(valdrin_explain(bad.data(), bad.size(), &d, out, sizeof out), 0);
    EXPECT_EQ(d.status, VALDRIN_E_SYMBOL);
    EXPECT_EQ(d.position, 46);
}

// A code's length alone gets the sentence and diagnosis that valdrin_explain
// gives a code of that length (of symbols, so that only the length is
// wrong), at every length to 1,000 and at the largest.
TEST(Explain, TheLengthAloneAsTheWholeCode)
{
    char alone[VALDRIN_SENTENCE_SIZE], whole[VALDRIN_SENTENCE_SIZE];
    valdrin_diagnosis a{}, w{};
    for (size_t n = 0; n <= 1000; ++n) {
        SCOPED_TRACE(n);
        const std::string code(n, ':');
        const int k = valdrin_explain_length(n, &a, alone, sizeof alone);
        const int full = valdrin_explain(code.data(), code.size(), &w, whole, sizeof whole);
        if (w.status == VALDRIN_E_CODE_LENGTH) {
            ASSERT_GT(k, 0);
            EXPECT_EQ(k, full);
            EXPECT_STREQ(alone, whole);
            EXPECT_EQ(std::memcmp(&a, &w, sizeof a), 0);
        } else { // a length a writer makes
            EXPECT_EQ(k, 0);
            EXPECT_STREQ(alone, "");
            EXPECT_EQ(a.status, VALDRIN_OK);
        }
    }
    const size_t huge = SIZE_MAX; // counts past INT_MAX stop there
    ASSERT_GT(valdrin_explain_length(huge, &a, alone, sizeof alone), 0);
    EXPECT_EQ(std::string(alone), "the code has " + std::to_string(huge) +
                                      " symbols, too many: the longest, for a text of 73 bytes, has 258");
    EXPECT_EQ(a.status, VALDRIN_E_CODE_LENGTH);
    EXPECT_EQ(a.position, 259);
    EXPECT_EQ(a.length, INT_MAX);
    const int n = valdrin_explain_length(300, nullptr, alone, sizeof alone);
    valdrin_test::guarded small(static_cast<size_t>(n));
    EXPECT_EQ(valdrin_explain_length(300, nullptr, small.data(), small.size()), VALDRIN_E_BUFFER);
    EXPECT_TRUE(small.untouched_from(0));
    EXPECT_EQ(valdrin_explain_length(300, &a, nullptr, 0), VALDRIN_E_NULL);
}

// Every kind of fault, in the longest code, stays within the sentence's
// bounds, so that nothing is ever cut.
TEST(Explain, EverySentenceFits)
{
    VALDRIN_SEEDED_RNG(rng);
    valdrin_time at{2024, 5, 17, 13, 45, 30, 123};
    const std::string longest = code_from(std::string(73, '\x7f'), &at);
    ASSERT_EQ(longest.size(), 258u);
    size_t widest = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string c = slip(rng, longest);
        if (rng() % 4 == 0)
            c[static_cast<size_t>(rng() % c.size())] = static_cast<char>(rng() % 256);
        if (rng() % 8 == 0)
            c.resize(static_cast<size_t>(rng() % 400), '_');
        char out[VALDRIN_SENTENCE_SIZE];
        const int n = valdrin_explain(c.data(), c.size(), nullptr, out, sizeof out);
        ASSERT_GE(n, 0);
        ASSERT_EQ(std::strlen(out), static_cast<size_t>(n));
        widest = std::max(widest, static_cast<size_t>(n));
    }
    std::printf("[   info   ] longest sentence: %zu bytes\n", widest);
    EXPECT_LT(widest + 20, static_cast<size_t>(VALDRIN_SENTENCE_SIZE)); // with room to spare, never cut
}

} // namespace
