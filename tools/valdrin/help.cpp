#include "help.h"

namespace valdrin_cli {
namespace {

#define SYNOPSIS_ENCRYPT "valdrin encrypt [--at YYYY-MM-DDTHH:MM:SS.mmmZ] [--] [TEXT...]\n"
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
    "    --at YYYY-MM-DDTHH:MM:SS.mmmZ\n"                                                       \
    "        Makes one attempt at this UTC reading instead of the clock. The\n"               \
    "        same text at the same reading always gives the same code, which\n"               \
    "        makes vectors and tests reproducible. A reading does not carry\n"                \
    "        every text; such a text is rejected, and the message names a\n"                  \
    "        millisecond that carries it. The year has four digits, or five\n"                \
    "        past 9999; readings from 1601 to 30827 are taken, but only those\n"              \
    "        from 1892-02-04 to 2147-02-28 give a header that tells the time\n"               \
    "        it was made (see inspect). --at=VALUE works too.\n"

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
    "    -- ends the options, so that an item that begins with - can be given.\n"

#define ERRORS                                                                                  \
    "ERRORS\n"                                                                                  \
    "    A rejected item gets one message on standard error that names it,\n"                   \
    "    by its operand position or input line number, and says what is\n"                      \
    "    wrong:\n"                                                                              \
    "        line 3: a code string has 39 + 3n symbols; this one has 41\n"                      \
    "        argument 2: '#' is not a code symbol (position 17)\n"                              \
    "    Its result line is left empty, so results stay aligned with their\n"                   \
    "    items, and the other items are still processed.\n"                                     \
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
