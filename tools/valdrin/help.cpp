// SPDX-License-Identifier: MIT
#include "help.h"

namespace valdrin_cli {
namespace {

#define SYNOPSIS_ENCRYPT "valdrin encrypt [--at TIME] [--json] [--] [TEXT...]\n"
#define SYNOPSIS_DECRYPT "valdrin decrypt [--json] [--strict] [--] [CODE...]\n"
#define SYNOPSIS_INSPECT "valdrin inspect [--json] [--all] [--now TIME] [--] [CODE...]\n"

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

#define DECRYPT_BODY                                                               \
  "    Writes the text of each CODE. White space around a code is ignored; it\n"   \
  "    is never part of one. A code that no writer makes is rejected: a wrong\n"   \
  "    length, a character outside the ten code symbols, a header field or a\n"    \
  "    text byte that no writer produces; the message names the field and the\n"   \
  "    symbols at fault, and ends with up to three codes one typing slip away\n"   \
  "    that decode to device IDs, best first ('did you mean ACPI\\PNP0A08\n"       \
  "    (:+=:_~...)?'). A text that no device ID can be (a byte outside\n"          \
  "    printable ASCII, a space or a comma, more than 200 characters; see\n"       \
  "    device-id.md) is suspect: it is written as usual, and a warning on\n"       \
  "    standard error names the item, the text byte at fault and its symbols,\n"   \
  "    and up to three suggestions; the exit status stays 0.\n"                    \
  "\n"                                                                             \
  "    --strict\n"                                                                 \
  "        Refuses a suspect text as a rejected item: an empty result line, the\n" \
  "        message, exit status 1.\n"                                              \
  "\n"                                                                             \
  "    A text that holds a line feed or ends in a carriage return cannot be\n"     \
  "    shown exactly as one result line: it is rejected, and the message names\n"  \
  "    --json, which shows it exactly.\n"

#define INSPECT_BODY                                                              \
  "    Writes what the header of each CODE carries: the code key, multiplier\n"   \
  "    and addend, the length of the text, and every UTC reading from 1601 to\n"  \
  "    30827 that gives exactly these parameters, earliest first. A code read\n"  \
  "    back cannot tell milliseconds m from m + 256, the 31st from the next\n"    \
  "    month's 1st, or h:m from (h + 1):(m - 23), so several readings can fit;\n" \
  "    outside 1892-02-04 to 2147-02-28 a writer carries the multiplier modulo\n" \
  "    65536, so readings about 182 years apart fit too. The line shows the\n"    \
  "    reading the code was most likely made at first: the latest at or before\n" \
  "    the current time plus 5 minutes, else the earliest (of milliseconds m\n"   \
  "    and m + 256 the earlier), then its aliases, every other reading within\n"  \
  "    two days of it, which the code cannot tell from it: 'made at\n"            \
  "    2024-05-17T19:35:00.000Z, or 2024-05-17T18:58:00.000Z, ... (the code\n"    \
  "    cannot tell which)'. 'made at no clock reading' marks a header that is\n"  \
  "    well formed but that no clock gives. A text that no device ID can be\n"    \
  "    gets the warning decrypt gives.\n"                                         \
  "\n"                                                                            \
  "    --all\n"                                                                   \
  "        Adds every reading, earliest first ('; every reading: ...'). A code\n" \
  "        made by a writer always lists the reading it was made at.\n"           \
  "\n"                                                                            \
  "    --now TIME\n"                                                              \
  "        Judges the likely reading from TIME (as --at takes it) instead of\n"   \
  "        the clock, so that the output is reproducible.\n"

#define JSON_OUTPUT                                                                      \
  "JSON OUTPUT\n"                                                                        \
  "    With --json, each item gets one JSON object on one line instead of its\n"         \
  "    result line, in order and as soon as the text results would be. Every\n"          \
  "    line is strict JSON in UTF-8. The first member names the item: \"line\"\n"        \
  "    for its line number on standard input, or \"argument\" for its operand\n"         \
  "    position. The second, \"ok\", is true or false. The members below keep\n"         \
  "    their names and meanings; later versions may add others.\n"                       \
  "        encrypt: \"code\", the code string, and \"made\", the UTC reading it was\n"   \
  "        made at, as YYYY-MM-DDTHH:MM:SS.mmmZ.\n"                                      \
  "        decrypt: \"text\", the text as a string in which each byte is the\n"          \
  "        character of the same value (bytes 128 to 255 are U+0080 to U+00FF),\n"       \
  "        and \"text_hex\", its bytes in hexadecimal.\n"                                \
  "        inspect: \"key\", \"multiplier\", \"addend\" and \"text_length\", numbers,\n" \
  "        \"readings\", the list of UTC readings, earliest first, and \"likely\",\n"    \
  "        null when no reading gives the header, else an object with\n"                 \
  "        \"reading\", the reading the code was most likely made at, and\n"             \
  "        \"alternatives\", the list of its aliases, earliest first; every\n"           \
  "        reading in the form of \"readings\".\n"                                       \
  "        decrypt and inspect: for a text that no device ID can be, \"suspect\",\n"     \
  "        an object with \"position\", the first byte at fault counting from 1, and\n"  \
  "        \"byte\", its value, and \"warning\", the warning's sentence (with\n"         \
  "        --strict it is the \"error\" instead); and for a suspect text and for\n"      \
  "        a rejected code, \"suggestions\", a list (possibly empty) of at most 16\n"    \
  "        objects, best first, each with \"code\", \"text\" and \"text_hex\" as\n"      \
  "        above, \"edit\", how the suggested code differs from the item\n"              \
  "        (\"replace\" a symbol, \"swap\" it with the next, \"drop\" it, \"add\"\n"     \
  "        one), and \"position\", the symbol concerned counting from 1 (for\n"          \
  "        \"add\", the new symbol's place in the suggested code). decrypt gives\n"      \
  "        no \"likely\": working it out takes hundreds of times as long as\n"           \
  "        decoding.\n"                                                                  \
  "    A rejected item's object has \"ok\" false, \"status\", the library's status\n"    \
  "    value (null where the library is not asked, as for a text that holds a\n"         \
  "    zero byte), and \"error\", the reason in words. For a code the library\n"         \
  "    diagnoses, it also has \"field\" (key, multiplier, addend or body),\n"            \
  "    \"position\", the first symbol at fault counting from 1, and \"length\", how\n"   \
  "    many symbols are at fault. With --json a rejected item gets no message\n"         \
  "    on standard error; the exit status is the same.\n"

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

#define ERRORS                                                                     \
  "ERRORS\n"                                                                       \
  "    Every message starts with 'valdrin: '. Without --json, a rejected item\n"   \
  "    gets one message on standard error that names it, by its operand\n"         \
  "    position or input line number, and says what is wrong:\n"                   \
  "        valdrin: line 3: the code has 20 symbols, too few: its header alone\n"  \
  "        has 39\n"                                                               \
  "        valdrin: argument 2: '#' is not a code symbol (position 17, in the\n"   \
  "        header's multiplier field); did you mean ACPI\\PNP0A08 (:+=:_~...)?\n"  \
  "    Its result line is left empty, so results stay aligned with their items,\n" \
  "    and the other items are still processed. The sentence after the item's\n"   \
  "    name is the library's own (valdrin_explain(3)), the same in every front\n"  \
  "    end. A failed read or write ends the run with a message that gives the\n"   \
  "    system's reason.\n"                                                         \
  "\n"                                                                             \
  "EXIT STATUS\n"                                                                  \
  "    0   every item succeeded\n"                                                 \
  "    1   an item was rejected (with --strict, a suspect text too), or the\n"     \
  "    input or output failed\n"                                                   \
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
    "    valdrin inspect --now 2024-05-17T19:45:00Z -- \"$code\"\n"
    "    valdrin decrypt --strict < codes.txt > ids.txt\n"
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
