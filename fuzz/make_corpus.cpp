// SPDX-License-Identifier: MIT
// Writes the named seed inputs of fuzz/corpus/ and the inputs of
// fuzz/rejects/ that the checked reader must refuse, under the folder given
// (the fuzz/ folder of the source tree). The same build settings always
// write the same files; inputs that fuzzing added are left alone.
//
//   make_corpus FUZZ_FOLDER
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reference.h"
#include "valdrin.h"

namespace fs = std::filesystem;

namespace {

// Builds each input in memory from fixed tables of clock readings, texts and number edge cases,
// then hands its bytes to write, which places it under g_root. main sets g_root before it calls
// seeds and then rejects. Valid codes come from the library through code_for, while damaged ones
// are made by turning a code into digits, replacing some and mapping them back to symbols. The
// reference functions encipher the header texts that the library would not produce. A failed write
// or a text without a code ends the program with status 1.
fs::path g_root;
int g_written = 0;

void write(const std::string &folder, const std::string &name, const std::string &bytes)
{
    const fs::path dir = g_root / folder;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", (dir / name).string().c_str());
        std::exit(1);
    }
    ++g_written;
}

// The casts are needed because braced initialization rejects narrowing an int to unsigned short.
// No range is checked, so impossible readings such as month 13 pass through unchanged.
valdrin_time at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return {static_cast<unsigned short>(y), static_cast<unsigned short>(mo), static_cast<unsigned short>(d),
            static_cast<unsigned short>(h), static_cast<unsigned short>(mi), static_cast<unsigned short>(s),
            static_cast<unsigned short>(ms)};
}

// The code for text at the first millisecond from t on that carries it.
std::string code_for(const std::string &text, valdrin_time t)
{
    char out[VALDRIN_CODE_MAX + 1];
    // A thousand tries visit each millisecond of the second once.
    for (int tries = 0; tries < 1000; ++tries) {
        const int n = valdrin_encrypt_at(text.c_str(), &t, out, sizeof out);
        if (n >= 0)
            return std::string(out, static_cast<size_t>(n));
        // Only a text that is not carried at this reading is worth another millisecond, because
        // the key, multiplier and addend all depend on it. Any other status ends the search.
        if (n != VALDRIN_E_NOT_CARRIED)
            break;
        // Wraps within the same second: 999 becomes 0 and the second member stays as it is.
        t.millisecond = static_cast<unsigned short>((t.millisecond + 1) % 1000);
    }
    std::fprintf(stderr, "make_corpus: no code for a text of %lu bytes\n", static_cast<unsigned long>(text.size()));
    std::exit(1);
}

// Low byte first, so 2024 (0x07e8) gives e8 07. The braces build a string of exactly two
// characters, zero bytes included, and bits above the sixteenth are dropped.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)}; }

// Lays out the mode byte, seven clock members and text in the order the round trip target reads
// them. With fold set, the target maps the members to another calendar time: year 2024, month 5,
// day 17 become 3625, 6 and 18.
std::string round_trip_input(bool fold, const valdrin_time &t, const std::string &text)
{
    std::string s(1, fold ? '\x01' : '\x00');
    for (unsigned v : {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond})
        s += le16(v);
    return s + text;
}

std::string le32(int32_t v)
{
    // The unsigned copy makes the shift and masks work on the two's complement bits, so -5 is
    // written as fb ff ff ff.
    const auto u = static_cast<uint32_t>(v);
    return le16(u & 0xffff) + le16(u >> 16);
}

const std::string kDevice = "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00";
// The longest text a code can hold: 39 + 3 * 73 = 258 symbols.
const std::string kLongest(73, 'x');
// Bytes above 0x7f are negative where char is signed, so they exercise the conversions to
// unsigned.
const std::string kHighBytes = "\x80\x81\xfe\xff USB\\VID_046D\xe9";

// A header field's digits for an arbitrary header text, when the text loses
// no byte under the master parameters.
std::string header_digits(const std::string &text)
{
    const std::string cipher = reference::stream(text, reference::kMaster, false);
    // The cipher drops zero bytes. A shorter field would shift every digit after it, and the input
    // would no longer test the header text alone.
    if (cipher.size() != text.size()) {
        std::fprintf(stderr, "make_corpus: header text '%s' loses a byte\n", text.c_str());
        std::exit(1);
    }
    return reference::bytes_to_triplets(cipher);
}

// A header text as part of a file name: letters and digits as they are,
// anything else as 'x' and its hex value.
std::string label(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += c;
        } else {
            char hex[8];
            // Going through unsigned char keeps a high byte at two hex digits instead of
            // sign-extending it. The text " 42" becomes x2042.
            std::snprintf(hex, sizeof hex, "x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += hex;
        }
    }
    return out;
}

// The argument must hold digits only: otherwise the optional is empty and must not be
// dereferenced.
std::string symbols(const std::string &digits) { return *reference::digits_to_symbols(digits); }
std::string digits(const std::string &code) { return reference::symbols_to_digits(code); }

void seeds()
{
    // Includes both ends of the calendar range and leap day. At the first reading of 1601 the
    // multiplier is -107609 + 11 * 256 = -104793, outside its five digits, so it is carried modulo
    // 65536 as 26279.
    const valdrin_time readings[] = {
        at(2024, 5, 17, 13, 45, 30, 123), at(2024, 5, 17, 0, 0, 0, 0),        at(2024, 5, 17, 23, 59, 59, 999),
        at(1601, 1, 1, 0, 0, 0, 0),       at(30827, 12, 31, 23, 59, 59, 999), at(1892, 2, 4, 6, 0, 0, 512),
        at(2147, 2, 28, 12, 0, 0, 768),   at(2024, 2, 29, 12, 30, 0, 300),    at(1900, 2, 28, 1, 2, 3, 4),
    };
    const std::string texts[] = {"", "A", kDevice, kLongest, kHighBytes, "\x01\x02\x03"};
    int i = 0;
    for (const valdrin_time &t : readings) {
        int j = 0;
        for (const std::string &text : texts) {
            const std::string tag = std::to_string(i) + "-" + std::to_string(j++);
            // code_for receives its own copy of t, so a millisecond it moves on does not reach the
            // round trip input below.
            write("corpus/decode", "code-" + tag, code_for(text, t));
            write("corpus/round_trip", "reading-" + tag, round_trip_input(true, t, text));
        }
        write("corpus/round_trip", "raw-" + std::to_string(i), round_trip_input(false, t, kDevice));
        ++i;
    }
    // Most entries lie just past one limit, such as 31 April, hour 24 or 29 February 1900, which
    // was no leap year.
    const valdrin_time no_time[] = {
        at(2024, 13, 1, 0, 0, 0, 0),       at(2024, 4, 31, 0, 0, 0, 0),  at(2024, 5, 17, 24, 0, 0, 0),
        at(2024, 5, 17, 0, 60, 0, 0),      at(2024, 5, 17, 0, 0, 60, 0), at(2024, 5, 17, 0, 0, 0, 1000),
        at(1600, 12, 31, 23, 59, 59, 999), at(30828, 1, 1, 0, 0, 0, 0),  at(1900, 2, 29, 0, 0, 0, 0),
        at(2024, 0, 1, 0, 0, 0, 0),        at(2024, 1, 0, 0, 0, 0, 0),   at(0, 0, 0, 0, 0, 0, 0),
    };
    i = 0;
    // The members must go unfolded here, since folding would turn each one into a calendar time.
    for (const valdrin_time &t : no_time)
        write("corpus/round_trip", "no-time-" + std::to_string(i++), round_trip_input(false, t, "A"));
    write("corpus/round_trip", "text-74", round_trip_input(true, readings[0], kLongest + "y"));

    const std::string code = code_for(kDevice, readings[0]);
    // A header with no body, the shortest length the legacy reader accepts.
    write("corpus/decode", "legacy-39", code.substr(0, 39));
    write("corpus/decode", "legacy-truncated", code.substr(0, code.size() - 1));
    // The longest length the legacy reader accepts. Its 220 body digits do not divide into
    // triplets, so the reference reads an empty text.
    write("corpus/decode", "legacy-259", code + code.substr(0, 259 - code.size()));
    write("corpus/decode", "legacy-foreign", "A" + code.substr(1));

    // Codec routines: the selector byte, then the arguments.
    const std::pair<int32_t, unsigned> pads[] = {{7, 3},        {0, 3},         {45, 5},    {123, 3},
                                                 {1234, 3},     {42, 0},        {-5, 3},    {-5, 2},
                                                 {INT_MIN, 12}, {INT_MAX, 255}, {48976, 5}, {2816, 5}};
    i = 0;
    for (const auto &[value, width] : pads)
        write("corpus/codec", "pad-" + std::to_string(i++),
              "\x00" + le32(value) + std::string(1, static_cast<char>(width)));
    // The last entry states its length because a plain literal would end at the zero byte.
    const std::string bytes[] = {"A", std::string("\x01\xff"), kHighBytes, std::string("\x00\x41", 2)};
    i = 0;
    for (const std::string &b : bytes)
        write("corpus/codec", "to-triplets-" + std::to_string(i++), "\x01" + b);
    // These follow atoi and the cut to 8 bits: 256 writes nothing, 300 writes 44, 999 writes 231
    // and -12 writes 244. The four-digit group is no multiple of three and gives an empty result.
    const std::string groups[] = {"065066067", "001255", "065000066", "000", "256", "300",  "999",
                                  "0650",      "",       " 12",       "-12", "+5a", "\t\n7"};
    i = 0;
    for (const std::string &g : groups)
        write("corpus/codec", "from-triplets-" + std::to_string(i++), "\x02" + g);
    // The literal is split because a hex escape takes in every hex digit that follows it.
    write("corpus/codec", "to-symbols-0",
          "\x03"
          "0123456789");
    write("corpus/codec", "to-symbols-1",
          "\x03"
          "12a");
    write("corpus/codec", "to-digits-0", "\x04" + reference::kAlphabet);
    write("corpus/codec", "to-digits-1", "\x04" + code + "A");
    const std::string decimals[] = {"  -42x",
                                    "+7",
                                    "000123456789",
                                    "\x0b"
                                    "12",
                                    "-",
                                    ""};
    i = 0;
    for (const std::string &d : decimals)
        write("corpus/codec", "decimal-" + std::to_string(i++), "\x05" + d);
    // The first set belongs to 2024-05-17 13:45:30.123: key 123 + 256 = 379, multiplier 44807 + 11
    // * 379 = 48976, addend 20670 + 4169 = 24839. With all zeros the running key stays 0 and bytes
    // pass unchanged. The negative set exercises wrapping modulo 2^32.
    const reference::params cipher_params[] = {
        {379, 48976, 24839}, reference::kMaster, {0, 0, 0}, {-1, -65536, INT_MIN}, {255, 1, 0}};
    i = 0;
    for (const reference::params &p : cipher_params) {
        const std::string args = le32(p.key) + le32(p.multiplier) + le32(p.addend);
        write("corpus/codec", "encrypt-" + std::to_string(i), "\x06" + args + kDevice);
        write("corpus/codec", "decrypt-" + std::to_string(i++), "\x07" + args + kHighBytes);
    }
    // The readers: codes as they are (sub-mode 0), then codes a writer
    // builds at a reading 2^6 * m milliseconds after 1601 (sub-mode 1),
    // unchanged, one symbol set, two triplets swapped, cut.
    const std::string as_is("\x08\x00", 2);
    write("corpus/codec", "readers-code", as_is + code);
    write("corpus/codec", "readers-longest", as_is + code_for(kLongest, readings[0]));
    // Seven bytes carry each value, so 2^56 - 1 is the largest that fits.
    const uint64_t starts[] = {0, 1, uint64_t{1} << 40, (uint64_t{1} << 56) - 1};
    i = 0;
    for (const uint64_t m : starts) {
        std::string when;
        for (int b = 0; b < 7; ++b)
            when.push_back(static_cast<char>(m >> (8 * b)));
        for (int edit = 0; edit < 4; ++edit) {
            const std::string args = when + static_cast<char>(edit) + le16(45) + "\x07";
            write("corpus/codec", "readers-" + std::to_string(i) + "-" + std::to_string(edit),
                  "\x08\x01" + args + (edit == 3 ? kLongest : kDevice));
        }
        ++i;
    }
}

void rejects()
{
    const valdrin_time t = at(2024, 5, 17, 13, 45, 30, 123);
    const std::string code = code_for("0123456789", t); // 69 symbols
    const std::string longest = code_for(kLongest, t);  // 258 symbols
    const std::string zero(1, reference::kAlphabet[0]);
    const std::string nine(1, reference::kAlphabet[9]);

    // Accepted lengths are 39 plus a multiple of 3, up to 258. 40 and 41 miss the step, while 261
    // keeps it but is too long.
    for (size_t n : {size_t{0}, size_t{38}, size_t{40}, size_t{41}, size_t{259}, size_t{260}, size_t{261}}) {
        std::string s = (longest + longest).substr(0, n);
        write("rejects/length", "symbols-" + std::to_string(n), s);
    }
    std::string big;
    while (big.size() < 4096)
        big += longest;
    write("rejects/length", "symbols-4096", big.substr(0, 4096));
    write("rejects/length", "code-less-last", code.substr(0, code.size() - 1));

    const std::pair<std::string, char> foreign[] = {{"letter", 'A'},  {"digit", '0'},    {"space", ' '},
                                                    {"tab", '\t'},    {"newline", '\n'}, {"del", '\x7f'},
                                                    {"high", '\x80'}, {"ff", '\xff'}};
    // Each edit starts from a fresh copy and keeps the length, because the checked reader tests
    // length before symbols.
    for (const auto &[name, c] : foreign) {
        std::string s = code;
        s[0] = c;
        write("rejects/symbol", name + "-start", s);
        s = code;
        s[code.size() / 2] = c;
        write("rejects/symbol", name + "-middle", s);
        s = code;
        s.back() = c;
        write("rejects/symbol", name + "-end", s);
    }
    // One symbol too many, as a line read with its end.
    write("rejects/length", "trailing-newline", code + "\n");
    write("rejects/symbol", "leading-space", " " + code.substr(1));

    // All four lengths are acceptable, so the reader gets as far as the header, where neither 000
    // nor 999 is a valid triplet.
    for (size_t n : {size_t{39}, size_t{42}, size_t{69}, size_t{258}}) {
        write("rejects/header", "triplets-000-" + std::to_string(n), std::string(n, zero[0]));
        write("rejects/header", "triplets-999-" + std::to_string(n), std::string(n, nine[0]));
    }
    const std::string d = digits(code);
    // Three digits per enciphered byte give 9 for the three-character key and 15 for each
    // five-character field. The body starts at digit 39.
    const std::string key = d.substr(0, 9), mul = d.substr(9, 15), add = d.substr(24, 15), body = d.substr(39);
    // Header texts a writer never makes, each enciphered as a writer would.
    const std::string keys[] = {"255", "000", "-12", " 42", "1e3", "99 "};
    for (const std::string &k : keys)
        write("rejects/header", "key-text-" + label(k), symbols(header_digits(k) + mul + add + body));
    // Every five-digit number is within the multiplier's range, so only a character that is no
    // digit can make this field fail.
    const std::string muls[] = {"-1234", "1234 ", "+1234", "12a45", " 9999"};
    for (const std::string &m : muls)
        write("rejects/header", "multiplier-text-" + label(m), symbols(key + header_digits(m) + add + body));
    // The limits are 11 * 256 = 2816 at midnight and 35339 + 11 * 999 = 46328 at the last
    // millisecond of a day. The first two texts lie one outside them.
    const std::string adds[] = {"02815", "46329", "99999", "00000", "-2816"};
    for (const std::string &a : adds)
        write("rejects/header", "addend-text-" + label(a), symbols(key + mul + header_digits(a) + body));
    // A header field whose triplets no writer makes.
    const std::string bad_triplets[] = {"000", "256", "300", "999"};
    for (const std::string &b : bad_triplets) {
        write("rejects/header", "key-triplet-" + b, symbols(b + d.substr(3)));
        write("rejects/header", "addend-triplet-" + b, symbols(d.substr(0, 36) + b + body));
    }

    // The header stays intact so that the refusal comes from the body check.
    for (const std::string &b : bad_triplets) {
        write("rejects/body", "first-triplet-" + b, symbols(d.substr(0, 39) + b + d.substr(42)));
        write("rejects/body", "last-triplet-" + b, symbols(d.substr(0, d.size() - 3) + b));
    }
    // A valid triplet that deciphers to a zero byte, which no text holds: the
    // cipher byte equal to its keystream byte, which is the original cipher
    // byte XOR the original text byte.
    const std::string text = "0123456789";
    for (size_t pos : {size_t{0}, size_t{5}, size_t{9}}) {
        const int original = std::stoi(body.substr(3 * pos, 3));
        // Bytes before pos are untouched, so the keystream byte there is unchanged. With key 379
        // the first one is 379 >> 8 = 1: '0' (48) is stored as 049, and 49 ^ 48 = 1 puts 001 in
        // its place.
        const int c = original ^ static_cast<unsigned char>(text[pos]);
        // A keystream byte of 0 would give the triplet 000, which is refused as a bad triplet and
        // not for a lost byte, so that position gets no file.
        if (c == 0)
            continue;
        char t3[8];
        std::snprintf(t3, sizeof t3, "%03d", c);
        std::string with_zero = d;
        with_zero.replace(39 + 3 * pos, 3, t3);
        write("rejects/body", "zero-byte-at-" + std::to_string(pos), symbols(with_zero));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus FUZZ_FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    seeds();
    rejects();
    std::printf("make_corpus: wrote %d files under %s\n", g_written, g_root.string().c_str());
    return 0;
}
