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
    // returns false with the reason in error_. item.data[item.size] may be
    // written: operands end with their zero, lines are in the read buffer.
    bool process(const line &item);
    bool encrypt(const line &item);
    bool decrypt(const line &item);
    bool inspect(const line &item);
    // The code of an item, white space around it removed and a zero written
    // after it, once its length is one a writer makes; null with error_ set
    // otherwise.
    char *take_code(const line &item, size_t *size);
    void code_error(const char *code, size_t size, int status);
    void zero_byte_error(const char *data, size_t size);
    void finish(bool ok, const char *kind, unsigned long long number);

    const settings &s_;
    output out_{1};
    std::string error_;
    bool any_rejected_ = false;
};

} // namespace valdrin_cli
