#include "commands.h"

#include <cstdio>
#include <cstring>

#include "explain.h"
#include "text.h"
#include "times.h"

namespace valdrin_cli {
namespace {

constexpr size_t kHeader = 39;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A code made at the current reading or, when that does not carry the
// text, at the first later millisecond that does. valdrin_encrypt ends with
// the same code, but waits for the clock to reach that millisecond, which
// costs a batch of a million texts minutes. Outside the readings whose
// header fits, and when no millisecond of the next second carries the text,
// the library's own clock loop decides.
int encrypt_now(const char *text, char *code, size_t code_size)
{
    const long long now = utc_now_ms();
    for (long long ms = now; ms < now + 1000; ++ms) {
        valdrin_time t;
        if (!utc_from_ms(ms, &t) || !in_writer_range(t))
            break;
        const int n = valdrin_encrypt_at(text, &t, code, code_size);
        if (n != VALDRIN_E_NOT_CARRIED)
            return n;
    }
    return valdrin_encrypt(text, code, code_size);
}

bool valid_code_length(size_t n)
{
    return n >= kHeader && n <= VALDRIN_CODE_MAX && (n - kHeader) % 3 == 0;
}

void append_number(output &out, long v)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%ld", v);
    out.append({buf, static_cast<size_t>(n)});
}

} // namespace

int items::run_operands(char **operands, int count)
{
    for (int i = 0; i < count; ++i) {
        const size_t size = std::strlen(operands[i]);
        finish(process({operands[i], size, size}), "argument", static_cast<unsigned long long>(i) + 1);
    }
    out_.flush();
    if (out_.failed()) {
        std::fputs("valdrin: cannot write the results\n", stderr);
        return 1;
    }
    return any_rejected_ ? 1 : 0;
}

int items::run_stdin()
{
    line_reader in(0, &out_);
    line l;
    unsigned long long number = 0;
    while (!out_.failed() && in.next(l)) {
        ++number;
        finish(process(l), "line", number);
    }
    out_.flush();
    if (in.failed()) {
        std::fprintf(stderr, "valdrin: cannot read standard input after line %llu\n", number);
        return 1;
    }
    if (out_.failed()) {
        std::fputs("valdrin: cannot write the results\n", stderr);
        return 1;
    }
    return any_rejected_ ? 1 : 0;
}

void items::finish(bool ok, const char *kind, unsigned long long number)
{
    out_.put('\n');
    if (ok)
        return;
    any_rejected_ = true;
    // Results so far go first, so that on a terminal each message follows
    // the line it belongs to.
    out_.flush();
    char name[48];
    const int n = std::snprintf(name, sizeof name, "%s %llu: ", kind, number);
    std::string msg(name, static_cast<size_t>(n));
    msg.append(error_);
    msg.push_back('\n');
    std::fwrite(msg.data(), 1, msg.size(), stderr);
    std::fflush(stderr);
}

bool items::process(const line &item)
{
    switch (s_.cmd) {
    case command::encrypt: return encrypt(item);
    case command::decrypt: return decrypt(item);
    case command::inspect: return inspect(item);
    }
    return false;
}

void items::zero_byte_error(const char *data, size_t size)
{
    const auto at = static_cast<const char *>(std::memchr(data, 0, size)) - data;
    error_ = cat("the line holds a zero byte (byte ", num(static_cast<unsigned long long>(at) + 1),
                 "), which no text can carry");
}

bool items::encrypt(const line &item)
{
    // First the length: a line too long to keep has no bytes to look at.
    if (item.length > VALDRIN_TEXT_MAX) {
        error_ = cat("a text has at most 73 bytes; this one has ", num(item.length));
        return false;
    }
    // Ended in place; a zero byte inside shows as a code shorter than the
    // text's length gives.
    char *text = item.data;
    text[item.size] = '\0';
    char code[VALDRIN_CODE_MAX + 1];
    const int n = s_.have_at ? valdrin_encrypt_at(text, &s_.at, code, sizeof code)
                             : encrypt_now(text, code, sizeof code);
    if (n >= 0 && static_cast<size_t>(n) != kHeader + 3 * item.size) {
        zero_byte_error(text, item.size);
        return false;
    }
    if (n >= 0) {
        out_.append({code, static_cast<size_t>(n)});
        return true;
    }
    if (std::strlen(text) != item.size) {
        zero_byte_error(text, item.size);
        return false;
    }
    if (n == VALDRIN_E_NOT_CARRIED) {
        error_ = cat("the text is not carried at ", format_utc(s_.at), "; ");
        // Suggest the nearest later, else earlier, millisecond of the same
        // second that carries it. Milliseconds m and m + 256 (m below 256)
        // give the same code key, so they fail alike.
        const auto key = [](int ms) { return ms < 256 ? ms + 256 : ms; };
        const int ms = s_.at.millisecond;
        for (int step = 1; step < 1000; ++step)
            for (int other : {ms + step, ms - step}) {
                if (other < 0 || other > 999 || key(other) == key(ms))
                    continue;
                valdrin_time t = s_.at;
                t.millisecond = static_cast<unsigned short>(other);
                if (valdrin_encrypt_at(text, &t, code, sizeof code) >= 0) {
                    error_ += cat("another millisecond carries it, such as ", format_utc(t));
                    return false;
                }
            }
        error_ += "try another time";
        return false;
    }
    if (n == VALDRIN_E_CLOCK && !s_.have_at)
        error_ = "the system clock gives no UTC time";
    else
        error_ = valdrin_strerror(n);
    return false;
}

char *items::take_code(const line &item, size_t *size)
{
    if (item.length != item.size) { // longer than a line is kept
        error_ = cat("a code string has 39 + 3n symbols, n at most 73; this line has ", num(item.length),
                     " bytes");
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
    if (!valid_code_length(n)) {
        error_ = explain_code({c, n}, VALDRIN_E_CODE_LENGTH);
        return nullptr;
    }
    c[n] = '\0'; // in place: the byte after a line is the reader's to write
    *size = n;
    return c;
}

// A rejected code's reason; a zero byte inside it counts as a foreign
// character, which the library, reading up to the zero, cannot know.
void items::code_error(const char *code, size_t size, int status)
{
    if (std::strlen(code) != size)
        status = VALDRIN_E_SYMBOL;
    error_ = explain_code({code, size}, status);
}

bool items::decrypt(const line &item)
{
    size_t size;
    const char *code = take_code(item, &size);
    if (code == nullptr)
        return false;
    char text[VALDRIN_TEXT_MAX + 1];
    const int n = valdrin_decrypt(code, text, sizeof text);
    if (n < 0 || kHeader + 3 * static_cast<size_t>(n) != size) {
        code_error(code, size, n < 0 ? n : VALDRIN_E_SYMBOL);
        return false;
    }
    // A line feed in the text would split its result line in two.
    if (const void *lf = std::memchr(text, '\n', static_cast<size_t>(n))) {
        error_ = cat("the text holds a line feed (byte ",
                     num(static_cast<unsigned long long>(static_cast<const char *>(lf) - text) + 1),
                     "), which one result line cannot show");
        return false;
    }
    out_.append({text, static_cast<size_t>(n)});
    return true;
}

bool items::inspect(const line &item)
{
    size_t size;
    const char *code = take_code(item, &size);
    if (code == nullptr)
        return false;
    valdrin_params p;
    const int r = valdrin_inspect(code, &p);
    if (r < 0 || std::strlen(code) != size) {
        code_error(code, size, r);
        return false;
    }
    const long text_length = static_cast<long>((size - kHeader) / 3);
    valdrin_time made[kMaxReadings];
    const size_t n = readings_for(p, made);
    if (s_.json) {
        out_.append("{\"key\":");
        append_number(out_, p.key);
        out_.append(",\"multiplier\":");
        append_number(out_, p.multiplier);
        out_.append(",\"addend\":");
        append_number(out_, p.addend);
        out_.append(",\"text_length\":");
        append_number(out_, text_length);
        out_.append(",\"made\":[");
        for (size_t i = 0; i < n; ++i) {
            out_.append(i == 0 ? "\"" : ",\"");
            out_.append(format_utc(made[i]));
            out_.put('"');
        }
        out_.append("]}");
        return true;
    }
    out_.append("key ");
    append_number(out_, p.key);
    out_.append(", multiplier ");
    append_number(out_, p.multiplier);
    out_.append(", addend ");
    append_number(out_, p.addend);
    out_.append(", text of ");
    append_number(out_, text_length);
    out_.append(text_length == 1 ? " byte; made at " : " bytes; made at ");
    if (n == 0)
        out_.append("no clock reading");
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            out_.append(i + 1 == n ? " or " : ", ");
        out_.append(format_utc(made[i]));
    }
    return true;
}

} // namespace valdrin_cli
