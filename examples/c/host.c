/* SPDX-License-Identifier: MIT */
/* A C host that finds valdrin through pkg-config: it encrypts a device ID,
 * decrypts the code again and checks that the two agree.
 *
 *   PKG_CONFIG_PATH=<prefix>/lib/pkgconfig make
 *   ./host 'PCI\VEN_8086&DEV_15B8'
 */
#include <stdio.h>
#include <string.h>

#include <valdrin.h>

int main(int argc, char **argv)
{
    const char *id = argc > 1 ? argv[1] : "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00";
    char code[VALDRIN_CODE_MAX + 1];
    char text[VALDRIN_TEXT_MAX + 1];

    int n = valdrin_encrypt(id, code, sizeof code);
    if (n < 0) {
        fprintf(stderr, "host: encrypt: %s\n", valdrin_strerror(n));
        return 1;
    }
    n = valdrin_decrypt(code, text, sizeof text);
    if (n < 0) {
        fprintf(stderr, "host: decrypt: %s\n", valdrin_strerror(n));
        return 1;
    }
    if (strcmp(text, id) != 0) {
        fprintf(stderr, "host: '%s' came back as '%s'\n", id, text);
        return 1;
    }
    printf("id:   %s\ncode: %s\n", id, code);
    return 0;
}
