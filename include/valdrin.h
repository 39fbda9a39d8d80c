/* SPDX-License-Identifier: MIT */
/*
 * valdrin: device enumeration identifiers to code strings and back.
 *
 * A code string is ten punctuation symbols standing for decimal digits: a
 * 39-digit header carrying three clock-derived code parameters, enciphered
 * under the library's master parameters, then three digits per text byte.
 *
 * WARNING: this is obfuscation, not protection. Anyone who holds the library
 * decodes every code string; nothing is authenticated.
 *
 * Every function may be called from any number of threads at once. No
 * function allocates, keeps a pointer past its return, or touches state
 * shared with another call.
 */
#ifndef VALDRIN_H
#define VALDRIN_H

#include <stddef.h>

#if defined(VALDRIN_STATIC)
#  define VALDRIN_API
#elif defined(_WIN32)
#  if defined(VALDRIN_BUILDING)
/* The DLL's exports and their ordinals are those of boundary/valdrin.def alone. */
#    define VALDRIN_API
#  else
#    define VALDRIN_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VALDRIN_API __attribute__((visibility("default")))
#else
#  define VALDRIN_API
#endif

/* The calling convention of every exported function, stated so that a host
 * compiled with another default (Visual C++'s /Gz or /Gr) still calls them
 * as the DLL defines them. */
#if defined(_WIN32)
#  define VALDRIN_CALL __cdecl
#else
#  define VALDRIN_CALL
#endif

/* The file version and the product version, as the Windows version resource
 * carries them. */
#define VALDRIN_FILE_VERSION_MAJOR 1
#define VALDRIN_FILE_VERSION_MINOR 0
#define VALDRIN_FILE_VERSION_PATCH 1
#define VALDRIN_FILE_VERSION_BUILD 2
#define VALDRIN_PRODUCT_VERSION_MAJOR 1
#define VALDRIN_PRODUCT_VERSION_MINOR 0
#define VALDRIN_PRODUCT_VERSION_PATCH 0
#define VALDRIN_PRODUCT_VERSION_BUILD 2
#define VALDRIN_VERSION_STRING "1.0.1.2"

/* Longest plain text, and longest code string a writer makes (39 + 3 * 73).
 * Buffers of VALDRIN_TEXT_MAX + 1 and VALDRIN_CODE_MAX + 1 bytes hold any
 * result. */
#define VALDRIN_TEXT_MAX 73
#define VALDRIN_CODE_MAX 258
/* Longest code string the legacy decoder reads. */
#define VALDRIN_CODE_INPUT_MAX 259
/* Output capacity a text of n bytes needs from valdrin_encrypt. */
#define VALDRIN_CODE_SIZE(n) (39 + 3 * (size_t)(n) + 1)

#ifdef __cplusplus
extern "C" {
#endif

/* A UTC reading, as the platform clock reports it. Years 1601 to 30827. */
typedef struct valdrin_time {
    unsigned short year, month, day, hour, minute, second, millisecond;
} valdrin_time;

/* The code parameters a code string's header carries. */
typedef struct valdrin_params {
    int key, multiplier, addend;
} valdrin_params;

/* The parts of a code string, as valdrin_check names them. The values never
 * change. */
enum {
    VALDRIN_FIELD_NONE = 0,       /* the code as a whole */
    VALDRIN_FIELD_KEY = 1,        /* symbols 1 to 9 */
    VALDRIN_FIELD_MULTIPLIER = 2, /* symbols 10 to 24 */
    VALDRIN_FIELD_ADDEND = 3,     /* symbols 25 to 39 */
    VALDRIN_FIELD_BODY = 4        /* symbols 40 on, three per text byte */
};

/* Why valdrin_decrypt rejects a code string. */
typedef struct valdrin_diagnosis {
    int status;   /* what valdrin_decrypt returns for the code */
    int field;    /* VALDRIN_FIELD_* */
    int position; /* 1-based position of the first symbol concerned, 0 when none */
    int length;   /* how many symbols from there are concerned (a triplet is 3), 0 when none */
} valdrin_diagnosis;

/* Longest text a device ID may be: a text longer than this is suspect. */
#define VALDRIN_DEVICE_ID_MAX 200
/* Most readings valdrin_likely gives: the likely one and its aliases. */
#define VALDRIN_LIKELY_MAX 12
/* Capacity that holds any sentence of valdrin_explain, its zero included. */
#define VALDRIN_SENTENCE_SIZE 256
/* Capacity that holds any text of valdrin_time_to_text, its zero included:
 * 30827-12-31T23:59:59.999Z. */
#define VALDRIN_TIME_TEXT_SIZE 26

/* How a suggestion of valdrin_suggest differs from the code it was asked
 * for. The values never change. */
enum {
    VALDRIN_EDIT_REPLACE = 1, /* the symbol at position replaced by another (a foreign character too) */
    VALDRIN_EDIT_SWAP = 2,    /* the symbols at position and position + 1 swapped */
    VALDRIN_EDIT_DROP = 3,    /* the symbol at position dropped */
    VALDRIN_EDIT_ADD = 4      /* a symbol added: the one at position in the suggested code */
};

/* A code one edit away from a rejected or suspect one, with the text it
 * decodes to. Laid out as C lays it out: code at offset 0, text at 259,
 * edit at 336, position at 340, 344 bytes in all. */
typedef struct valdrin_suggestion {
    char code[VALDRIN_CODE_MAX + 1]; /* NUL-terminated */
    char text[VALDRIN_TEXT_MAX + 1]; /* NUL-terminated; it can be a device ID */
    int edit;                        /* VALDRIN_EDIT_* */
    int position;                    /* 1-based, as VALDRIN_EDIT_* says */
} valdrin_suggestion;

/* Status values. They are part of the interface and never change. */
enum {
    VALDRIN_OK = 0,
    VALDRIN_E_NULL = -1,         /* a required pointer is NULL */
    VALDRIN_E_TEXT_LENGTH = -2,  /* text longer than VALDRIN_TEXT_MAX */
    VALDRIN_E_BUFFER = -3,       /* out_size too small for the result */
    VALDRIN_E_CODE_LENGTH = -4,  /* code length is not 39 + 3n, n <= 73 */
    VALDRIN_E_SYMBOL = -5,       /* a character outside the code alphabet */
    VALDRIN_E_HEADER = -6,       /* a header field no writer produces */
    VALDRIN_E_BODY = -7,         /* a body no writer produces */
    VALDRIN_E_CLOCK = -8,        /* no calendar time, or no clock */
    VALDRIN_E_NOT_CARRIED = -9,  /* the text is not carried at this reading */
    VALDRIN_E_TIME_TEXT = -10,   /* a text that is no ISO 8601 time of the form valdrin_time_from_text reads */
    VALDRIN_E_LINE_LENGTH = -11, /* a line longer than VALDRIN_LINE_MAX bytes */
    VALDRIN_E_AMBIGUOUS = -12,   /* a line that holds two codes, or two readings of one, that both decode */
    VALDRIN_E_ARGUMENT = -13     /* an unknown flag, or an item name that is not 1 to 16 lower-case letters */
};

/*
 * valdrin_encrypt: text to code string, at the current UTC time.
 *   text      NUL-terminated, 0 to VALDRIN_TEXT_MAX bytes; read only.
 *   out       receives the code string and its terminating zero.
 *   out_size  capacity of out; VALDRIN_CODE_SIZE(strlen(text)) is enough.
 * Returns the code length, 39 + 3 * strlen(text), or a negative status:
 * E_NULL, E_TEXT_LENGTH, E_BUFFER, E_CLOCK. Nothing is written on failure,
 * and never at or past out + out_size. A clock that brings no reading that
 * carries the text within 100 ms (one that stands still, say) is left: the
 * call goes on from its last reading as valdrin_encrypt_from does, and gives
 * E_NOT_CARRIED when that finds none. So it does at once when the monotonic
 * clock fails or runs back, and after about a million reads while the
 * monotonic clock stands still.
 */
VALDRIN_API int VALDRIN_CALL valdrin_encrypt(const char *text, char *out, size_t out_size);

/*
 * valdrin_encrypt_at: one attempt at the given UTC reading. The same text at
 * the same reading always gives the same code string.
 * Returns as valdrin_encrypt, and also E_CLOCK when utc is no calendar time
 * (month 13, 31 April, hour 24...) and E_NOT_CARRIED when the text is not
 * carried at this reading: another millisecond will carry it.
 */
VALDRIN_API int VALDRIN_CALL valdrin_encrypt_at(const char *text, const valdrin_time *utc, char *out, size_t out_size);

/*
 * valdrin_encrypt_from: encrypts at the first reading at or after *from,
 * millisecond by millisecond, that carries the text; reproducible like
 * valdrin_encrypt_at, and waits for no clock.
 *   used      when not NULL, receives the reading the code was made at.
 * Returns as valdrin_encrypt_at; E_NOT_CARRIED only when no reading within
 * 60 s of *from carries the text (or the calendar ends first).
 */
VALDRIN_API int VALDRIN_CALL valdrin_encrypt_from(const char *text, const valdrin_time *from, valdrin_time *used,
                                                  char *out, size_t out_size);

/*
 * valdrin_decrypt: code string to text, validating what the legacy decoder
 * takes on trust.
 *   code      NUL-terminated code string.
 *   out_size  capacity of out; VALDRIN_TEXT_MAX + 1 is always enough.
 * Returns the text length, or a negative status: E_NULL, E_CODE_LENGTH,
 * E_SYMBOL, E_HEADER, E_BODY, E_BUFFER. What it accepts, it decodes exactly as
 * cl_decrypt does.
 */
VALDRIN_API int VALDRIN_CALL valdrin_decrypt(const char *code, char *out, size_t out_size);

/*
 * valdrin_inspect: validates a code string's length, symbols and header and
 * deciphers the header into *params; the body is not deciphered.
 * Returns VALDRIN_OK or a negative status as valdrin_decrypt.
 */
VALDRIN_API int VALDRIN_CALL valdrin_inspect(const char *code, valdrin_params *params);

/*
 * valdrin_readings: every UTC reading in the years 1601 to 30827 that gives
 * these code parameters, earliest first: the readings a code with this
 * header may have been made at. Each, given to valdrin_encrypt_at, makes
 * this header again.
 *   readings  receives at most max readings; may be NULL when max is 0.
 * Returns how many readings there are (possibly more than max; 0 for
 * parameters that no reading gives), or E_NULL.
 */
VALDRIN_API int VALDRIN_CALL valdrin_readings(const valdrin_params *params, valdrin_time *readings, size_t max);

/*
 * valdrin_check: why valdrin_decrypt rejects a code string, or that it
 * accepts it. The first fault found, in the order valdrin_decrypt looks:
 * the length, then the first character outside the alphabet, then each
 * header field in turn (the first triplet that is no byte or deciphers to no
 * digit; otherwise a value outside the field's range, the whole field), then
 * the first body triplet that is no byte or deciphers to a zero byte.
 * Returns diagnosis->status, or E_NULL, writing nothing.
 */
VALDRIN_API int VALDRIN_CALL valdrin_check(const char *code, valdrin_diagnosis *diagnosis);

/*
 * valdrin_suspect: whether a text can be a device ID. Device and instance
 * IDs are printable ASCII (0x21 to 0x7E) without a comma, at most
 * VALDRIN_DEVICE_ID_MAX characters; a decoded text that is not is suspect:
 * the code most likely holds a mistyped symbol.
 *   text  NUL-terminated; at most VALDRIN_DEVICE_ID_MAX + 1 bytes are read.
 * Returns 0 when the text can be a device ID (the empty text too: it is no
 * sign of a mistyped code), otherwise the 1-based position of the first byte that no device ID holds
 * (VALDRIN_DEVICE_ID_MAX + 1 for a text too long), or E_NULL.
 */
VALDRIN_API int VALDRIN_CALL valdrin_suspect(const char *text);

/*
 * valdrin_suggest: for a code that valdrin_decrypt rejects or whose text is
 * suspect, the codes one edit away whose texts can be device IDs, best
 * first: one symbol replaced (a character outside the alphabet by each
 * symbol), two adjacent symbols swapped, one symbol dropped, one added.
 * They are ranked by how much their texts look like device IDs (a known
 * enumerator such as PCI\ or USB\, KEY_ fields with hexadecimal values,
 * upper case), then by edit, in the order of the VALDRIN_EDIT_* values,
 * then by position.
 *   code         NUL-terminated; at most VALDRIN_CODE_INPUT_MAX + 1 bytes are read.
 *   suggestions  receives the best max of them; may be NULL when max is 0.
 * Returns how many there are (possibly more than max; 0 for a code that is
 * accepted with a text that can be a device ID), or E_NULL.
 */
VALDRIN_API int VALDRIN_CALL valdrin_suggest(const char *code, valdrin_suggestion *suggestions, size_t max);

/*
 * valdrin_likely: the reading a code with these parameters was most likely
 * made at, given the time now: the latest of valdrin_readings at or before
 * now + 5 minutes (a little clock skew), else the earliest after it; then
 * its aliases, the other readings within two days of it (48 hours either
 * way), which the code cannot tell from it, earliest first.
 *   now       a UTC calendar time, 1601 to 30827.
 *   readings  receives the likely reading first, then its aliases, at most
 *             max in all (VALDRIN_LIKELY_MAX hold them all); may be NULL
 *             when max is 0.
 * Returns how many there are, 1 to VALDRIN_LIKELY_MAX (possibly more than
 * max), 0 for parameters that no reading gives, or E_NULL, E_CLOCK (now is
 * no calendar time).
 */
VALDRIN_API int VALDRIN_CALL valdrin_likely(const valdrin_params *params, const valdrin_time *now,
                                            valdrin_time *readings, size_t max);

/*
 * valdrin_explain: the sentence that says what is wrong with a code string:
 * why valdrin_decrypt rejects it (as valdrin_check diagnoses it), or which
 * byte of its text no device ID holds (valdrin_suspect). It names the field,
 * the symbols and the fault in plain words, starts in lower case and has no
 * final stop, so that a front end frames it ("line 3: ...").
 *   code       size bytes, read as they are: a zero byte among them is a
 *              character outside the alphabet.
 *   diagnosis  when not NULL, receives the diagnosis valdrin_check gives a
 *              code of these bytes.
 *   out        receives the sentence and its terminating zero, the empty
 *              text for a code that is accepted with a text that can be a
 *              device ID.
 *   out_size   capacity of out; VALDRIN_SENTENCE_SIZE is always enough.
 * Returns the sentence's length (0: nothing wrong), or E_NULL (code NULL
 * with size above 0, or out NULL) or E_BUFFER, writing no sentence.
 */
VALDRIN_API int VALDRIN_CALL valdrin_explain(const char *code, size_t size, valdrin_diagnosis *diagnosis, char *out,
                                             size_t out_size);

/*
 * valdrin_time_from_text: an ISO 8601 time to the UTC reading it names.
 *   text      NUL-terminated: YYYY-MM-DDTHH:MM:SS, the year of four digits
 *             or of five past 9999 (no leading zero), then optionally '.'
 *             and 1 to 3 fractional digits, then Z or an offset +HH:MM or
 *             -HH:MM of at most 23:59, which is taken off. Upper case, with
 *             nothing before or after; at most 31 bytes are read.
 *   utc       receives the reading.
 *   position  when not NULL, receives the 1-based position of the first
 *             character at fault (one past the end for a text cut short, the
 *             field's first digit for a date or time no calendar has), 0
 *             when no character is.
 * Returns VALDRIN_OK, or a negative status: E_NULL (text or utc NULL),
 * E_TIME_TEXT (not of that form, or no calendar time: 30 February, hour 24,
 * second 60; *utc is left as it was), E_CLOCK (a calendar time whose UTC
 * reading lies before 1601 or after 30827; *utc then holds that UTC time
 * when it lies in the years 1 to 32767, else all zeros).
 */
VALDRIN_API int VALDRIN_CALL valdrin_time_from_text(const char *text, valdrin_time *utc, int *position);

/*
 * valdrin_time_to_text: a reading to its ISO 8601 text,
 * YYYY-MM-DDTHH:MM:SS.mmmZ, a year past 9999 in five digits.
 *   utc       a calendar time of the years 1 to 32767: every reading, and
 *             what valdrin_time_from_text gives with E_CLOCK.
 *   out       receives the text and its terminating zero.
 *   out_size  capacity of out; VALDRIN_TIME_TEXT_SIZE is always enough.
 * Returns the text's length (24, or 25 past 9999), or a negative status:
 * E_NULL, E_CLOCK (no such calendar time), E_BUFFER. Nothing is written on
 * failure.
 */
VALDRIN_API int VALDRIN_CALL valdrin_time_to_text(const valdrin_time *utc, char *out, size_t out_size);

/*
 * Reading lines as people paste them.
 *
 * A line copied from a mail, a chat, a ticket or a log is not always a bare
 * code. valdrin_read_line reads one line as a person would:
 *   clean     ASCII white space around the code is dropped silently; Unicode
 *             spaces, zero-width characters, the byte order mark, the soft
 *             hyphen and the other invisible format characters are removed
 *             around the code and inside it; look-alikes of the ten symbols
 *             (the dashes and the minus sign for '-', fullwidth forms, "\/"
 *             as a JSON encoder writes '/') are mapped to them;
 *   find      where the cleaned line is no code, the runs of code symbols in
 *             it are tried, each also without a ':', '=' or '.' at its ends
 *             (a label's colon, a sentence's full stop); a run is taken only
 *             when it decodes to a text that can be a device ID, and only
 *             when no other run does (else VALDRIN_E_AMBIGUOUS);
 *   diagnose  a line that holds no code is diagnosed as a person reads it:
 *             the first character outside the alphabet, with its place in
 *             the line in characters and in bytes, before the length.
 * For a line that gives a code, every change but ASCII white space around
 * it is reported in the verdict's changes and its note, so that a front end
 * shows that the line was not taken as it stands; VALDRIN_READ_STRICT
 * refuses such a line, as it refuses a text that no device ID can be. A
 * line that gives none has no changes: its code member holds the cleaned
 * line (its first 259 bytes), which the diagnosis speaks of.
 *
 * A line is bytes with a length: any byte, the zero byte included, is read as
 * it is, UTF-8 as UTF-8; a byte that is no part of UTF-8 is one character.
 * A blank line (empty, or ASCII and Unicode white space only) is no item: no
 * error, and its record is the empty text.
 */

/* Longest line that valdrin_read_line reads; longer ones are refused by
 * their length (VALDRIN_E_LINE_LENGTH) without being read. */
#define VALDRIN_LINE_MAX 4096
/* Changes a verdict keeps, and suggestions. */
#define VALDRIN_CHANGES_MAX 8
#define VALDRIN_VERDICT_SUGGESTIONS 16
/* Capacity that holds any record valdrin_record writes without
 * VALDRIN_RECORD_READINGS, its zero included. */
#define VALDRIN_RECORD_SIZE 32768

/* Flags of valdrin_read_line and valdrin_read_next. The values never
 * change. */
enum {
    VALDRIN_READ_STRICT = 1, /* refuse a line that needed cleaning or finding, and a suspect text */
    VALDRIN_READ_LIKELY = 2, /* give the likely reading and its aliases (needs now) */
    VALDRIN_READ_HEADER = 4, /* a code whose header is sound is read even when its body is not, as
                                valdrin_inspect reads it: status VALDRIN_OK, text_length -1 */
    VALDRIN_READ_MORE = 8    /* valdrin_read_next: more text follows this; an unended last line waits */
};

/* What cleaning or finding did to a line. The values never change. */
enum {
    VALDRIN_CHANGE_REMOVED = 1, /* an invisible character or a Unicode space removed */
    VALDRIN_CHANGE_MAPPED = 2,  /* a look-alike mapped to the symbol in `symbol` */
    VALDRIN_CHANGE_CUT = 3,     /* text around the code found in the line left out */
    VALDRIN_CHANGE_JOINED = 4   /* the code goes on in the next line (a code wrapped over two) */
};

/* One change to a line, where it lies in the line. Laid out as C lays it
 * out: eight ints, 32 bytes. */
typedef struct valdrin_change {
    int kind;       /* VALDRIN_CHANGE_* */
    int line;       /* 1, or 2 for the second line of a wrapped code */
    int character;  /* 1-based place of the first character concerned in that line, in characters */
    int byte;       /* the same in bytes */
    int characters; /* characters concerned */
    int bytes;      /* bytes concerned */
    int code_point; /* the first character concerned (U+00A0 is 0xA0), or -1 for a byte that is no UTF-8 */
    int symbol;     /* VALDRIN_CHANGE_MAPPED: the code symbol it stands for; else 0 */
} valdrin_change;

/*
 * The whole verdict on one line: what valdrin_read_line and valdrin_read_next
 * give and valdrin_record writes out. Fixed size, laid out as C lays it out;
 * every array member is NUL-terminated. The code is read once: its text,
 * diagnosis, suspect byte, sentence, suggestions and likely reading are all
 * here. The ints first (params at 72), then code at offset 84, text at 344,
 * sentence at 420, note at 676, change at 932, readings at 1188, suggestion
 * at 1356: 6860 bytes in all, on every platform.
 */
typedef struct valdrin_verdict {
    int status;            /* VALDRIN_OK when a text was read (suspect or not), else the negative status that
                         rejects the line: E_CODE_LENGTH, E_SYMBOL, E_HEADER, E_BODY, E_LINE_LENGTH,
                         E_AMBIGUOUS */
    int ok;                /* 1 when the line gives a text: status VALDRIN_OK and not refused */
    int blank;             /* 1 for a blank line: no item, everything else zero */
    int refused;           /* 1 when VALDRIN_READ_STRICT refused a text that was read; sentence says why */
    int lines;             /* lines the item took: 1, or 2 for a wrapped code */
    int ended;             /* valdrin_read_next: the item's last line ended in a line feed */
    int field;             /* VALDRIN_FIELD_* of the fault in the code, as valdrin_check gives it */
    int position;          /* 1-based symbol of the code at fault, 0 when none */
    int length;            /* symbols concerned from there, 0 when none */
    int line_character;    /* 1-based place in the line of the fault (of the code read, when found), in characters */
    int line_byte;         /* the same in bytes; 0 with line_character when there is no place */
    int suspect;           /* 0, or the 1-based byte of the text that no device ID holds (valdrin_suspect) */
    int suspect_byte;      /* that byte's value */
    int code_length;       /* symbols in code */
    int text_length;       /* bytes in text; -1 when the text was not read */
    int changes;           /* how many changes were made (more than VALDRIN_CHANGES_MAX are counted, not kept) */
    int suggestions;       /* how many suggestions there are (at most VALDRIN_VERDICT_SUGGESTIONS kept) */
    int likely;            /* readings in `readings`: the likely one first, then its aliases; 0 when no reading
                              gives the header, -1 when not asked (no VALDRIN_READ_LIKELY) */
    valdrin_params params; /* the header's parameters when the header is sound */
    char code[VALDRIN_CODE_INPUT_MAX + 1]; /* the code as read: cleaned, found, joined (first 259 bytes) */
    char text[VALDRIN_TEXT_MAX + 3];       /* the decoded text (it may hold zero bytes: text_length counts) */
    char sentence[VALDRIN_SENTENCE_SIZE];  /* what is wrong: why it is rejected or why the text is suspect */
    char note[VALDRIN_SENTENCE_SIZE];      /* what cleaning and finding did, in words; empty when nothing */
    valdrin_change change[VALDRIN_CHANGES_MAX];
    valdrin_time readings[VALDRIN_LIKELY_MAX];
    valdrin_suggestion suggestion[VALDRIN_VERDICT_SUGGESTIONS];
} valdrin_verdict;

/*
 * valdrin_read_line: one line, as a person pastes it, to its verdict.
 *   line     size bytes, read as they are (NUL included); may be NULL when
 *            size is 0. A final LF, CRLF or CR is white space. A line of
 *            more than VALDRIN_LINE_MAX bytes is refused by its size alone,
 *            none of its bytes read, so a caller that kept only the start of
 *            a long line passes that start and the whole line's size.
 *   now      the time the likely reading is judged from; needed with
 *            VALDRIN_READ_LIKELY, else may be NULL.
 *   flags    VALDRIN_READ_STRICT, VALDRIN_READ_LIKELY, VALDRIN_READ_HEADER.
 *   verdict  receives the whole verdict.
 * Returns verdict->status, or E_NULL, E_ARGUMENT (unknown flag, or
 * VALDRIN_READ_MORE), E_CLOCK (now is no calendar time), writing no verdict.
 */
VALDRIN_API int VALDRIN_CALL valdrin_read_line(const char *line, size_t size, const valdrin_time *now, unsigned flags,
                                               valdrin_verdict *verdict);

/*
 * valdrin_read_next: the next item of a text of many lines (a file, a paste,
 * a block of standard input). Lines end with LF; a CR before it is dropped.
 * A line that holds no code and the line after it that together make one
 * that decodes to a text that can be a device ID are one item (a code a mail
 * client wrapped): verdict->lines is 2, and its changes say where the join
 * is. A blank line is an item of its own with verdict->blank set, so that a
 * front end keeps the lines aligned.
 *   text     size bytes, from the start of an item.
 *   flags    those of valdrin_read_line, and VALDRIN_READ_MORE when more text
 *            follows: then an unended last line, and a line that the next
 *            could finish, are not read yet.
 * Returns how many bytes of text the item took (its lines with their line
 * feeds; the caller goes on from there), 0 when text holds no item yet (none
 * at all, or with VALDRIN_READ_MORE only a part of one: give it more text),
 * or E_NULL, E_ARGUMENT, E_CLOCK as valdrin_read_line. A line with no line
 * feed in its first VALDRIN_LINE_MAX + 1 bytes is an item of its own, refused
 * with E_LINE_LENGTH and ended 0: the return covers those bytes, and the rest
 * of the line, up to its line feed, is the caller's to skip.
 */
VALDRIN_API int VALDRIN_CALL valdrin_read_next(const char *text, size_t size, const valdrin_time *now, unsigned flags,
                                               valdrin_verdict *verdict);

/* Flags of valdrin_record. */
enum {
    VALDRIN_RECORD_READINGS = 1 /* an inspection: key, multiplier, addend, text_length and readings (every
                                   reading of the header) in place of text and text_hex */
};

/*
 * valdrin_record: the JSON record of a verdict, one object on one line with
 * its line feed: {"line":3,"ok":true,"text":...}. docs/record.md and
 * docs/record.schema.json describe every member. A blank line's record is
 * the empty text.
 *   name     the member that names the item ("line", "argument"): 1 to 16
 *            lower-case letters or '_'; NULL for none.
 *   number   its value, counting from 1; a wrapped item is also given
 *            "lines":[number, number + 1].
 *   out_size capacity of out; VALDRIN_RECORD_SIZE holds every record without
 *            VALDRIN_RECORD_READINGS; with it, 30 bytes more for each reading.
 * Returns the record's length (0 for a blank line), or E_NULL, E_ARGUMENT,
 * E_BUFFER (out then holds the empty text).
 */
VALDRIN_API int VALDRIN_CALL valdrin_record(const valdrin_verdict *verdict, const char *name, size_t number,
                                            unsigned flags, char *out, size_t out_size);

/* A short English text for a status value; never NULL. */
VALDRIN_API const char *VALDRIN_CALL valdrin_strerror(int status);

/* The library's version, VALDRIN_VERSION_STRING as it was built. */
VALDRIN_API const char *VALDRIN_CALL valdrin_version(void);

/*
 * cl_encrypt: the legacy writer. Text of 0 to 73 bytes to a code string.
 *   out  at least 3 * strlen(text) + 40 bytes; 259 serve every text.
 * Returns out, holding the code string. Repeats attempts at fresh clock
 * readings until one round-trips, and ends whatever the clock does, as
 * valdrin_encrypt does. out is written once, last, so text and out may be
 * the same buffer. Returns NULL, writing nothing, for a NULL argument, a
 * text longer than 73 bytes, or no reading that carries the text.
 */
VALDRIN_API char *VALDRIN_CALL cl_encrypt(const char *text, char *out);

/*
 * cl_decrypt: the legacy reader. Validates nothing: a code string that no
 * writer made yields some text, possibly empty, without a signal.
 *   out  at least 74 bytes; n + 1 for a code made from n bytes.
 * Returns out, holding the text; bytes after its terminating zero are left
 * as they were. A code shorter than 39 or longer than 259 characters gives
 * the empty text, a character outside the alphabet reads as digit 0. Returns
 * NULL for a NULL argument.
 */
VALDRIN_API char *VALDRIN_CALL cl_decrypt(const char *code, char *out);

#ifdef __cplusplus
}

/* The exported class: no data and no behaviour beyond its copy assignment,
 * which copies nothing and returns *this. */
class VALDRIN_API CVALDRIN {
public:
#  if __cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L)
    /* Declared so that a compiler does not call the implicit copy deprecated
     * beside the user-declared assignment; C++98 has them implicitly. */
    CVALDRIN() = default;
    CVALDRIN(const CVALDRIN &) = default;
#  endif
    CVALDRIN &operator=(const CVALDRIN &other);
};
#endif

#endif /* VALDRIN_H */
