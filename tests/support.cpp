// SPDX-License-Identifier: MIT
// The reader of the tests' table files (support.h).
#include "support.h"

#include "valdrin_config.h"
#include "vectors.h"

namespace valdrin_test {

// Each check returns early, so the order counts: the rows are replaced first, and the settings row
// is read only once a first row is known to exist.
testing::AssertionResult read_table(const char *env, const char *fallback, std::vector<valdrin_vectors::row> *rows,
                                    bool *this_build)
{
    const char *given = std::getenv(env);
    // A variable that is set to nothing counts as unset.
    const char *path = given != nullptr && *given != '\0' ? given : fallback;
    *this_build = false;
    rows->clear();
    if (!valdrin_vectors::read_rows(path, rows))
        return testing::AssertionFailure() << "cannot read " << path;
    if (rows->empty())
        return testing::AssertionFailure() << path << " holds no rows";
    const valdrin_vectors::row &s = rows->front();
    std::string alphabet;
    // The count is tested first, so that fields[0] to fields[4] exist here and in the comparison
    // below.
    if (s.fields.size() != 5 || s.fields[0] != "settings" || !valdrin_vectors::unescape(s.fields[1], &alphabet))
        return testing::AssertionFailure() << path << ":" << s.line
                                           << ": the first row names the settings: settings, alphabet, master key, "
                                              "multiplier and addend";
    // The appended zero ends the codes as a C string, which the comparison with alphabet needs.
    static const char kCodes[] = {VALDRIN_ALPHABET_CODES, '\0'};
    *this_build = alphabet == kCodes && s.fields[2] == std::to_string(VALDRIN_MASTER_KEY) &&
                  s.fields[3] == std::to_string(VALDRIN_MASTER_MULTIPLIER) &&
                  s.fields[4] == std::to_string(VALDRIN_MASTER_ADDEND);
    // A table made for other settings still succeeds, so callers test *this_build as well.
    return testing::AssertionSuccess();
}

} // namespace valdrin_test
