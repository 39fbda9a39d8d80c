// The exported interface: the checked valdrin_* calls, and the legacy pair as
// a thin layer over the same procedures.
#include "valdrin.h"

#include <cstring>

#include "clock.h"
#include "code.h"

using namespace valdrin;

namespace {

static_assert(VALDRIN_TEXT_MAX == kMaxText && VALDRIN_CODE_MAX == kMaxCode &&
              VALDRIN_CODE_INPUT_MAX == kMaxCodeInput);

int status_of(code_error e)
{
    switch (e) {
    case code_error::length: return VALDRIN_E_CODE_LENGTH;
    case code_error::symbol: return VALDRIN_E_SYMBOL;
    case code_error::header: return VALDRIN_E_HEADER;
    case code_error::body: return VALDRIN_E_BODY;
    }
    return VALDRIN_E_CODE_LENGTH;
}

// The text's length, or -1 when it is longer than kMaxText; reads at most
// kMaxText + 1 bytes.
ptrdiff_t text_length(const char *text)
{
    const size_t n = strnlen(text, kMaxText + 1);
    return n > kMaxText ? -1 : static_cast<ptrdiff_t>(n);
}

// Checks the arguments every encryption shares; returns the text length or
// a negative status.
int check_text(const char *text, const char *out, size_t out_size)
{
    if (text == nullptr || out == nullptr)
        return VALDRIN_E_NULL;
    const ptrdiff_t n = text_length(text);
    if (n < 0)
        return VALDRIN_E_TEXT_LENGTH;
    if (out_size < VALDRIN_CODE_SIZE(n))
        return VALDRIN_E_BUFFER;
    return static_cast<int>(n);
}

} // namespace

extern "C" {

int valdrin_encrypt(const char *text, char *out, size_t out_size)
{
    const int n = check_text(text, out, out_size);
    if (n < 0)
        return n;
    const ptrdiff_t len = encrypt_code({text, static_cast<size_t>(n)}, out, read_utc_clock, nullptr);
    return len < 0 ? VALDRIN_E_CLOCK : static_cast<int>(len);
}

int valdrin_encrypt_at(const char *text, const valdrin_time *utc, char *out, size_t out_size)
{
    if (utc == nullptr)
        return VALDRIN_E_NULL;
    const int n = check_text(text, out, out_size);
    if (n < 0)
        return n;
    const utc_reading t{utc->year, utc->month, utc->day, utc->hour,
                        utc->minute, utc->second, utc->millisecond};
    if (!calendar_valid(t))
        return VALDRIN_E_CLOCK;
    char candidate[kMaxCode + 1];
    const ptrdiff_t len = attempt_code({text, static_cast<size_t>(n)}, code_params(t), candidate);
    if (len < 0)
        return VALDRIN_E_NOT_CARRIED;
    std::memcpy(out, candidate, static_cast<size_t>(len) + 1);
    return static_cast<int>(len);
}

int valdrin_decrypt(const char *code, char *out, size_t out_size)
{
    if (code == nullptr || out == nullptr)
        return VALDRIN_E_NULL;
    char text[kMaxText + 1];
    const ptrdiff_t n = check_code({code, strnlen(code, kMaxCode + 1)}, text, nullptr);
    if (n < 0)
        return status_of(static_cast<code_error>(n));
    if (out_size <= static_cast<size_t>(n))
        return VALDRIN_E_BUFFER;
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
    return static_cast<int>(n);
}

int valdrin_inspect(const char *code, valdrin_params *params)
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

const char *valdrin_strerror(int status)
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
    default: return "unknown status";
    }
}

char *cl_encrypt(const char *text, char *out)
{
    if (text == nullptr || out == nullptr)
        return nullptr;
    const ptrdiff_t n = text_length(text);
    if (n < 0)
        return nullptr;
    // The caller owes 3n + 40 bytes; out is written once, after the last read of text.
    if (encrypt_code({text, static_cast<size_t>(n)}, out, read_utc_clock, nullptr) < 0)
        return nullptr;
    return out;
}

char *cl_decrypt(const char *code, char *out)
{
    if (code == nullptr || out == nullptr)
        return nullptr;
    char text[kMaxText + 1];
    const size_t n = read_code({code, strnlen(code, kMaxCodeInput + 1)}, text);
    std::memcpy(out, text, n + 1);
    return out;
}

} // extern "C"

CVALDRIN &CVALDRIN::operator=(const CVALDRIN &)
{
    return *this;
}
