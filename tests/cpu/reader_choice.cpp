// SPDX-License-Identifier: MIT
// reader_choice [LEVEL]: prints the one-pass reader level this CPU gets,
// reads every decrypt and encrypt row of the vector file through the
// exported calls (so through that level), and exits 1 when a row reads
// otherwise, or, given LEVEL, when the level picked is another.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "one_pass.h"
#include "valdrin.h"
#include "vectors.h"

int main(int argc, char **argv)
{
    const char *picked = valdrin::reader_level_name(valdrin::fastest_reader_level());
    std::printf("%s\n", picked);
    if (argc > 1 && std::strcmp(argv[1], picked) != 0) {
        std::fprintf(stderr, "reader_choice: this CPU should get the level %s, not %s\n", argv[1], picked);
        return 1;
    }
    std::vector<valdrin_vectors::row> file;
    if (!valdrin_vectors::read_rows(VALDRIN_VECTORS_FILE, &file)) {
        std::fprintf(stderr, "reader_choice: cannot read %s\n", VALDRIN_VECTORS_FILE);
        return 1;
    }
    int rows = 0;
    for (const valdrin_vectors::row &r : file) {
        const std::string &kind = r.fields[0];
        if ((kind != "encrypt" && kind != "decrypt") || r.fields.size() < 4)
            continue;
        std::string code, want;
        if (!valdrin_vectors::unescape(r.fields[kind == "encrypt" ? 3 : 1], &code) ||
            !valdrin_vectors::unescape(r.fields[kind == "encrypt" ? 1 : 2], &want)) {
            std::fprintf(stderr, "reader_choice: line %d is malformed\n", r.line);
            return 1;
        }
        const bool ok_row = kind == "encrypt" || r.fields[3] == "VALDRIN_OK";
        char text[VALDRIN_TEXT_MAX + 1];
        const int n = valdrin_decrypt(code.c_str(), text, sizeof text);
        if (ok_row != (n >= 0) || (ok_row && want != text)) {
            std::fprintf(stderr, "reader_choice: line %d reads otherwise at the level %s\n", r.line, picked);
            return 1;
        }
        ++rows;
    }
    std::printf("%d rows read alike\n", rows);
    return rows > 0 ? 0 : 1;
}
