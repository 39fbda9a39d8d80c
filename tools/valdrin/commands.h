// The three commands over their items: operands, or the lines of standard
// input. Each item gets one result line, in order; a rejected item gets an
// empty line and one message on standard error that names it.
#pragma once

#include <string>
#include <string_view>

#include "line_io.h"
#include "valdrin.h"

namespace valdrin_cli {

enum class command { encrypt, decrypt, inspect };

struct settings {
    command cmd = command::encrypt;
    bool have_at = false; // encrypt: one attempt at this reading
    valdrin_time at{};
    bool json = false; // inspect: one JSON object a line
};

class items {
public:
    explicit items(const settings &s) : s_(s) {}

    // Exit status: 0 when every item succeeded, 1 otherwise.
    int run_operands(char **operands, int count);
    int run_stdin();

private:
    // One item: its result goes to out_, without its LF. On rejection,
    // returns false with the reason in error_.
    bool process(std::string_view item, size_t length);
    bool encrypt(std::string_view text, size_t length);
    bool decrypt(std::string_view line, size_t length);
    bool inspect(std::string_view line, size_t length);
    // The code of a line, white space around it removed and checked far
    // enough to pass to the library; false with error_ set otherwise.
    bool take_code(std::string_view line, size_t length, char (&code)[VALDRIN_CODE_MAX + 1]);
    void finish(bool ok, const char *kind, unsigned long long number);

    const settings &s_;
    output out_{1};
    std::string error_;
    bool any_rejected_ = false;
};

} // namespace valdrin_cli
