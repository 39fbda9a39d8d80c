// SPDX-License-Identifier: MIT
// The three commands over their items: operands, or the lines of standard
// input. Each item gets one result, in order: a result line, or with --json
// one JSON object a line. In plain output a rejected item gets an empty line
// and one message on standard error that names it; with --json its object
// says why. decrypt and inspect read their items through the library
// (valdrin_read_next, valdrin_read_line), which says what a line holds and
// writes its JSON record; a blank line is no item and keeps its empty line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "line_io.h"
#include "valdrin.h"

namespace valdrin_cli {

enum class command { encrypt, decrypt, inspect };

struct settings {
    command cmd = command::encrypt;
    bool have_at = false; // encrypt: one attempt at this reading
    valdrin_time at{};
    bool json = false;   // one JSON object a line
    bool strict = false; // decrypt: a suspect text is refused
    bool all = false;    // inspect: every reading, not only the likely one and its aliases
    valdrin_time now{};  // decrypt --json, inspect: the time the likely reading is judged from
};

class items {
public:
    explicit items(const settings &s) : s_(s), terminal_(output_is_terminal()) { readings_.resize(64); }

    // Exit status: 0 when every item succeeded, 1 otherwise. A null operand
    // stands for the lines of standard input, at its place.
    int run_operands(char **operands, int count);
    int run_stdin();

private:
    // The lines of standard input as items; 1 when the input failed, else 0.
    int read_stdin();
    // decrypt and inspect: the items of standard input as the library reads
    // them, blank lines and codes wrapped over two lines included.
    int read_items(line_reader &in);
    unsigned read_flags() const;
    // The result of a line or operand the library read: its JSON record, or
    // its result line (two for a wrapped code) and messages naming it; hint
    // ends the message of a rejected item.
    void show(const valdrin_verdict &v, const char *kind, unsigned long long number, std::string_view hint);
    // Whether plain output shows the decoded text exactly; else why not.
    bool plain_text(const valdrin_verdict &v, std::string *error) const;
    // inspect's result line into result_.
    bool inspect_line(const valdrin_verdict &v);

    // encrypt: one item. Its result goes to result_ (the code, or the JSON
    // members after "ok"). On rejection, returns false with the reason in
    // error_ and the library's status in status_. item.data[item.size] may
    // be written: operands end with their zero, lines are in the read
    // buffer.
    bool process(const line &item);
    bool encrypt(const line &item);
    bool reject(int status, std::string words);
    void finish(bool ok, const char *kind, unsigned long long number);
    int write_failed();

    const settings &s_;
    // Plain output on a terminal refuses a decoded text with a control byte.
    const bool terminal_;
    output out_{1};
    std::string result_, json_;
    std::string error_;
    int status_ = 0; // 0 when the library gave no status
    // The verdict of the line or operand at hand, and the room for its record.
    valdrin_verdict verdict_{};
    std::vector<char> record_;
    std::vector<valdrin_time> readings_;
    bool any_rejected_ = false;
};

} // namespace valdrin_cli
