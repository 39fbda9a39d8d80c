#include "help.h"

namespace valdrin_cli {
namespace {

#define SYNOPSIS_ENCRYPT "valdrin encrypt [--at TIME] [--] [TEXT...]\n"
#define SYNOPSIS_DECRYPT "valdrin decrypt [--] [CODE...]\n"
#define SYNOPSIS_INSPECT "valdrin inspect [--json] [--] [CODE...]\n"

#define ENCRYPT_BODY                                                                            \
    "    Writes the code string of each TEXT: 39 + 3n symbols for a text of n\n"                \
    "    bytes, n from 0 to 73. Texts are taken byte for byte; device IDs are\n"                \
    "    ASCII, but bytes 128 to 255 come back unchanged too. Each code is made\n"              \
    "    at the current UTC time or, when that reading does not carry the text,\n"             \
    "    at the first later millisecond that does; so the same text gives a\n"                 \
    "    different code each time, and every one of them decrypts to it.\n"                    \
    "\n"                                                                                        \
    "    --at TIME\n"                                                                           \
    "        Makes one attempt at this reading instead of the clock. TIME is\n"               \
    "        an ISO 8601 time YYYY-MM-DDTHH:MM:SS, with 1 to 3 fractional\n"                   \
    "        digits after a '.' or none, then Z for UTC or an offset +HH:MM or\n"              \
    "        -HH:MM, which is taken off: 2024-05-17T15:45:30.5+02:00 is the\n"                \
    "        reading 2024-05-17T13:45:30.500Z. The same text at the same\n"                    \
    "        reading always gives the same code, which makes vectors and tests\n"              \
    "        reproducible. A reading does not carry every text; such a text is\n"              \
    "        rejected, and the message names a millisecond that carries it.\n"                 \
    "        The year has four digits, or five past 9999; readings from 1601\n"                \
    "        to 30827 are taken, but only those from 1892-02-04 to 2147-02-28\n"               \
    "        give a header that tells the time it was made (see inspect).\n"                   \
    "        --at=VALUE works too.\n"

#define DECRYPT_BODY                                                                            \
    "    Writes the text of each CODE. White space around a code is ignored;\n"                 \
    "    it is never part of one. A code that no writer makes is rejected:\n"                   \
    "    a wrong length, a character outside the ten code symbols, a header\n"                  \
    "    field or a text byte that no writer produces. A text that holds a\n"                   \
    "    line feed cannot be shown as one result line and is rejected too.\n"

#define INSPECT_BODY                                                                            \
    "    Writes what the header of each CODE carries: the code key, multiplier\n"               \
    "    and addend, the length of the text, and every UTC time from\n"                         \
    "    1892-02-04 to 2147-02-28 that gives exactly these parameters,\n"                       \
    "    earliest first. A code read back cannot tell milliseconds m from\n"                    \
    "    m + 256, the 31st from the next month's 1st, or h:m from\n"                            \
    "    (h + 1):(m - 23), so several times can fit. A code made by a writer\n"                 \
    "    always lists the time it was made at; 'made at no clock reading'\n"                    \
    "    marks a header that is well formed but that no clock gives.\n"                         \
    "\n"                                                                                        \
    "    --json\n"                                                                              \
    "        One JSON object a line instead, with the members \"key\",\n"                      \
    "        \"multiplier\", \"addend\", \"text_length\" and \"made\", a list of\n"              \
    "        times as YYYY-MM-DDTHH:MM:SS.mmmZ.\n"

#define ITEMS                                                                                   \
    "ITEMS\n"                                                                                   \
    "    The operands are the items. With none, the items are the lines of\n"                  \
    "    standard input, ended by LF or CRLF; a last line without one counts.\n"                \
    "    Each item gets one result line on standard output, in order. Results\n"                \
    "    are written as soon as the input has no more data ready, so a\n"                       \
    "    pipeline sees each one without waiting for the end of the input,\n"                    \
    "    while a file is read and written in large blocks.\n"                                   \
    "\n"                                                                                        \
    "    A UTF-8 byte-order mark before the first line is skipped. UTF-16\n"                  \
    "    input (a UTF-16 byte-order mark, or a zero in every other byte of the\n"             \
    "    first line) is refused as a whole, with one message.\n"                               \
    "\n"                                                                                        \
    "    -- ends the options, so that an item that begins with - can be given.\n"

#define ERRORS                                                                                  \
    "ERRORS\n"                                                                                  \
    "    Every message starts with 'valdrin: '. A rejected item gets one\n"                   \
    "    message on standard error that names it, by its operand position or\n"               \
    "    input line number, and says what is wrong:\n"                                         \
    "        valdrin: line 3: a code string has 39 + 3n symbols; this one has 41\n"             \
    "        valdrin: argument 2: '#' is not a code symbol (position 17)\n"                     \
    "    Its result line is left empty, so results stay aligned with their\n"                   \
    "    items, and the other items are still processed. A failed read or\n"                   \
    "    write ends the run with a message that gives the system's reason.\n"                  \
    "\n"                                                                                        \
    "EXIT STATUS\n"                                                                             \
    "    0   every item succeeded\n"                                                           \
    "    1   an item was rejected, or the input or output failed\n"                            \
    "    2   usage error: unknown command or option, a bad --at value\n"

} // namespace

const std::string_view kHelp =
    "NAME\n"
    "    valdrin - device IDs to code strings and back\n"
    "\n"
    "SYNOPSIS\n"
    "    " SYNOPSIS_ENCRYPT
    "    " SYNOPSIS_DECRYPT
    "    " SYNOPSIS_INSPECT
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
    "  inspect\n" INSPECT_BODY
    "\n"
    ITEMS
    "\n"
    ERRORS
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
    "\n"
    "NOTES\n"
    "    Codes decode only with a library built with the same symbol alphabet\n"
    "    and master parameters as the one that made them. On Windows, operands\n"
    "    pass through the system code page; give texts with bytes 128 to 255\n"
    "    on standard input to have them byte for byte.\n";

std::string_view command_help(command c)
{
#define COMMAND_HELP(synopsis, body) \
    "Usage: " synopsis "\n" body "\n" ITEMS "\n" ERRORS "\nSee 'valdrin --help' for the whole manual.\n"
    switch (c) {
    case command::encrypt: return COMMAND_HELP(SYNOPSIS_ENCRYPT, ENCRYPT_BODY);
    case command::decrypt: return COMMAND_HELP(SYNOPSIS_DECRYPT, DECRYPT_BODY);
    case command::inspect: return COMMAND_HELP(SYNOPSIS_INSPECT, INSPECT_BODY);
    }
#undef COMMAND_HELP
    return kHelp;
}

} // namespace valdrin_cli
