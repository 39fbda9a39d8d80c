/* SPDX-License-Identifier: MIT */
/* A C host of the public header, compiled at every C standard from C89 on
 * with pedantic errors: the header must not need a newer one. */
#include <stdio.h>
#include <string.h>

#include <valdrin.h>

/* Takes one text at one fixed reading through the C calls and back, and stops at the first wrong
   answer with a message and exit status 1. The readers below all work on the code made first. */
int main(void)
{
    static const char text[] = "USB\\VID_046D&PID_C52B";
    char code[VALDRIN_CODE_MAX + 1];
    char back[VALDRIN_TEXT_MAX + 1];
    valdrin_time at;
    valdrin_params params;
    valdrin_diagnosis diagnosis;
    char when[VALDRIN_TIME_TEXT_SIZE];
    /* Everything is declared before the first statement, as C89 requires. */
    int n, position;

    at.year = 2024;
    at.month = 5;
    at.day = 17;
    at.hour = 13;
    at.minute = 45;
    at.second = 30;
    at.millisecond = 124;
    n = valdrin_encrypt_from(text, &at, NULL, code, sizeof code);
    /* A header of 39 symbols and three for each byte: 21 bytes give 102. */
    if (n != (int)VALDRIN_CODE_SIZE(strlen(text)) - 1) {
        fprintf(stderr, "valdrin_encrypt_from: %s\n", valdrin_strerror(n));
        return 1;
    }
    n = valdrin_decrypt(code, back, sizeof back);
    /* A refusal writes nothing to back, so n is tested before back is read. */
    if (n < 0 || strcmp(back, text) != 0) {
        fprintf(stderr, "valdrin_decrypt: %s\n", n < 0 ? valdrin_strerror(n) : back);
        return 1;
    }
    if (valdrin_inspect(code, &params) != VALDRIN_OK || valdrin_check("bad#", &diagnosis) != VALDRIN_E_CODE_LENGTH) {
        fputs("valdrin_inspect or valdrin_check\n", stderr);
        return 1;
    }
    /* Counted from 0, position 12 is the 4 of hour 24, the digit that takes the hour past 23. */
    if (valdrin_time_to_text(&at, when, sizeof when) != 24 ||
        valdrin_time_from_text(when, &at, &position) != VALDRIN_OK ||
        valdrin_time_from_text("2024-05-17T24:00:00Z", &at, &position) != VALDRIN_E_TIME_TEXT || position != 12) {
        fputs("valdrin_time_to_text or valdrin_time_from_text\n", stderr);
        return 1;
    }
    if (cl_decrypt(code, back) != back || strcmp(back, text) != 0) {
        fputs("cl_decrypt\n", stderr);
        return 1;
    }
    printf("%s %s\n", valdrin_version(), code);
    return 0;
}
