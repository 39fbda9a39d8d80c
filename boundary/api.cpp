// SPDX-License-Identifier: MIT
// The exported interface: the checked valdrin_* calls, and the legacy pair as
// a thin layer over the same procedures.
#include "valdrin.h"

#include <cstring>

#include "clock.h"
#include "code.h"
#include "device_id.h"
#include "explain.h"
#include "likely.h"
#include "paste.h"
#include "record.h"
#include "suggest.h"
#include "time_text.h"

using namespace valdrin;

namespace {

static_assert(VALDRIN_TEXT_MAX == kMaxText && VALDRIN_CODE_MAX == kMaxCode && VALDRIN_CODE_INPUT_MAX == kMaxCodeInput);
static_assert(VALDRIN_CODE_SIZE(0) == kHeaderDigits + 1);
static_assert(VALDRIN_FIELD_NONE == static_cast<int>(code_field::none) &&
              VALDRIN_FIELD_KEY == static_cast<int>(code_field::key) &&
              VALDRIN_FIELD_MULTIPLIER == static_cast<int>(code_field::multiplier) &&
              VALDRIN_FIELD_ADDEND == static_cast<int>(code_field::addend) &&
              VALDRIN_FIELD_BODY == static_cast<int>(code_field::body));
static_assert(sizeof(valdrin_time) == sizeof(utc_reading));
static_assert(VALDRIN_EDIT_REPLACE == static_cast<int>(edit_kind::replace) &&
              VALDRIN_EDIT_SWAP == static_cast<int>(edit_kind::swap) &&
              VALDRIN_EDIT_DROP == static_cast<int>(edit_kind::drop) &&
              VALDRIN_EDIT_ADD == static_cast<int>(edit_kind::add));
static_assert(VALDRIN_DEVICE_ID_MAX == kDeviceIdMax && VALDRIN_LIKELY_MAX == kMaxAliases &&
              VALDRIN_SENTENCE_SIZE == kSentenceSize);
static_assert(VALDRIN_TIME_TEXT_SIZE == kTimeTextWritten + 1);
static_assert(VALDRIN_LINE_MAX == kLineMax && VALDRIN_CHANGES_MAX == kChangesKept &&
              VALDRIN_VERDICT_SUGGESTIONS == kVerdictSuggestions && VALDRIN_RECORD_SIZE == kRecordSize);
static_assert(VALDRIN_READ_STRICT == kReadStrict && VALDRIN_READ_LIKELY == kReadLikely &&
              VALDRIN_READ_HEADER == kReadHeader && VALDRIN_READ_MORE == kReadMore &&
              VALDRIN_RECORD_READINGS == kRecordReadings);
static_assert(VALDRIN_CHANGE_REMOVED == static_cast<int>(change_kind::removed) &&
              VALDRIN_CHANGE_MAPPED == static_cast<int>(change_kind::mapped) &&
              VALDRIN_CHANGE_CUT == static_cast<int>(change_kind::cut) &&
              VALDRIN_CHANGE_JOINED == static_cast<int>(change_kind::joined));
static_assert(VALDRIN_E_CODE_LENGTH == static_cast<int>(read_status::code_length) &&
              VALDRIN_E_SYMBOL == static_cast<int>(read_status::symbol) &&
              VALDRIN_E_HEADER == static_cast<int>(read_status::header) &&
              VALDRIN_E_BODY == static_cast<int>(read_status::body) &&
              VALDRIN_E_LINE_LENGTH == static_cast<int>(read_status::line_length) &&
              VALDRIN_E_AMBIGUOUS == static_cast<int>(read_status::ambiguous));
// The layout the header gives, which hosts without a C compiler (ctypes,
// WebAssembly) read by offset.
static_assert(sizeof(valdrin_change) == 32 && offsetof(valdrin_verdict, params) == 72 &&
              offsetof(valdrin_verdict, code) == 84 && offsetof(valdrin_verdict, text) == 344 &&
              offsetof(valdrin_verdict, sentence) == 420 && offsetof(valdrin_verdict, note) == 676 &&
              offsetof(valdrin_verdict, change) == 932 && offsetof(valdrin_verdict, readings) == 1188 &&
              offsetof(valdrin_verdict, suggestion) == 1356 && sizeof(valdrin_verdict) == 6860);

// The reading procedures return a code_error as a negative ptrdiff_t in place of a length; callers
// cast it back and pass it here.
int status_of(code_error e)
{
    switch (e) {
    case code_error::none: return VALDRIN_OK;
    case code_error::length: return VALDRIN_E_CODE_LENGTH;
    case code_error::symbol: return VALDRIN_E_SYMBOL;
    case code_error::header: return VALDRIN_E_HEADER;
    case code_error::body: return VALDRIN_E_BODY;
    }
    // Reached only by a value outside the enumerators listed above.
    return VALDRIN_E_CODE_LENGTH;
}

// The text's length, or -1 when it is longer than kMaxText; reads at most
// kMaxText + 1 bytes.
ptrdiff_t text_length(const char *text)
{
    // One byte beyond the limit is enough to tell 73 characters, which pass, from 74 or more,
    // which do not.
    const size_t n = strnlen(text, kMaxText + 1);
    return n > kMaxText ? -1 : static_cast<ptrdiff_t>(n);
}

// Checks the arguments every encryption shares; returns the text length or
// a negative status.
int check_text(const char *text, const char *out, size_t out_size)
{
    // Null pointers are ruled out before the text is measured, and the length is known before the
    // buffer is judged: 10 characters need 39 + 30 + 1 = 70 bytes.
    if (text == nullptr || out == nullptr)
        return VALDRIN_E_NULL;
    const ptrdiff_t n = text_length(text);
    if (n < 0)
        return VALDRIN_E_TEXT_LENGTH;
    if (out_size < VALDRIN_CODE_SIZE(n))
        return VALDRIN_E_BUFFER;
    return static_cast<int>(n);
}

// Every encrypt_error other than clock is reported as a text that is not carried.
int status_of(encrypt_error e) { return e == encrypt_error::clock ? VALDRIN_E_CLOCK : VALDRIN_E_NOT_CARRIED; }

// Copies without checking the values, so callers that need a real date run calendar_valid on the
// result.
utc_reading reading_of(const valdrin_time &t)
{
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

valdrin_time time_of(const utc_reading &r)
{
    return {r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond};
}

// A fault as valdrin_check reports it: positions from 1, none for the code
// as a whole.
valdrin_diagnosis diagnosis_of(const code_fault &fault)
{
    // A foreign symbol at index 4 is reported at position 5. A code of 300 symbols gives position
    // 259 and length 42, the excess over 258, while one too short for its header has no field and
    // gives 0.
    const auto position = fault.error == code_error::none ? 0 : static_cast<int>(fault.position) + 1;
    return {status_of(fault.error), static_cast<int>(fault.field), fault.field == code_field::none ? 0 : position,
            static_cast<int>(fault.length)};
}

constexpr unsigned kReadFlags = VALDRIN_READ_STRICT | VALDRIN_READ_LIKELY | VALDRIN_READ_HEADER;

// Checks what valdrin_read_line and valdrin_read_next share; VALDRIN_OK or
// a negative status.
int check_read(const char *line, size_t size, const valdrin_time *now, unsigned flags, const valdrin_verdict *v)
{
    if ((line == nullptr && size > 0) || v == nullptr || ((flags & VALDRIN_READ_LIKELY) != 0 && now == nullptr))
        return VALDRIN_E_NULL;
    if ((flags & ~kReadFlags) != 0)
        return VALDRIN_E_ARGUMENT;
    if ((flags & VALDRIN_READ_LIKELY) != 0 && !calendar_valid(reading_of(*now)))
        return VALDRIN_E_CLOCK;
    return VALDRIN_OK;
}

} // namespace

extern "C" {

int VALDRIN_CALL valdrin_encrypt(const char *text, char *out, size_t out_size)
{
    const int n = check_text(text, out, out_size);
    if (n < 0)
        return n;
    const ptrdiff_t len = encrypt_code({text, static_cast<size_t>(n)}, out, kPlatformClock);
    // A negative length is an encrypt_error in disguise, hence the cast before the mapping.
    return len < 0 ? status_of(static_cast<encrypt_error>(len)) : static_cast<int>(len);
}

// Makes a single attempt at the given time and never moves to another, so a text that fails at
// this millisecond returns VALDRIN_E_NOT_CARRIED and the caller picks the next.
int VALDRIN_CALL valdrin_encrypt_at(const char *text, const valdrin_time *utc, char *out, size_t out_size)
{
    if (utc == nullptr)
        return VALDRIN_E_NULL;
    const int n = check_text(text, out, out_size);
    if (n < 0)
        return n;
    const utc_reading t = reading_of(*utc);
    if (!calendar_valid(t))
        return VALDRIN_E_CLOCK;
    // attempt_code writes its candidate before reading it back to verify it, and assumes kMaxCode
    // + 1 bytes. The local array supplies that room and leaves out untouched when verification
    // fails.
    char candidate[kMaxCode + 1];
    const ptrdiff_t len = attempt_code({text, static_cast<size_t>(n)}, code_params(t), candidate);
    if (len < 0)
        return VALDRIN_E_NOT_CARRIED;
    std::memcpy(out, candidate, static_cast<size_t>(len) + 1);
    return static_cast<int>(len);
}

// Takes a starting time from the caller instead of the platform clock, and reports through used
// the time the code was made with.
int VALDRIN_CALL valdrin_encrypt_from(const char *text, const valdrin_time *from, valdrin_time *used, char *out,
                                      size_t out_size)
{
    if (from == nullptr)
        return VALDRIN_E_NULL;
    const int n = check_text(text, out, out_size);
    if (n < 0)
        return n;
    const utc_reading t = reading_of(*from);
    if (!calendar_valid(t))
        return VALDRIN_E_CLOCK;
    utc_reading found;
    const ptrdiff_t len = encrypt_from({text, static_cast<size_t>(n)}, t, &found, out);
    if (len < 0)
        return status_of(static_cast<encrypt_error>(len));
    // used is optional and is written on success alone.
    if (used != nullptr)
        *used = time_of(found);
    return static_cast<int>(len);
}

int VALDRIN_CALL valdrin_readings(const valdrin_params *params, valdrin_time *readings, size_t max)
{
    // A null array is accepted with max 0, when there is no room to fill.
    if (params == nullptr || (readings == nullptr && max > 0))
        return VALDRIN_E_NULL;
    const cipher_params p{params->key, params->multiplier, params->addend};
    // One pass, straight into the caller's array.
    const size_t count = each_reading(
        p, max, [](void *out, size_t i, const utc_reading &r) { static_cast<valdrin_time *>(out)[i] = time_of(r); },
        readings);
    return static_cast<int>(count);
}

int VALDRIN_CALL valdrin_check(const char *code, valdrin_diagnosis *diagnosis)
{
    if (code == nullptr || diagnosis == nullptr)
        return VALDRIN_E_NULL;
    code_fault fault;
    // Measured whole, so that a code too long says by how much.
    diagnose_code(code, nullptr, nullptr, &fault);
    *diagnosis = diagnosis_of(fault);
    // The return value repeats the status in the struct, which is filled in for accepted and
    // rejected codes alike.
    return diagnosis->status;
}

int VALDRIN_CALL valdrin_decrypt(const char *code, char *out, size_t out_size)
{
    if (code == nullptr || out == nullptr)
        return VALDRIN_E_NULL;
    // check_code writes its text only when it accepts the code, so a buffer
    // that holds any text takes it directly; a smaller one waits for the
    // length.
    const std::string_view s(code, strnlen(code, kMaxCode + 1));
    // From 74 bytes up, 73 characters and a terminator fit whatever the code holds. A code over
    // the limit was measured as kMaxCode + 1 symbols, which is enough for check_code to refuse it
    // by length.
    if (out_size > kMaxText) {
        const ptrdiff_t n = check_code(s, out, nullptr);
        return n < 0 ? status_of(static_cast<code_error>(n)) : static_cast<int>(n);
    }
    char text[kMaxText + 1];
    const ptrdiff_t n = check_code(s, text, nullptr);
    if (n < 0)
        return status_of(static_cast<code_error>(n));
    // The buffer is judged after the code, so a faulty code reports its own fault even when out is
    // small. A text of 10 characters needs 11 bytes.
    if (out_size <= static_cast<size_t>(n))
        return VALDRIN_E_BUFFER;
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
    return static_cast<int>(n);
}

// With no text requested, check_code examines the length, all the symbols and the header, but does
// not decipher the body. A code with a damaged body can therefore succeed here and fail in
// valdrin_decrypt.
int VALDRIN_CALL valdrin_inspect(const char *code, valdrin_params *params)
{
    if (code == nullptr || params == nullptr)
        return VALDRIN_E_NULL;
    cipher_params header;
    const ptrdiff_t r = check_code({code, strnlen(code, kMaxCode + 1)}, nullptr, &header);
    if (r < 0)
        return status_of(static_cast<code_error>(r));
    *params = {header.key, header.multiplier, header.addend};
    return VALDRIN_OK;
}

int VALDRIN_CALL valdrin_suspect(const char *text)
{
    if (text == nullptr)
        return VALDRIN_E_NULL;
    // The scan stops one character past kDeviceIdMax, so an overlong text still shows as too long
    // without being read to its end.
    return static_cast<int>(suspect_position({text, strnlen(text, kDeviceIdMax + 1)}));
}

int VALDRIN_CALL valdrin_suggest(const char *code, valdrin_suggestion *suggestions, size_t max)
{
    if (code == nullptr || (suggestions == nullptr && max > 0))
        return VALDRIN_E_NULL;
    // The bound is kMaxCodeInput + 1 rather than the kMaxCode + 1 of valdrin_decrypt, so longer
    // damaged codes keep their length.
    return static_cast<int>(suggest_codes({code, strnlen(code, kMaxCodeInput + 1)}, suggestions, max));
}

int VALDRIN_CALL valdrin_likely(const valdrin_params *params, const valdrin_time *now, valdrin_time *readings,
                                size_t max)
{
    if (params == nullptr || now == nullptr || (readings == nullptr && max > 0))
        return VALDRIN_E_NULL;
    const utc_reading t = reading_of(*now);
    if (!calendar_valid(t))
        return VALDRIN_E_CLOCK;
    utc_reading found[kMaxAliases];
    const size_t n = likely_readings({params->key, params->multiplier, params->addend}, t, found, std::size(found));
    // At most max readings are stored, but the full count is returned: 3 found with max 2 writes
    // two and returns 3, which tells the caller that one is missing.
    for (size_t i = 0; i < n && i < max; ++i)
        readings[i] = time_of(found[i]);
    return static_cast<int>(n);
}

// Takes an explicit size, so the code needs no terminator. The result is the sentence's length
// even for a faulty code; the code's own status is in diagnosis.
int VALDRIN_CALL valdrin_explain(const char *code, size_t size, valdrin_diagnosis *diagnosis, char *out,
                                 size_t out_size)
{
    if ((code == nullptr && size > 0) || out == nullptr)
        return VALDRIN_E_NULL;
    char sentence[kSentenceSize];
    code_fault fault;
    // A null code of size 0 is explained as an empty string.
    const size_t n = explain_code({code == nullptr ? "" : code, size}, &fault, sentence);
    // Both outputs wait for this test, so a short buffer leaves out and diagnosis as they were.
    if (out_size <= n)
        return VALDRIN_E_BUFFER;
    std::memcpy(out, sentence, n + 1);
    if (diagnosis != nullptr)
        *diagnosis = diagnosis_of(fault);
    return static_cast<int>(n);
}

int VALDRIN_CALL valdrin_time_from_text(const char *text, valdrin_time *utc, int *position)
{
    if (text == nullptr || utc == nullptr)
        return VALDRIN_E_NULL;
    utc_reading r{};
    const time_text_result result = read_time_text({text, strnlen(text, kTimeTextMax + 1)}, &r);
    // The position is stored for every result, before the outcome is sorted, so it is available on
    // failure too.
    if (position != nullptr)
        *position = static_cast<int>(result.position);
    // A well-formed time outside the accepted range still fills utc along with VALDRIN_E_CLOCK; a
    // text of the wrong form leaves utc alone.
    switch (result.fault) {
    case time_text_fault::none: *utc = time_of(r); return VALDRIN_OK;
    case time_text_fault::outside: *utc = time_of(r); return VALDRIN_E_CLOCK;
    case time_text_fault::form: break;
    }
    return VALDRIN_E_TIME_TEXT;
}

int VALDRIN_CALL valdrin_time_to_text(const valdrin_time *utc, char *out, size_t out_size)
{
    if (utc == nullptr || out == nullptr)
        return VALDRIN_E_NULL;
    char text[kTimeTextWritten + 1];
    const size_t n = write_time_text(reading_of(*utc), text, sizeof text);
    // write_time_text signals a time it cannot write with length 0, so no separate calendar check
    // is made here.
    if (n == 0)
        return VALDRIN_E_CLOCK;
    if (out_size <= n)
        return VALDRIN_E_BUFFER;
    std::memcpy(out, text, n + 1);
    return static_cast<int>(n);
}

int VALDRIN_CALL valdrin_read_line(const char *line, size_t size, const valdrin_time *now, unsigned flags,
                                   valdrin_verdict *verdict)
{
    const int checked = check_read(line, size, now, flags, verdict);
    if (checked != VALDRIN_OK)
        return checked;
    const utc_reading t = now != nullptr ? reading_of(*now) : utc_reading{};
    read_pasted({line == nullptr ? "" : line, size}, {}, {&t, flags}, verdict);
    verdict->ended = 0;
    return verdict->status;
}

int VALDRIN_CALL valdrin_read_next(const char *text, size_t size, const valdrin_time *now, unsigned flags,
                                   valdrin_verdict *verdict)
{
    const int checked = check_read(text, size, now, flags & ~static_cast<unsigned>(VALDRIN_READ_MORE), verdict);
    if (checked != VALDRIN_OK)
        return checked;
    const utc_reading t = now != nullptr ? reading_of(*now) : utc_reading{};
    return static_cast<int>(read_next_item({text == nullptr ? "" : text, size}, {&t, flags}, verdict));
}

int VALDRIN_CALL valdrin_record(const valdrin_verdict *verdict, const char *name, size_t number, unsigned flags,
                                char *out, size_t out_size)
{
    if (verdict == nullptr || out == nullptr)
        return VALDRIN_E_NULL;
    const std::string_view n = name == nullptr ? std::string_view() : std::string_view(name, strnlen(name, 17));
    bool named = name == nullptr || (!n.empty() && n.size() <= 16);
    for (const char c : n)
        named = named && ((c >= 'a' && c <= 'z') || c == '_');
    if (!named || (flags & ~static_cast<unsigned>(VALDRIN_RECORD_READINGS)) != 0)
        return VALDRIN_E_ARGUMENT;
    const ptrdiff_t r = write_record(*verdict, {n, number}, flags, out, out_size);
    return r < 0 ? VALDRIN_E_BUFFER : static_cast<int>(r);
}

const char *VALDRIN_CALL valdrin_strerror(int status)
{
    switch (status) {
    case VALDRIN_OK: return "success";
    case VALDRIN_E_NULL: return "a required argument is NULL";
    case VALDRIN_E_TEXT_LENGTH: return "the text is longer than 73 characters";
    case VALDRIN_E_BUFFER: return "the output buffer is too small";
    case VALDRIN_E_CODE_LENGTH: return "a code string has 39 + 3n symbols, n at most 73";
    case VALDRIN_E_SYMBOL: return "the code string holds a character that is not a code symbol";
    case VALDRIN_E_HEADER: return "the code string's header was not made by a writer";
    case VALDRIN_E_BODY: return "the code string's body was not made by a writer";
    case VALDRIN_E_CLOCK: return "the time is not a valid UTC calendar time";
    case VALDRIN_E_NOT_CARRIED: return "the text is not carried at this time; try another millisecond";
    case VALDRIN_E_TIME_TEXT: return "the text is not an ISO 8601 time such as 2024-05-17T13:45:30.123Z";
    case VALDRIN_E_LINE_LENGTH: return "the line is longer than any line that holds a code";
    case VALDRIN_E_AMBIGUOUS: return "the line holds more than one code that decodes";
    case VALDRIN_E_ARGUMENT: return "an argument is outside what the call takes";
    default: return "unknown status";
    }
}

const char *VALDRIN_CALL valdrin_version(void) { return VALDRIN_VERSION_STRING; }

// Reports every failure as null, with no reason given, and takes no buffer size, so it cannot
// detect a buffer that is too small.
char *VALDRIN_CALL cl_encrypt(const char *text, char *out)
{
    if (text == nullptr || out == nullptr)
        return nullptr;
    const ptrdiff_t n = text_length(text);
    if (n < 0)
        return nullptr;
    // The caller owes 3n + 40 bytes; out is written once, after the last read of text.
    if (encrypt_code({text, static_cast<size_t>(n)}, out, kPlatformClock) < 0)
        return nullptr;
    return out;
}

// Unlike valdrin_decrypt it reports no fault in the code: what the strict reading rejects goes
// through the general one, which may yield garbled text. A code under 39 symbols or over
// kMaxCodeInput gives the empty text. Null comes back for null arguments alone, and out may
// receive up to 74 bytes.
char *VALDRIN_CALL cl_decrypt(const char *code, char *out)
{
    if (code == nullptr || out == nullptr)
        return nullptr;
    // read_code writes nothing past the text's terminator, and reads the
    // whole code before it writes, so out takes the text directly.
    read_code({code, strnlen(code, kMaxCodeInput + 1)}, out);
    return out;
}

} // extern "C"

// Assignment copies nothing from its argument and returns the left-hand object unchanged.
CVALDRIN &CVALDRIN::operator=(const CVALDRIN &) { return *this; }
