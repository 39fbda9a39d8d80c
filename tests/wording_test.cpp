// SPDX-License-Identifier: MIT
// tests/wording.txt through valdrin_explain: every code gives exactly its
// sentence, the one every front end shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "valdrin.h"
#include "vectors.h"

using namespace valdrin_vectors;

namespace {

// Runs each table row through valdrin_explain and compares the sentence it writes with the
// expected one. It then asks valdrin_decrypt and valdrin_suspect about the same code, so the table
// and the explainer cannot agree on a sentence that the decoder contradicts.
TEST(Wording, EveryCodeGivesItsSentence)
{
    std::vector<row> rows;
    bool this_build = false;
    ASSERT_TRUE(valdrin_test::read_table("VALDRIN_WORDING_FILE", VALDRIN_WORDING_FILE, &rows, &this_build));
    if (!this_build)
        GTEST_SKIP() << "the sentences hold for other build settings";
    int checked = 0;
    // Row 0 is not compared; every later row must be an "explain" row with exactly three fields.
    for (size_t i = 1; i < rows.size(); ++i) {
        const row &r = rows[i];
        ASSERT_EQ(r.fields[0], "explain") << "line " << r.line;
        ASSERT_EQ(r.fields.size(), 3u) << "line " << r.line;
        std::string code, sentence;
        ASSERT_TRUE(unescape(r.fields[1], &code) && unescape(r.fields[2], &sentence)) << "line " << r.line;
        char out[VALDRIN_SENTENCE_SIZE];
        valdrin_diagnosis d;
        const int n = valdrin_explain(code.data(), code.size(), &d, out, sizeof out);
        // A zero or negative result compares as an empty string, so out is not read then.
        EXPECT_EQ(std::string(out, n > 0 ? static_cast<size_t>(n) : 0), sentence) << "line " << r.line;
        // A sentence exactly when the code is rejected or its text suspect.
        char text[VALDRIN_TEXT_MAX + 1];
        // valdrin_decrypt takes a C string and would stop at an embedded zero, so such a code
        // counts as rejected without the call, and text stays unread.
        const bool accepted = code.find('\0') == std::string::npos &&
                              valdrin_decrypt(code.c_str(), text, sizeof text) >= 0 && valdrin_suspect(text) == 0;
        EXPECT_EQ(sentence.empty(), accepted) << "line " << r.line;
        // Suspect text leaves the status at VALDRIN_OK although it earns a sentence, so
        // valdrin_suspect has no part here.
        EXPECT_EQ(d.status == VALDRIN_OK,
                  code.find('\0') == std::string::npos && valdrin_decrypt(code.c_str(), text, sizeof text) >= 0)
            << "line " << r.line;
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

} // namespace
