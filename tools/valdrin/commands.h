// SPDX-License-Identifier: MIT
// The three commands over their items: operands, or the lines of standard
// input. Each item gets one result, in order: a result line, or with --json
// one JSON object a line. In plain output a rejected item gets an empty line
// and one message on standard error that names it; with --json its object
// says why.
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

// The likely reading of a header and its aliases as the JSON member
// "likely" (with its leading comma): {"reading", "alternatives"}, or null
// when no reading gives the header.
void append_likely_member(std::string &out, const valdrin_time *likely, size_t count);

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
    // One item: its result goes to result_ (the text line, or the JSON
    // members after "ok"), a decoded text to text_. On rejection, returns
    // false with the reason in error_, the library's status in status_ and,
    // for a code, the library's diagnosis in diagnosis_. item.data[item.size]
    // may be written: operands end with their zero, lines are in the read
    // buffer.
    bool process(const line &item);
    bool encrypt(const line &item);
    bool decrypt(const line &item);
    bool inspect(const line &item);
    // The code of an item, white space around it removed and a zero written
    // after it; null with the rejection set when the line is too long to
    // hold one.
    char *take_code(const line &item, size_t *size);
    // Sets the rejection of a code the library refused.
    bool reject_code(const char *code, size_t size);
    bool reject(int status, std::string words);
    // Notes a decoded text that no device ID can be: its sentence, the
    // suggestions, and with --strict the rejection. Returns false when
    // rejected.
    bool check_suspect(const char *code, size_t size);
    // The JSON members of a suspect text and of the suggestions, after
    // "ok" and the others.
    void append_trust_members(std::string &o) const;
    void finish(bool ok, const char *kind, unsigned long long number);
    // The decimal digits of an item's number: the last one's plus one, digit
    // by digit, when it follows it (the lines of standard input), else
    // written afresh.
    std::string_view number_text(unsigned long long number);
    int write_failed();

    const settings &s_;
    // Plain output on a terminal refuses a decoded text with a control byte.
    const bool terminal_;
    output out_{1};
    // A decoded text is kept here and written straight into the output:
    // the batch of a million codes spends its tool time on these lines.
    char text_[VALDRIN_TEXT_MAX + 1];
    size_t text_size_ = 0;
    bool decoded_ = false; // the result is text_, not result_
    std::string result_;
    std::string error_;
    int status_ = 0; // 0 when the library gave no status
    valdrin_diagnosis diagnosis_{};
    // A suspect text: the first byte no device ID holds (from 1) and its
    // value; 0 when the text is not suspect. warning_ is the sentence shown
    // for it.
    int suspect_ = 0;
    unsigned char suspect_byte_ = 0;
    std::string warning_;
    // For a rejected or suspect code: what the library suggests instead.
    bool suggested_ = false;
    std::vector<valdrin_suggestion> suggestions_;
    std::vector<valdrin_time> readings_;
    // decrypt --json: the "likely" member of the decoded code, from the
    // cache below; null when there is none.
    const std::string *likely_ = nullptr;
    // The member for the header of code, made once for each header met: a
    // batch of a million codes holds few distinct headers, and the member
    // depends on nothing else.
    const std::string &likely_for(const char *code);
    struct likely_entry {
        bool used = false;
        char header[VALDRIN_CODE_SIZE(0) - 1];
        std::string member;
    };
    std::vector<likely_entry> likely_cache_;
    unsigned long long number_ = 0;
    char number_text_[24] = {}; // kNumberMax digits and one more
    size_t number_size_ = 0;
    bool any_rejected_ = false;
};

} // namespace valdrin_cli
