// SPDX-License-Identifier: MIT
#include "vectors.h"

#include <cstdio>
#include <fstream>

namespace valdrin_vectors {

// Converts between the text of a vector file and the values the tests use. read_rows splits lines
// at bare tabs and leaves the fields escaped; the caller then passes a field to unescape,
// parse_reading or status_value, depending on its column. The split works because escape writes a
// tab as \x09 and a line feed as \x0a.
std::string escape(std::string_view bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7e) {
            out.push_back(ch);
        } else {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

namespace {

// Upper-case digits give -1 too, which is why unescape refuses "\xAB".
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads at least min_digits decimal digits into *value; false when there are
// fewer or the value exceeds 65535.
bool read_number(std::string_view s, size_t *pos, size_t min_digits, unsigned short *value)
{
    const size_t start = *pos;
    unsigned long v = 0;
    while (*pos < s.size() && s[*pos] >= '0' && s[*pos] <= '9') {
        v = v * 10 + static_cast<unsigned long>(s[*pos] - '0');
        // Checked after each digit, so v never passes 655359 and cannot overflow however many
        // digits follow. "99999" is refused at its fifth digit.
        if (v > 65535)
            return false;
        ++*pos;
    }
    if (*pos - start < min_digits)
        return false;
    *value = static_cast<unsigned short>(v);
    return true;
}

bool expect(std::string_view s, size_t *pos, char c)
{
    if (*pos >= s.size() || s[*pos] != c)
        return false;
    ++*pos;
    return true;
}

} // namespace

bool unescape(std::string_view field, std::string *bytes)
{
    // field must not view *bytes, which is emptied here. After a failure *bytes holds what was
    // decoded before the bad escape.
    bytes->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            bytes->push_back(field[i]);
            continue;
        }
        if (i + 1 < field.size() && field[i + 1] == '\\') {
            bytes->push_back('\\');
            ++i;
            continue;
        }
        // For "\x4" at i = 0 the size is 3, so the length test refuses it before field[i + 3] is
        // read.
        if (i + 3 >= field.size() || field[i + 1] != 'x')
            return false;
        const int hi = hex_value(field[i + 2]), lo = hex_value(field[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<char>(hi * 16 + lo));
        i += 3;
    }
    return true;
}

std::string format_reading(const valdrin_time &t)
{
    // Seven numbers of at most five digits and seven separators make 42 characters, so the text
    // always fits.
    char out[64];
    std::snprintf(out, sizeof out, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return out;
}

bool parse_reading(std::string_view s, valdrin_time *t)
{
    size_t pos = 0;
    // The steps share pos and run left to right. A failure leaves the earlier numbers already
    // stored in *t. Calendar ranges are not checked: month 99 passes.
    return read_number(s, &pos, 4, &t->year) && expect(s, &pos, '-') && read_number(s, &pos, 2, &t->month) &&
           expect(s, &pos, '-') && read_number(s, &pos, 2, &t->day) && expect(s, &pos, 'T') &&
           read_number(s, &pos, 2, &t->hour) && expect(s, &pos, ':') && read_number(s, &pos, 2, &t->minute) &&
           expect(s, &pos, ':') && read_number(s, &pos, 2, &t->second) && expect(s, &pos, '.') &&
           read_number(s, &pos, 3, &t->millisecond) && expect(s, &pos, 'Z') && pos == s.size();
}

namespace {
// Indexed by the negated status, so the order must follow the status values: -6 is
// VALDRIN_E_HEADER.
constexpr const char *kStatusNames[] = {
    "VALDRIN_OK",       "VALDRIN_E_NULL",   "VALDRIN_E_TEXT_LENGTH", "VALDRIN_E_BUFFER", "VALDRIN_E_CODE_LENGTH",
    "VALDRIN_E_SYMBOL", "VALDRIN_E_HEADER", "VALDRIN_E_BODY",        "VALDRIN_E_CLOCK",  "VALDRIN_E_NOT_CARRIED",
};
constexpr int kStatusCount = static_cast<int>(sizeof kStatusNames / sizeof kStatusNames[0]);
} // namespace

const char *status_name(int status) { return status <= 0 && -status < kStatusCount ? kStatusNames[-status] : "?"; }

int status_value(std::string_view name)
{
    for (int i = 0; i < kStatusCount; ++i)
        if (name == kStatusNames[i])
            return -i;
    return 1;
}

bool read_rows(const char *path, std::vector<row> *rows)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so row::line matches the file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        row r{number, {}};
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            // Empty fields are kept: "a\t\tb" gives "a", "" and "b". A row therefore has at least
            // one field, and fields[0] can be read unchecked.
            r.fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows->push_back(std::move(r));
    }
    return true;
}

} // namespace valdrin_vectors
