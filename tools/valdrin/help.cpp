// SPDX-License-Identifier: MIT
#include "help.h"

namespace valdrin_cli {
namespace {

#define SYNOPSIS_ENCRYPT "valdrin encrypt [--at TIME] [--json] [--] [TEXT...]\n"
#define SYNOPSIS_DECRYPT "valdrin decrypt [--json] [--] [CODE...]\n"
#define SYNOPSIS_INSPECT "valdrin inspect [--json] [--] [CODE...]\n"

#define ENCRYPT_BODY                                                             \
  "    Writes the code string of each TEXT: 39 + 3n symbols for a text of n\n"   \
  "    bytes, n from 0 to 73. Texts are taken byte for byte; device IDs are\n"   \
  "    ASCII, but bytes 128 to 255 come back unchanged too. Each code is made\n" \
  "    at the current UTC time or, when that reading does not carry the text,\n" \
  "    at the first later millisecond that does; so the same text gives a\n"     \
  "    different code each time, and every one of them decrypts to it.\n"        \
  "\n"                                                                           \
  "    --at TIME\n"                                                              \
  "        Makes one attempt at this reading instead of the clock. TIME is\n"    \
  "        an ISO 8601 time YYYY-MM-DDTHH:MM:SS, with 1 to 3 fractional\n"       \
  "        digits after a '.' or none, then Z for UTC or an offset +HH:MM or\n"  \
  "        -HH:MM, which is taken off: 2024-05-17T15:45:30.5+02:00 is the\n"     \
  "        reading 2024-05-17T13:45:30.500Z. The same text at the same\n"        \
  "        reading always gives the same code, which makes vectors and tests\n"  \
  "        reproducible. A reading does not carry every text; such a text is\n"  \
  "        rejected, and the message names a millisecond that carries it.\n"     \
  "        The year has four digits, or five past 9999; readings from 1601\n"    \
  "        to 30827 are taken, but only those from 1892-02-04 to 2147-02-28\n"   \
  "        give a header that tells the time it was made (see inspect).\n"       \
  "        --at=VALUE works too.\n"

#define DECRYPT_BODY                                                            \
  "    Writes the text of each CODE. White space around a code is ignored;\n"   \
  "    it is never part of one. A code that no writer makes is rejected:\n"     \
  "    a wrong length, a character outside the ten code symbols, a header\n"    \
  "    field or a text byte that no writer produces; the message names the\n"   \
  "    field and the symbols at fault. A text that holds a line feed or ends\n" \
  "    in a carriage return cannot be shown exactly as one result line: it\n"   \
  "    is rejected, and the message names --json, which shows it exactly.\n"

#define INSPECT_BODY                                                            \
  "    Writes what the header of each CODE carries: the code key, multiplier\n" \
  "    and addend, the length of the text, and every UTC reading from 1601\n"   \
  "    to 30827 that gives exactly these parameters, earliest first. A code\n"  \
  "    read back cannot tell milliseconds m from m + 256, the 31st from the\n"  \
  "    next month's 1st, or h:m from (h + 1):(m - 23), so several readings\n"   \
  "    can fit; outside 1892-02-04 to 2147-02-28 a writer carries the\n"        \
  "    multiplier modulo 65536, so readings about 182 years apart fit too. A\n" \
  "    code made by a writer always lists the reading it was made at; 'made\n"  \
  "    at no clock reading' marks a header that is well formed but that no\n"   \
  "    clock gives.\n"

#define JSON_OUTPUT                                                                      \
  "JSON OUTPUT\n"                                                                        \
  "    With --json, each item gets one JSON object on one line instead of its\n"         \
  "    result line, in order and as soon as the text results would be. Every\n"          \
  "    line is strict JSON in UTF-8. The first member names the item: \"line\"\n"        \
  "    for its line number on standard input, or \"argument\" for its operand\n"         \
  "    position. The second, \"ok\", is true or false. The members below keep\n"         \
  "    their names and meanings; later versions may add others.\n"                       \
  "        encrypt: \"code\", the code string, and \"made\", the UTC reading it\n"       \
  "        was made at, as YYYY-MM-DDTHH:MM:SS.mmmZ.\n"                                  \
  "        decrypt: \"text\", the text as a string in which each byte is the\n"          \
  "        character of the same value (bytes 128 to 255 are U+0080 to\n"                \
  "        U+00FF), and \"text_hex\", its bytes in hexadecimal.\n"                       \
  "        inspect: \"key\", \"multiplier\", \"addend\" and \"text_length\", numbers,\n" \
  "        and \"readings\", the list of UTC readings, earliest first.\n"                \
  "    A rejected item's object has \"ok\" false, \"status\", the library's status\n"    \
  "    value (null where the library is not asked, as for a text that holds\n"           \
  "    a zero byte), and \"error\", the reason in words. For a code the library\n"       \
  "    diagnoses, it also has \"field\" (key, multiplier, addend or body),\n"            \
  "    \"position\", the first symbol at fault counting from 1, and \"length\",\n"       \
  "    how many symbols are at fault. With --json a rejected item gets no\n"             \
  "    message on standard error; the exit status is the same.\n"

#define ITEMS                                                                   \
  "ITEMS\n"                                                                     \
  "    The operands are the items. With none, the items are the lines of\n"     \
  "    standard input, ended by LF or CRLF; a last line without one counts.\n"  \
  "    Each item gets one result line on standard output, in order. Results\n"  \
  "    are written as soon as the input has no more data ready, so a\n"         \
  "    pipeline sees each one without waiting for the end of the input,\n"      \
  "    while a file is read and written in large blocks.\n"                     \
  "\n"                                                                          \
  "    A UTF-8 byte-order mark before the first line is skipped. UTF-16\n"      \
  "    input (a UTF-16 byte-order mark, or a zero in every other byte of the\n" \
  "    first line) is refused as a whole, with one message.\n"                  \
  "\n"                                                                          \
  "    -- ends the options, so that an item that begins with - can be given.\n"

#define ERRORS                                                                    \
  "ERRORS\n"                                                                      \
  "    Every message starts with 'valdrin: '. Without --json, a rejected item\n"  \
  "    gets one message on standard error that names it, by its operand\n"        \
  "    position or input line number, and says what is wrong:\n"                  \
  "        valdrin: line 3: a code string has 39 + 3n symbols; this one has 20\n" \
  "        valdrin: argument 2: '#' is not a code symbol (position 17, in the\n"  \
  "        multiplier)\n"                                                         \
  "    Its result line is left empty, so results stay aligned with their\n"       \
  "    items, and the other items are still processed. A failed read or\n"        \
  "    write ends the run with a message that gives the system's reason.\n"       \
  "\n"                                                                            \
  "EXIT STATUS\n"                                                                 \
  "    0   every item succeeded\n"                                                \
  "    1   an item was rejected, or the input or output failed\n"                 \
  "    2   usage error: unknown command or option, a bad --at value\n"

} // namespace

const std::string_view kHelp =
    "NAME\n"
    "    valdrin - device IDs to code strings and back\n"
    "\n"
    "SYNOPSIS\n"
    "    " SYNOPSIS_ENCRYPT "    " SYNOPSIS_DECRYPT "    " SYNOPSIS_INSPECT
    "    valdrin --help | --version\n"
    "    valdrin help [COMMAND]\n"
    "    valdrin COMMAND --help\n"
    "\n"
    "DESCRIPTION\n"
    "    Turns a device enumeration identifier, such as\n"
    "    PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00, into a code string of\n"
    "    ten punctuation symbols, and back. A code string is obfuscation, not\n"
    "    protection: anyone who holds the library decodes every code, and\n"
    "    nothing is authenticated.\n"
    "\n"
    "COMMANDS\n"
    "  encrypt\n" ENCRYPT_BODY
    "\n"
    "  decrypt\n" DECRYPT_BODY
    "\n"
    "  inspect\n" INSPECT_BODY "\n" JSON_OUTPUT "\n" ITEMS "\n" ERRORS
    "\n"
    "OPTIONS\n"
    "    -h, --help    this text; after a command, that command's part of it\n"
    "    --version     the version of valdrin\n"
    "\n"
    "EXAMPLES\n"
    "    valdrin encrypt -- 'USB\\VID_046D&PID_C52B'\n"
    "    valdrin encrypt --at 2024-05-17T13:45:30.123Z 'ACPI\\PNP0A08'\n"
    "    valdrin decrypt < codes.txt > ids.txt\n"
    "    valdrin encrypt < ids.txt | valdrin decrypt | cmp - ids.txt\n"
    "    valdrin inspect --json -- \"$code\"\n"
    "    valdrin decrypt --json < codes.txt | jq -r .text_hex\n"
    "\n"
    "NOTES\n"
    "    Codes decode only with a library built with the same symbol alphabet\n"
    "    and master parameters as the one that made them. On Windows, operands\n"
    "    pass through the system code page; give texts with bytes 128 to 255\n"
    "    on standard input to have them byte for byte.\n";

std::string_view command_help(command c)
{
#define COMMAND_HELP(synopsis, body)                                   \
  "Usage: " synopsis "\n" body "\n" JSON_OUTPUT "\n" ITEMS "\n" ERRORS \
  "\nSee 'valdrin --help' for the whole "                              \
  "manual.\n"
    switch (c) {
    case command::encrypt: return COMMAND_HELP(SYNOPSIS_ENCRYPT, ENCRYPT_BODY);
    case command::decrypt: return COMMAND_HELP(SYNOPSIS_DECRYPT, DECRYPT_BODY);
    case command::inspect: return COMMAND_HELP(SYNOPSIS_INSPECT, INSPECT_BODY);
    }
#undef COMMAND_HELP
    return kHelp;
}

} // namespace valdrin_cli
