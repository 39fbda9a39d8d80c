// SPDX-License-Identifier: MIT
#include "commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "json.h"
#include "text.h"
#include "times.h"

namespace valdrin_cli {
namespace {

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
        const auto number = static_cast<unsigned long long>(i) + 1;
        if (s_.cmd != command::encrypt) {
            valdrin_read_line(operands[i], size, &s_.now, read_flags(), &verdict_);
            // A code string is never a file name; someone who gives one
            // meant the file's lines.
            const bool hint = verdict_.ok == 0 && verdict_.blank == 0 && names_a_file(operands[i]);
            show(verdict_, "argument", number, hint ? cat(" (to read a file, redirect it: < ", operands[i], ")") : "");
            continue;
        }
        const bool ok = process({operands[i], size, size});
        finish(ok, "argument", number);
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

unsigned items::read_flags() const
{
    unsigned flags = s_.strict ? VALDRIN_READ_STRICT : 0;
    if (s_.cmd == command::inspect)
        flags |= VALDRIN_READ_LIKELY | VALDRIN_READ_HEADER;
    else if (s_.json)
        flags |= VALDRIN_READ_LIKELY; // every record of decrypt --json carries its likely reading
    return flags;
}

int items::read_stdin()
{
    line_reader in(0, &out_);
    if (s_.cmd != command::encrypt)
        return read_items(in);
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

int items::read_items(line_reader &in)
{
    // The first line: its encoding. Enough of it is read to see its end, or
    // the end of the input.
    while (!in.ended() && std::memchr(in.pending().data(), '\n', in.pending().size()) == nullptr &&
           in.pending().size() <= VALDRIN_LINE_MAX)
        in.more();
    {
        const std::string_view p = in.pending();
        const void *lf = std::memchr(p.data(), '\n', p.size());
        line first;
        first.data = const_cast<char *>(p.data());
        first.size = first.length = lf != nullptr ? static_cast<size_t>(static_cast<const char *>(lf) - p.data())
                                                  : p.size();
        if (first.size > 0 && first.data[first.size - 1] == '\r' && lf != nullptr)
            first.size = first.length = first.size - 1;
        if (const char *why = utf16_sign(first)) {
            complain(cat("standard input is UTF-16 (", why, "); give the items as ASCII or UTF-8 lines"));
            return 1;
        }
        if (p.size() >= 3 && std::memcmp(p.data(), "\xEF\xBB\xBF", 3) == 0)
            in.consume(3);
    }
    unsigned long long number = 0; // lines read so far
    const unsigned flags = read_flags();
    while (!out_.failed()) {
        std::string_view p = in.pending();
        if (in.failed()) {
            // After a read error, only the lines it left whole are items: a
            // line it cut short is never one (a code cut at a triplet would
            // decode to the start of its text).
            const size_t lf = p.rfind('\n');
            p = p.substr(0, lf == std::string_view::npos ? 0 : lf + 1);
        }
        const int taken = valdrin_read_next(p.data(), p.size(), &s_.now,
                                            flags | (in.ended() ? 0u : static_cast<unsigned>(VALDRIN_READ_MORE)),
                                            &verdict_);
        if (taken > 0) {
            in.consume(static_cast<size_t>(taken));
            if (verdict_.status == VALDRIN_E_LINE_LENGTH && verdict_.ended == 0) {
                // The rest of a line too long to hold a code, counted, so
                // that the library names its length.
                const size_t rest = in.skip_line();
                valdrin_read_line(in.pending().data(), static_cast<size_t>(taken) + rest, &s_.now, flags, &verdict_);
            }
            show(verdict_, "line", number + 1, "");
            number += static_cast<unsigned long long>(verdict_.lines);
            continue;
        }
        if (in.ended())
            break; // the end of the input, or the lines a read error left whole are done
        in.more();
    }
    out_.flush();
    if (in.failed()) {
        // A line the error cut short is not read; the message names it.
        complain(!in.pending().empty()
                     ? cat("cannot read standard input in line ", num(number + 1),
                           ", which is cut short: ", std::strerror(in.error()))
                     : cat("cannot read standard input after line ", num(number), ": ", std::strerror(in.error())));
        return 1;
    }
    return 0;
}

void items::finish(bool ok, const char *kind, unsigned long long number)
{
    if (!ok)
        any_rejected_ = true;
    if (s_.json) {
        // {"line":N,"ok":true,...} or {"line":N,"ok":false,"status":S,"error":"..."}
        std::string &o = json_;
        o.clear();
        o += "{\"";
        o += kind;
        o += "\":";
        append_number(o, static_cast<long long>(number));
        o += ok ? ",\"ok\":true" : ",\"ok\":false,\"status\":";
        if (!ok) {
            if (status_ != 0)
                append_number(o, status_);
            else
                o += "null";
            o += ",\"error\":";
            append_json_string(o, error_);
        }
        o += result_;
        o += "}\n";
        out_.append(o);
        return;
    }
    if (ok)
        out_.append(result_);
    out_.put('\n');
    if (ok)
        return;
    // Results so far go first, so that on a terminal each message follows
    // the line it belongs to.
    out_.flush();
    complain(cat(kind, " ", num(number), ": ", error_));
}

namespace {

// How a message ends with the first suggestions of a verdict: "; did you
// mean TEXT (CODE)?", "; did you mean TEXT (CODE), TEXT (CODE) or TEXT
// (CODE)?"; empty for none.
std::string suggestion_words(const valdrin_verdict &v)
{
    constexpr int kShown = 3;
    const int n = v.suggestions < kShown ? v.suggestions : kShown;
    std::string words;
    for (int i = 0; i < n; ++i)
        words += cat(i == 0 ? "; did you mean " : (i + 1 == n ? " or " : ", "), v.suggestion[i].text, " (",
                     v.suggestion[i].code, ")");
    return n == 0 ? words : cat(words, "?");
}

} // namespace

void items::show(const valdrin_verdict &v, const char *kind, unsigned long long number, std::string_view hint)
{
    if (v.blank != 0) { // no item: the line stays, empty
        if (!s_.json)
            out_.put('\n');
        return;
    }
    if (v.ok == 0)
        any_rejected_ = true;
    if (s_.json) {
        size_t size = VALDRIN_RECORD_SIZE;
        unsigned flags = 0;
        if (s_.cmd == command::inspect && v.ok != 0) {
            flags = VALDRIN_RECORD_READINGS;
            const int readings = valdrin_readings(&v.params, nullptr, 0);
            size += 30 * static_cast<size_t>(readings > 0 ? readings : 0);
        }
        // Straight into the output buffer where it has the room; the
        // records of inspections with many readings go through one of
        // their own.
        if (size <= output::kCapacity) {
            char *p = out_.room(size);
            const int n = valdrin_record(&v, kind, static_cast<size_t>(number), flags, p, size);
            if (n > 0)
                out_.commit(p + n);
            return;
        }
        if (record_.size() < size)
            record_.resize(size);
        const int n = valdrin_record(&v, kind, static_cast<size_t>(number), flags, record_.data(), record_.size());
        if (n > 0)
            out_.append({record_.data(), static_cast<size_t>(n)});
        return;
    }
    std::string error;
    bool ok = v.ok != 0;
    if (ok) {
        result_.clear();
        ok = s_.cmd == command::inspect ? inspect_line(v) : plain_text(v, &error);
    } else {
        error = cat(v.sentence, hint);
    }
    if (ok)
        out_.append(s_.cmd == command::inspect ? std::string_view(result_)
                                               : std::string_view(v.text, static_cast<size_t>(v.text_length)));
    out_.put('\n');
    if (v.lines == 2) // one output line for each input line
        out_.put('\n');
    if (!ok) {
        any_rejected_ = true;
        out_.flush();
        complain(cat(kind, " ", num(number), ": ", error, suggestion_words(v)));
        return;
    }
    // A warning (the text is suspect) with the suggestions, then what was
    // changed to read the line; results first, as above.
    if (v.suspect > 0 || v.changes > 0)
        out_.flush();
    if (v.suspect > 0)
        complain(cat(kind, " ", num(number), ": ", v.sentence, suggestion_words(v)));
    if (v.changes > 0)
        complain(cat(kind, " ", num(number), ": ", v.note));
}

bool items::plain_text(const valdrin_verdict &v, std::string *error) const
{
    // A text that can be a device ID is printable ASCII (valdrin_suspect):
    // it holds no line feed, carriage return or control byte to look for.
    if (v.suspect == 0)
        return true;
    const char *text = v.text;
    const auto size = static_cast<size_t>(v.text_length);
    // A result line shows a text exactly only when it holds no line feed and
    // does not end in a carriage return, which a reader of CRLF lines drops.
    if (const void *lf = std::memchr(text, '\n', size)) {
        *error = cat("the text holds a line feed (byte ",
                     num(static_cast<unsigned long long>(static_cast<const char *>(lf) - text) + 1),
                     "), which a result line cannot show; --json shows it exactly");
        return false;
    }
    if (size > 0 && text[size - 1] == '\r') {
        *error = "the text ends in a carriage return, which a reader of lines drops; --json shows it exactly";
        return false;
    }
    // On a terminal, a control byte (C0, DEL or C1) would act, not show: a
    // code could retitle or clear the screen of whoever decodes it. To a
    // pipe or a file the text goes exactly.
    if (terminal_) {
        for (size_t i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x20 || (b >= 0x7F && b <= 0x9F)) {
                *error = cat("the text holds the control byte ", hex_byte(b), " (byte ", num(i + 1),
                             "), which would act on the terminal; --json shows it exactly");
                return false;
            }
        }
    }
    return true;
}

bool items::inspect_line(const valdrin_verdict &v)
{
    const valdrin_params &p = v.params;
    const long long text_length = (v.code_length - static_cast<long long>(VALDRIN_CODE_SIZE(0) - 1)) / 3;
    const struct {
        const char *words;
        long long value;
    } numbers[] = {
        {"key ", p.key}, {", multiplier ", p.multiplier}, {", addend ", p.addend}, {", text of ", text_length}};
    for (const auto &n : numbers) {
        result_ += n.words;
        append_number(result_, n.value);
    }
    const auto n_likely = static_cast<size_t>(v.likely > 0 ? v.likely : 0);
    result_ += text_length == 1 ? " byte; made at " : " bytes; made at ";
    if (n_likely == 0)
        result_ += "no clock reading";
    // The likely reading with its aliases, as equal alternatives.
    for (size_t i = 0; i < n_likely; ++i) {
        if (i > 0)
            result_ += i == 1 ? ", or " : (i + 1 == n_likely ? " or " : ", ");
        result_ += format_utc(v.readings[i]);
    }
    if (n_likely > 1)
        result_ += " (the code cannot tell which)";
    if (!s_.all)
        return true;
    int count = valdrin_readings(&p, readings_.data(), readings_.size());
    if (count > static_cast<int>(readings_.size())) {
        readings_.resize(static_cast<size_t>(count));
        count = valdrin_readings(&p, readings_.data(), readings_.size());
    }
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (n > 0) {
        result_ += "; every reading: ";
        for (size_t i = 0; i < n; ++i) {
            if (i > 0)
                result_ += i + 1 == n ? " or " : ", ";
            result_ += format_utc(readings_[i]);
        }
    }
    return true;
}

bool items::process(const line &item)
{
    result_.clear();
    status_ = 0;
    return encrypt(item);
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

} // namespace valdrin_cli
