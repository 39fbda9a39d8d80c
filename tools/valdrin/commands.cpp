// SPDX-License-Identifier: MIT
#include "commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "explain.h"
#include "json.h"
#include "text.h"
#include "times.h"

namespace valdrin_cli {
namespace {

// Suggestions kept for the JSON objects, and shown in messages.
constexpr size_t kSuggestionsKept = 16, kSuggestionsShown = 3;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "valdrin: " and the message, as one write, on standard error.
void complain(std::string_view message)
{
    const std::string s = cat("valdrin: ", message, "\n");
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

// Why the first line shows UTF-16 input, or null: a UTF-16 byte-order mark,
// or ASCII in UTF-16: a zero in every other byte, and a zero at one end of
// the line, where the other half of a code unit is (a little-endian line
// ends in the high half of its last unit before the line feed, a big-endian
// one starts with the high half of its first). A line such as "a", zero,
// "b" is no UTF-16, only a line with a zero byte.
const char *utf16_sign(const line &first)
{
    const auto *b = reinterpret_cast<const unsigned char *>(first.data);
    const size_t n = first.size;
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return "it starts with a UTF-16 byte-order mark";
    if (n < 2 || (b[0] != 0 && b[n - 1] != 0))
        return nullptr;
    bool odd_zero = true, even_zero = true;
    for (size_t i = 0; i < n; ++i)
        (i % 2 == 0 ? even_zero : odd_zero) &= b[i] == 0;
    if (odd_zero != even_zero)
        return "every other byte of its first line is a zero";
    return nullptr;
}

// A UTF-8 byte-order mark before the first item is no part of it; false
// when it was all the input, which then holds no item.
bool skip_utf8_bom(line &first)
{
    if (first.size >= 3 && std::memcmp(first.data, "\xEF\xBB\xBF", 3) == 0) {
        first.data += 3;
        first.size -= 3;
        first.length -= 3;
        return first.length > 0 || first.ended;
    }
    return true;
}

std::string zero_byte_words(const char *data, size_t size)
{
    const auto at = static_cast<const char *>(std::memchr(data, 0, size)) - data;
    return cat("the line holds a zero byte (byte ", num(static_cast<unsigned long long>(at) + 1),
               "), which no text can carry");
}

} // namespace

int items::run_operands(char **operands, int count)
{
    for (int i = 0; i < count && !out_.failed(); ++i) {
        if (operands[i] == nullptr) { // "-": the lines of standard input, here
            if (read_stdin() != 0) {
                out_.flush();
                return 1;
            }
            continue;
        }
        const size_t size = std::strlen(operands[i]);
        const bool ok = process({operands[i], size, size});
        // A code string is never a file name; someone who gives one meant
        // the file's lines.
        if (!ok && s_.cmd != command::encrypt && names_a_file(operands[i]))
            error_ += cat(" (to read a file, redirect it: < ", operands[i], ")");
        finish(ok, "argument", static_cast<unsigned long long>(i) + 1);
    }
    out_.flush();
    if (out_.failed())
        return write_failed();
    return any_rejected_ ? 1 : 0;
}

int items::write_failed()
{
    complain(cat("cannot write to standard output: ", std::strerror(out_.error())));
    return 1;
}

int items::run_stdin()
{
    if (read_stdin() != 0)
        return 1;
    out_.flush();
    if (out_.failed())
        return write_failed();
    return any_rejected_ ? 1 : 0;
}

int items::read_stdin()
{
    line_reader in(0, &out_);
    line l;
    unsigned long long number = 0;
    while (!out_.failed() && in.next(l)) {
        ++number;
        if (number == 1) {
            if (const char *why = utf16_sign(l)) {
                complain(cat("standard input is UTF-16 (", why, "); give the items as ASCII or UTF-8 lines"));
                return 1;
            }
            if (!skip_utf8_bom(l))
                break;
        }
        finish(process(l), "line", number);
    }
    out_.flush();
    if (in.failed()) {
        // A line the error cut short is not read; the message names it.
        complain(in.cut()
                     ? cat("cannot read standard input in line ", num(number + 1),
                           ", which is cut short: ", std::strerror(in.error()))
                     : cat("cannot read standard input after line ", num(number), ": ", std::strerror(in.error())));
        return 1;
    }
    return 0;
}

namespace {

// The longest object of a decoded text but for the kind of item ("line",
// "argument"): {"kind":N,"ok":true with N of the most digits, then the text
// with every byte escaped as \u00XX, and its hex.
constexpr size_t literal(std::string_view s) { return s.size(); }
constexpr size_t kTextObjectMax = literal("{\"\":") + kNumberMax + literal(",\"ok\":false") + literal(",\"text\":") +
                                  json_string_max(VALDRIN_TEXT_MAX) + literal(",\"text_hex\":\"") +
                                  2 * VALDRIN_TEXT_MAX + literal("\"}\n");
// The longest "likely" member: a reading and its aliases, each of at most
// kTimeMax characters (a five-digit year) in quotes.
constexpr size_t kTimeMax = VALDRIN_TIME_TEXT_SIZE - 1;
constexpr size_t kLikelyMemberMax = literal(",\"likely\":{\"reading\":\"\",\"alternatives\":[]}") + kTimeMax +
                                    (VALDRIN_LIKELY_MAX - 1) * (kTimeMax + literal(",\"\""));
static_assert(kTextObjectMax + kLikelyMemberMax <= output::kCapacity / 2, "room for the object and the kind of item");

// Where the cache of likely members keeps a header: a hash of its symbols.
constexpr size_t kLikelyCacheSize = 256;
constexpr size_t kHeaderSymbols = VALDRIN_CODE_SIZE(0) - 1;
static_assert(kHeaderSymbols >= 16, "the hash reads 8 bytes from each end of the header");
size_t header_slot(const char *header)
{
    uint64_t a, b, c;
    std::memcpy(&a, header, 8);
    std::memcpy(&b, header + kHeaderSymbols / 2 - 4, 8);
    std::memcpy(&c, header + kHeaderSymbols - 8, 8);
    const uint64_t h = (a * 0x9E3779B97F4A7C15u) ^ (b * 0xC2B2AE3D27D4EB4Fu) ^ (c * 0x165667B19E3779F9u);
    return static_cast<size_t>((h ^ (h >> 29)) >> 56) % kLikelyCacheSize;
}

} // namespace

void items::finish(bool ok, const char *kind, unsigned long long number)
{
    if (!ok)
        any_rejected_ = true;
    const std::string_view text(text_, text_size_);
    if (s_.json) {
        // {"line":N,"ok":true,...} or {"line":N,"ok":false,"status":S,"error":"...",...}
        char *p = out_.room(kTextObjectMax + kLikelyMemberMax + std::strlen(kind));
        p = put(p, "{\"");
        p = put(p, kind);
        p = put(p, "\":");
        p = put(p, number_text(number));
        p = put(p, ok ? ",\"ok\":true" : ",\"ok\":false");
        if (ok && decoded_) {
            p = put(p, ",\"text\":");
            p = put_json_string(p, text);
            p = put(p, ",\"text_hex\":\"");
            p = put_hex(p, text);
            *p++ = '"';
            if (likely_ != nullptr)
                p = put(p, *likely_);
            if (suspect_ == 0) {
                out_.commit(put(p, "}\n"));
                return;
            }
            out_.commit(p);
            result_.clear();
            append_trust_members(result_);
            out_.append(result_);
            out_.append("}\n");
            return;
        }
        out_.commit(p);
        if (!ok) {
            std::string &o = result_;
            o.clear();
            o += ",\"status\":";
            if (status_ != 0)
                append_number(o, status_);
            else
                o += "null";
            o += ",\"error\":";
            append_json_string(o, error_);
            if (const char *field = field_name(diagnosis_.field)) {
                o += ",\"field\":\"";
                o += field;
                o += "\",\"position\":";
                append_number(o, diagnosis_.position);
                o += ",\"length\":";
                append_number(o, diagnosis_.length);
            }
            append_trust_members(o);
        }
        out_.append(result_);
        out_.append("}\n");
        return;
    }
    if (ok)
        out_.append(decoded_ ? text : std::string_view(result_));
    out_.put('\n');
    if (ok && warning_.empty())
        return;
    // Results so far go first, so that on a terminal each message follows
    // the line it belongs to; the suggestions end it, best first.
    out_.flush();
    complain(
        cat(kind, " ", num(number), ": ", ok ? warning_ : error_, suggestion_words(suggestions_, kSuggestionsShown)));
}

std::string_view items::number_text(unsigned long long number)
{
    if (number_size_ == 0 || number != number_ + 1) {
        number_size_ = static_cast<size_t>(put_number(number_text_, static_cast<long long>(number)) - number_text_);
    } else {
        size_t i = number_size_;
        while (i > 0 && number_text_[i - 1] == '9')
            number_text_[--i] = '0';
        if (i > 0) {
            ++number_text_[i - 1];
        } else { // 9...9 + 1: a digit more
            std::memmove(number_text_ + 1, number_text_, number_size_);
            number_text_[0] = '1';
            ++number_size_;
        }
    }
    number_ = number;
    return {number_text_, number_size_};
}

void items::append_trust_members(std::string &o) const
{
    if (suspect_ > 0) {
        o += ",\"suspect\":{\"position\":";
        append_number(o, suspect_);
        o += ",\"byte\":";
        append_number(o, suspect_byte_);
        o += "}";
        // The sentence the warning gives; with --strict it is the error.
        if (!warning_.empty()) {
            o += ",\"warning\":";
            append_json_string(o, warning_);
        }
    }
    if (!suggested_)
        return;
    o += ",\"suggestions\":[";
    for (size_t i = 0; i < suggestions_.size(); ++i) {
        const valdrin_suggestion &g = suggestions_[i];
        const std::string_view text(g.text);
        char hex[2 * VALDRIN_TEXT_MAX];
        o += i == 0 ? "{\"code\":\"" : ",{\"code\":\"";
        o += g.code;
        o += "\",\"text\":";
        append_json_string(o, text);
        o += ",\"text_hex\":\"";
        o.append(hex, static_cast<size_t>(put_hex(hex, text) - hex));
        o += "\",\"edit\":\"";
        o += edit_name(g.edit);
        o += "\",\"position\":";
        append_number(o, g.position);
        o += "}";
    }
    o += "]";
}

namespace {
// Readings as the items of a JSON array, each in its ISO form and quotes.
void append_json_readings(std::string &out, const valdrin_time *readings, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        out += i == 0 ? "\"" : ",\"";
        out += format_utc(readings[i]);
        out.push_back('"');
    }
}
} // namespace

void append_likely_member(std::string &out, const valdrin_time *likely, size_t count)
{
    if (count == 0) {
        out += ",\"likely\":null";
        return;
    }
    out += ",\"likely\":{\"reading\":\"";
    out += format_utc(likely[0]);
    out += "\",\"alternatives\":[";
    append_json_readings(out, likely + 1, count - 1);
    out += "]}";
}

const std::string &items::likely_for(const char *code)
{
    if (likely_cache_.empty())
        likely_cache_.resize(kLikelyCacheSize);
    likely_entry &e = likely_cache_[header_slot(code)];
    if (e.used && std::memcmp(e.header, code, kHeaderSymbols) == 0)
        return e.member;
    std::memcpy(e.header, code, kHeaderSymbols);
    e.used = true;
    e.member.clear();
    // A code that decodes has a header the library reads.
    valdrin_params p;
    valdrin_time likely[VALDRIN_LIKELY_MAX];
    const int found = valdrin_inspect(code, &p) == VALDRIN_OK ? valdrin_likely(&p, &s_.now, likely, VALDRIN_LIKELY_MAX)
                                                              : 0;
    append_likely_member(e.member, likely, found > 0 ? static_cast<size_t>(found) : 0);
    return e.member;
}

bool items::process(const line &item)
{
    likely_ = nullptr;
    result_.clear();
    decoded_ = false;
    status_ = 0;
    diagnosis_ = {};
    suspect_ = 0;
    warning_.clear();
    suggested_ = false;
    suggestions_.clear();
    switch (s_.cmd) {
    case command::encrypt: return encrypt(item);
    case command::decrypt: return decrypt(item);
    case command::inspect: return inspect(item);
    }
    return false;
}

bool items::reject(int status, std::string words)
{
    status_ = status;
    error_ = std::move(words);
    return false;
}

bool items::encrypt(const line &item)
{
    // First the length: a line too long to keep has no bytes to look at.
    if (item.length > VALDRIN_TEXT_MAX)
        return reject(VALDRIN_E_TEXT_LENGTH,
                      cat("a text has at most ", num(VALDRIN_TEXT_MAX), " bytes; this one has ", num(item.length)));
    // Ended in place; a zero byte inside is no part of a C string.
    char *text = item.data;
    text[item.size] = '\0';
    if (std::strlen(text) != item.size)
        return reject(0, zero_byte_words(text, item.size));
    char code[VALDRIN_CODE_MAX + 1];
    valdrin_time made = s_.at;
    int n;
    if (s_.have_at) {
        n = valdrin_encrypt_at(text, &s_.at, code, sizeof code);
    } else {
        // The clock's reading, then the first millisecond from there that
        // carries the text, without waiting for the clock to reach it.
        valdrin_time now;
        n = utc_now(&now) ? valdrin_encrypt_from(text, &now, &made, code, sizeof code) : VALDRIN_E_CLOCK;
        if (n == VALDRIN_E_CLOCK)
            return reject(n, cat("the system clock gives no UTC time from ", num(VALDRIN_YEAR_MIN), " to ",
                                 num(VALDRIN_YEAR_MAX)));
        if (n == VALDRIN_E_NOT_CARRIED)
            return reject(n, cat("no reading within a minute of ", format_utc(now), " carries the text"));
    }
    if (n >= 0) {
        if (s_.json) {
            result_ += ",\"code\":\"";
            result_.append(code, static_cast<size_t>(n));
            result_ += "\",\"made\":\"";
            result_ += format_utc(made);
            result_.push_back('"');
        } else {
            result_.append(code, static_cast<size_t>(n));
        }
        return true;
    }
    if (n == VALDRIN_E_NOT_CARRIED) {
        std::string words = cat("the text is not carried at ", format_utc(s_.at), "; ");
        valdrin_time later;
        if (valdrin_encrypt_from(text, &s_.at, &later, code, sizeof code) >= 0)
            words += cat("another millisecond carries it, such as ", format_utc(later));
        else
            words += "try another time";
        return reject(n, std::move(words));
    }
    return reject(n, valdrin_strerror(n));
}

char *items::take_code(const line &item, size_t *size)
{
    if (item.length != item.size) { // longer than a line is kept
        // Its length is all that is left of it: the library's words for a
        // code of that many symbols (the white space around it counted).
        char words[VALDRIN_SENTENCE_SIZE];
        const int n = valdrin_explain_length(item.length, &diagnosis_, words, sizeof words);
        suggested_ = true; // none: no slip makes a code that long
        reject(VALDRIN_E_CODE_LENGTH, n > 0 ? std::string(words, static_cast<size_t>(n)) : std::string());
        return nullptr;
    }
    char *c = item.data;
    size_t n = item.size;
    while (n > 0 && is_space(*c)) {
        ++c;
        --n;
    }
    while (n > 0 && is_space(c[n - 1]))
        --n;
    c[n] = '\0'; // in place: the byte after a line is the reader's to write
    *size = n;
    return c;
}

bool items::reject_code(const char *code, size_t size)
{
    const std::string_view whole(code, size);
    std::string words = explain_code(whole, &diagnosis_);
    suggestions_ = suggest_codes(whole, kSuggestionsKept);
    suggested_ = true;
    return reject(diagnosis_.status, words.empty() ? valdrin_strerror(diagnosis_.status) : std::move(words));
}

bool items::check_suspect(const char *code, size_t size)
{
    const int at = valdrin_suspect(text_);
    if (at <= 0)
        return true;
    suspect_ = at;
    suspect_byte_ = static_cast<unsigned char>(text_[at - 1]);
    warning_ = explain_code({code, size}, nullptr);
    suggestions_ = suggest_codes({code, size}, kSuggestionsKept);
    suggested_ = true;
    if (!s_.strict)
        return true;
    decoded_ = false;
    return reject(0, std::exchange(warning_, std::string()));
}

bool items::decrypt(const line &item)
{
    size_t size;
    const char *code = take_code(item, &size);
    if (code == nullptr)
        return false;
    const int n = valdrin_decrypt(code, text_, sizeof text_);
    // A zero byte inside the code ends the library's view of it early.
    if (n < 0 || VALDRIN_CODE_SIZE(n) - 1 != size)
        return reject_code(code, size);
    text_size_ = static_cast<size_t>(n);
    decoded_ = true;
    if (!check_suspect(code, size))
        return false;
    if (s_.json) {
        likely_ = &likely_for(code);
        return true; // any text: the JSON string carries it exactly
    }
    // A text that can be a device ID is printable ASCII (valdrin_suspect):
    // it holds no line feed, carriage return or control byte to look for.
    if (suspect_ == 0)
        return true;
    // A result line shows a text exactly only when it holds no line feed and
    // does not end in a carriage return, which a reader of CRLF lines drops.
    if (const void *lf = std::memchr(text_, '\n', text_size_))
        return reject(0, cat("the text holds a line feed (byte ",
                             num(static_cast<unsigned long long>(static_cast<const char *>(lf) - text_) + 1),
                             "), which a result line cannot show; --json shows it exactly"));
    if (text_size_ > 0 && text_[text_size_ - 1] == '\r')
        return reject(0,
                      "the text ends in a carriage return, which a reader of lines drops; --json shows it "
                      "exactly");
    // On a terminal, a control byte (C0, DEL or C1) would act, not show: a
    // code could retitle or clear the screen of whoever decodes it. To a
    // pipe or a file the text goes exactly.
    if (terminal_) {
        for (size_t i = 0; i < text_size_; ++i) {
            const auto b = static_cast<unsigned char>(text_[i]);
            if (b < 0x20 || (b >= 0x7F && b <= 0x9F))
                return reject(0, cat("the text holds the control byte ", hex_byte(b), " (byte ", num(i + 1),
                                     "), which would act on the terminal; --json shows it exactly"));
        }
    }
    return true;
}

bool items::inspect(const line &item)
{
    size_t size;
    const char *code = take_code(item, &size);
    if (code == nullptr)
        return false;
    valdrin_params p;
    if (valdrin_inspect(code, &p) != VALDRIN_OK || std::strlen(code) != size)
        return reject_code(code, size);
    long long text_length = 0; // the length whose codes have size symbols
    while (VALDRIN_CODE_SIZE(text_length) - 1 < size)
        ++text_length;
    // The body is not checked, but a text that decodes may be suspect.
    if (valdrin_decrypt(code, text_, sizeof text_) >= 0)
        check_suspect(code, size);
    valdrin_time likely[VALDRIN_LIKELY_MAX];
    const int found = valdrin_likely(&p, &s_.now, likely, VALDRIN_LIKELY_MAX);
    const size_t n_likely = found > 0 ? static_cast<size_t>(found) : 0;
    int count = valdrin_readings(&p, readings_.data(), readings_.size());
    if (count > static_cast<int>(readings_.size())) {
        readings_.resize(static_cast<size_t>(count));
        count = valdrin_readings(&p, readings_.data(), readings_.size());
    }
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    // The parameters and the text's length: a JSON member each, or the words
    // before each number in the text line.
    const struct {
        const char *member, *words;
        long long value;
    } numbers[] = {{"key", "key ", p.key},
                   {"multiplier", ", multiplier ", p.multiplier},
                   {"addend", ", addend ", p.addend},
                   {"text_length", ", text of ", text_length}};
    if (s_.json) {
        for (const auto &v : numbers) {
            result_ += ",\"";
            result_ += v.member;
            result_ += "\":";
            append_number(result_, v.value);
        }
        result_ += ",\"readings\":[";
        append_json_readings(result_, readings_.data(), n);
        result_ += "]";
        append_likely_member(result_, likely, n_likely);
        append_trust_members(result_);
        return true;
    }
    for (const auto &v : numbers) {
        result_ += v.words;
        append_number(result_, v.value);
    }
    result_ += text_length == 1 ? " byte; made at " : " bytes; made at ";
    if (n_likely == 0)
        result_ += "no clock reading";
    // The likely reading with its aliases, as equal alternatives.
    for (size_t i = 0; i < n_likely; ++i) {
        if (i > 0)
            result_ += i == 1 ? ", or " : (i + 1 == n_likely ? " or " : ", ");
        result_ += format_utc(likely[i]);
    }
    if (n_likely > 1)
        result_ += " (the code cannot tell which)";
    if (s_.all && n > 0) {
        result_ += "; every reading: ";
        for (size_t i = 0; i < n; ++i) {
            if (i > 0)
                result_ += i + 1 == n ? " or " : ", ";
            result_ += format_utc(readings_[i]);
        }
    }
    return true;
}

} // namespace valdrin_cli
