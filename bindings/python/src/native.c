/* SPDX-License-Identifier: MIT */
/*
 * valdrin._native: the binding's calls into libvaldrin, as a CPython
 * extension on the stable ABI of Python 3.8, so one abi3 module serves every
 * later Python.
 *
 * The module does not link the library: load() opens the libvaldrin the
 * package's lookup chose (the copy in the package, VALDRIN_LIBRARY, the
 * installed one, a build tree) and takes its calls from it, so the same
 * module works beside a carried library and with an installed one.
 *
 * The calls people make many times (decrypt, decrypt_bytes, encrypt_from,
 * decrypt_many) convert their arguments here; whatever is not the common case
 * (a text outside ASCII, a zero byte, an aware datetime off UTC, a rejected
 * code) goes to the package's Python helpers, which hold the rules for those
 * and build the errors, so both paths give the same results and words.
 */
#define PY_SSIZE_T_CLEAN
#define Py_LIMITED_API 0x03080000
#include <Python.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <valdrin.h>

/* The calls of the library, as load() found them. */
static struct calls {
    int (*encrypt_at)(const char *, const valdrin_time *, char *, size_t);
    int (*encrypt)(const char *, char *, size_t);
    int (*encrypt_from)(const char *, const valdrin_time *, valdrin_time *, char *, size_t);
    int (*decrypt)(const char *, char *, size_t);
    int (*inspect)(const char *, valdrin_params *);
    int (*readings)(const valdrin_params *, valdrin_time *, size_t);
    int (*suspect)(const char *);
    int (*suggest)(const char *, valdrin_suggestion *, size_t);
    int (*likely)(const valdrin_params *, const valdrin_time *, valdrin_time *, size_t);
    int (*explain)(const char *, size_t, valdrin_diagnosis *, char *, size_t);
    int (*time_from_text)(const char *, valdrin_time *, int *);
    int (*time_to_text)(const valdrin_time *, char *, size_t);
    const char *(*strerror)(int);
    const char *(*version)(void);
    int (*read_line)(const char *, size_t, const valdrin_time *, unsigned, valdrin_verdict *);
    int (*read_next)(const char *, size_t, const valdrin_time *, unsigned, valdrin_verdict *);
    int (*record)(const valdrin_verdict *, const char *, size_t, unsigned, char *, size_t);
} lib;
static void *lib_handle;

/* The package's helpers and types, given by setup(). */
static struct {
    PyObject *load;          /* () -> None: loads the library, or raises OSError */
    PyObject *code_data;     /* (code, index) -> bytes, or raises TypeError */
    PyObject *text_data;     /* (text) -> bytes, or raises */
    PyObject *code_error;    /* (status or None, code) -> the ValdrinError of a rejected code */
    PyObject *status_error;  /* (status) -> the ValdrinError of a status */
    PyObject *not_ascii;     /* (text bytes) -> the UnicodeDecodeError decrypt raises */
    PyObject *utc_reading;   /* (when) -> Reading in UTC, or raises */
    PyObject *past_datetime; /* (from Reading) -> the error of a time past datetime's years */
    PyObject *reading_type;  /* valdrin.Reading */
    PyObject *datetime_type; /* datetime.datetime */
    PyObject *utc;           /* datetime.timezone.utc */
} py;
static allocfunc reading_alloc; /* Reading's tp_alloc */

/* PyUnicode_AsUTF8AndSize joined the stable ABI in Python 3.10: there it
 * gives the characters of an ASCII str where they lie, with no copy, which
 * makes a str code's crossing about half as dear as copying it out with
 * PyUnicode_AsUCS4 (the only way 3.8 and 3.9 have). Found at run time, so one
 * module serves both. */
static const char *(*as_utf8)(PyObject *, Py_ssize_t *);

/* The characters of a str that is ASCII, where they lie: NULL for another
 * str (with no exception set), or when the running Python lacks the call. */
static const char *ascii_chars(PyObject *s, Py_ssize_t n)
{
    if (as_utf8 == NULL)
        return NULL;
    Py_ssize_t size;
    const char *p = as_utf8(s, &size);
    if (p == NULL) { /* a lone surrogate: the slow path names it */
        PyErr_Clear();
        return NULL;
    }
    return size == n ? p : NULL;
}

/* Where the running Python gives no pointer, the characters of an ASCII
 * str in a bytes object of their own: a copy, but one memcpy (half the cost
 * of PyUnicode_AsUCS4 and narrowing a code's characters one by one). NULL,
 * with no exception set, for another str. */
static PyObject *ascii_copy(PyObject *s)
{
    PyObject *b = PyUnicode_AsASCIIString(s);
    if (b == NULL)
        PyErr_Clear();
    return b;
}

static int ready(void)
{
    if (lib_handle != NULL)
        return 0;
    if (py.load == NULL) {
        PyErr_SetString(PyExc_RuntimeError, "valdrin._native used before setup()");
        return -1;
    }
    PyObject *r = PyObject_CallObject(py.load, NULL);
    if (r == NULL)
        return -1;
    Py_DECREF(r);
    if (lib_handle == NULL) {
        PyErr_SetString(PyExc_OSError, "valdrin: the library was not loaded");
        return -1;
    }
    return 0;
}

/* Raises the exception a helper returned (it returns NULL itself when the
 * helper raised). */
static PyObject *raise_from(PyObject *exception)
{
    if (exception != NULL) {
        PyErr_SetObject((PyObject *)Py_TYPE(exception), exception);
        Py_DECREF(exception);
    }
    return NULL;
}

static PyObject *status_error(int status) { return PyObject_CallFunction(py.status_error, "i", status); }

static PyObject *code_error(int status, int called, PyObject *code)
{
    PyObject *s = called ? PyLong_FromLong(status) : (Py_INCREF(Py_None), Py_None);
    if (s == NULL)
        return NULL;
    PyObject *e = PyObject_CallFunctionObjArgs(py.code_error, s, code, NULL);
    Py_DECREF(s);
    return e;
}

/* The bytes a helper gave (b, a new reference, or NULL when it raised),
 * kept by *holder. */
static int helper_bytes(PyObject *b, const char **data, Py_ssize_t *size, PyObject **holder)
{
    if (b == NULL)
        return -1;
    if (!PyBytes_Check(b)) {
        Py_DECREF(b);
        PyErr_SetString(PyExc_TypeError, "valdrin: a helper of the package gave no bytes");
        return -1;
    }
    *holder = b;
    *data = PyBytes_AsString(b);
    *size = PyBytes_Size(b);
    return 0;
}

/* A code's bytes: a bytes object as it is, a str of at most
 * VALDRIN_CODE_INPUT_MAX characters copied into buf (each character outside
 * ASCII as the stand-in the helper uses too), anything else through the
 * helper, whose bytes *holder keeps. */
enum { kStandIn = 0x1A, kCodeBuf = VALDRIN_CODE_INPUT_MAX + 1 };

static int code_bytes(PyObject *code, PyObject *index, char buf[kCodeBuf], const char **data, Py_ssize_t *size,
                      PyObject **holder)
{
    *holder = NULL;
    if (PyBytes_Check(code)) {
        *data = PyBytes_AsString(code);
        *size = PyBytes_Size(code);
        return 0;
    }
    if (PyUnicode_Check(code)) {
        Py_ssize_t n = PyUnicode_GetLength(code);
        const char *p = ascii_chars(code, n);
        if (p != NULL) {
            *data = p;
            *size = n;
            return 0;
        }
        if (as_utf8 == NULL && (*holder = ascii_copy(code)) != NULL) {
            *data = PyBytes_AsString(*holder);
            *size = n;
            return 0;
        }
        if (n >= 0 && n < kCodeBuf) {
            Py_UCS4 wide[kCodeBuf];
            if (PyUnicode_AsUCS4(code, wide, kCodeBuf, 0) == NULL)
                return -1;
            for (Py_ssize_t i = 0; i < n; i++)
                buf[i] = (char)(wide[i] < 0x80 ? wide[i] : kStandIn);
            buf[n] = '\0';
            *data = buf;
            *size = n;
            return 0;
        }
    }
    return helper_bytes(PyObject_CallFunctionObjArgs(py.code_data, code, index, NULL), data, size, holder);
}

/* A text's bytes, NUL-terminated: an ASCII str or a bytes object without a
 * zero byte here, the rest (and every error) through the helper; *holder
 * keeps a copy made. */
static int text_bytes(PyObject *text, const char **data, PyObject **holder)
{
    *holder = NULL;
    if (PyBytes_Check(text)) {
        const char *p = PyBytes_AsString(text);
        Py_ssize_t n = PyBytes_Size(text);
        if (p != NULL && memchr(p, 0, (size_t)n) == NULL) {
            *data = p;
            return 0;
        }
    } else if (PyUnicode_Check(text)) {
        Py_ssize_t n = PyUnicode_GetLength(text);
        const char *p = ascii_chars(text, n);
        PyObject *copy = p == NULL && as_utf8 == NULL ? ascii_copy(text) : NULL;
        if (copy != NULL)
            p = PyBytes_AsString(copy);
        if (p != NULL && memchr(p, 0, (size_t)n) == NULL) {
            *data = p;
            *holder = copy;
            return 0;
        }
        Py_XDECREF(copy);
    }
    Py_ssize_t size;
    return helper_bytes(PyObject_CallFunctionObjArgs(py.text_data, text, NULL), data, &size, holder);
}

/* The fields of a 7-tuple of ints (a Reading) as a valdrin_time; -1 with
 * no exception when one is not an int in 0..65535. */
static int time_of_tuple(PyObject *t, valdrin_time *out)
{
    unsigned short *fields[7] = {&out->year,   &out->month,  &out->day,        &out->hour,
                                 &out->minute, &out->second, &out->millisecond};
    if (!PyTuple_Check(t) || PyTuple_Size(t) != 7)
        return -1;
    for (Py_ssize_t i = 0; i < 7; i++) {
        PyObject *v = PyTuple_GetItem(t, i);
        if (v == NULL || !PyLong_CheckExact(v))
            return -1;
        long x = PyLong_AsLong(v);
        if (x < 0 || x > 0xFFFF) {
            PyErr_Clear();
            return -1;
        }
        *fields[i] = (unsigned short)x;
    }
    return 0;
}

static PyObject *s_tzinfo, *s_year, *s_month, *s_day, *s_hour, *s_minute, *s_second, *s_microsecond;

/* A datetime's own fields, when it is naive or in UTC already: 1, or 0 for
 * one the helper converts, or -1 on error. */
static int time_of_datetime(PyObject *when, valdrin_time *out)
{
    PyObject *tz = PyObject_GetAttr(when, s_tzinfo);
    if (tz == NULL)
        return -1;
    Py_DECREF(tz);
    if (tz != Py_None && tz != py.utc)
        return 0;
    PyObject *names[7] = {s_year, s_month, s_day, s_hour, s_minute, s_second, s_microsecond};
    unsigned short *fields[7] = {&out->year,   &out->month,  &out->day,        &out->hour,
                                 &out->minute, &out->second, &out->millisecond};
    for (int i = 0; i < 7; i++) {
        PyObject *v = PyObject_GetAttr(when, names[i]);
        if (v == NULL)
            return -1;
        long x = PyLong_AsLong(v);
        Py_DECREF(v);
        if (x == -1 && PyErr_Occurred())
            return -1;
        if (i == 6)
            x /= 1000; /* microseconds cut to milliseconds */
        *fields[i] = (unsigned short)x;
    }
    return 1;
}

/* The UTC reading of a datetime or a Reading, as the helper reads it. */
static int utc_of(PyObject *when, valdrin_time *out, int *is_reading)
{
    *is_reading = PyObject_TypeCheck(when, (PyTypeObject *)py.reading_type);
    if (*is_reading && time_of_tuple(when, out) == 0)
        return 0;
    if (PyErr_Occurred())
        return -1;
    if (!*is_reading && Py_TYPE(when) == (PyTypeObject *)py.datetime_type) {
        int r = time_of_datetime(when, out);
        if (r != 0)
            return r < 0 ? -1 : 0;
    }
    PyObject *t = PyObject_CallFunctionObjArgs(py.utc_reading, when, NULL);
    if (t == NULL)
        return -1;
    int r = time_of_tuple(t, out);
    Py_DECREF(t);
    if (r < 0 && !PyErr_Occurred())
        PyErr_SetString(PyExc_TypeError, "valdrin: the time helper gave no reading");
    return r;
}

/* A Reading, made as tuple.__new__ makes one but without calling it (which
 * would cost as much again as the library's decrypt): the type's own
 * allocation, then its seven fields. */
static PyObject *reading_of(const valdrin_time *t)
{
    if (reading_alloc == NULL) {
        void *slot = PyType_GetSlot((PyTypeObject *)py.reading_type, Py_tp_alloc);
        if (slot == NULL)
            return PyErr_Occurred() ? NULL : PyErr_Format(PyExc_TypeError, "valdrin: Reading has no allocator");
        memcpy(&reading_alloc, &slot, sizeof reading_alloc);
    }
    PyObject *r = reading_alloc((PyTypeObject *)py.reading_type, 7);
    const unsigned short fields[7] = {t->year, t->month, t->day, t->hour, t->minute, t->second, t->millisecond};
    for (Py_ssize_t i = 0; r != NULL && i < 7; i++) {
        PyObject *v = PyLong_FromLong(fields[i]);
        if (v == NULL || PyTuple_SetItem(r, i, v) < 0)
            Py_CLEAR(r);
    }
    return r;
}

/* The str of an ASCII text, else the UnicodeDecodeError decrypt raises
 * (returned). PyUnicode_DecodeASCII checks the bytes as it copies them. */
static PyObject *ascii_or_error(const char *text, int n)
{
    PyObject *r = PyUnicode_DecodeASCII(text, n, NULL);
    if (r != NULL || !PyErr_ExceptionMatches(PyExc_UnicodeDecodeError))
        return r;
    PyErr_Clear();
    PyObject *b = PyBytes_FromStringAndSize(text, n);
    if (b == NULL)
        return NULL;
    PyObject *e = PyObject_CallFunctionObjArgs(py.not_ascii, b, NULL);
    Py_DECREF(b);
    return e;
}

/* ---- the calls the package exports as they are ---- */

/* valdrin_decrypt of one code into out (VALDRIN_TEXT_MAX + 1 bytes): the
 * length, or -1 with the code's error raised. */
static int decrypt_one(PyObject *code, char *out)
{
    char buf[kCodeBuf];
    const char *data;
    Py_ssize_t size;
    PyObject *holder;
    if (ready() < 0 || code_bytes(code, Py_None, buf, &data, &size, &holder) < 0)
        return -1;
    /* A zero byte would cut the code short: valdrin_explain alone reads it.
     * One code keeps the GIL: releasing it around 0.05 us of decoding made a
     * call 10% dearer alone and twelve times dearer with eight threads
     * calling (1.5 us against 0.12), which hand the GIL over at each call.
     * decrypt_many releases it for a batch. */
    int called = memchr(data, 0, (size_t)size) == NULL;
    int n = called ? lib.decrypt(data, out, VALDRIN_TEXT_MAX + 1) : -1;
    Py_XDECREF(holder);
    if (n >= 0)
        return n;
    raise_from(code_error(n, called, code));
    return -1;
}

static PyObject *native_decrypt(PyObject *self, PyObject *code)
{
    (void)self;
    char out[VALDRIN_TEXT_MAX + 1];
    int n = decrypt_one(code, out);
    if (n < 0)
        return NULL;
    PyObject *r = ascii_or_error(out, n);
    return r != NULL && !PyUnicode_Check(r) ? raise_from(r) : r;
}

static PyObject *native_decrypt_bytes(PyObject *self, PyObject *code)
{
    (void)self;
    char out[VALDRIN_TEXT_MAX + 1];
    int n = decrypt_one(code, out);
    return n < 0 ? NULL : PyBytes_FromStringAndSize(out, n);
}

/* Items a batch converts, then decodes with the GIL released, at a time.
 * Each handing over of the GIL costs a thread's wake-up, some tens of
 * microseconds on a busy machine: chunks of 16,384 codes (about a
 * millisecond of decoding) make that small, where chunks of 1,024 kept
 * eight threads at one thread's pace. */
enum { kChunk = 16384 };

/* The status of an item the library is not given: a code with a zero byte,
 * which valdrin_explain reads alone. */
enum { kNotCalled = INT_MIN };

struct item {
    const char *data; /* the code's bytes, NUL-terminated */
    Py_ssize_t size;  /* how many */
    int status;       /* what valdrin_decrypt gave, or kNotCalled */
    char text[VALDRIN_TEXT_MAX + 1];
};

typedef char code_copy[kCodeBuf];

/* Converts items[0, n) of the chunk from first on; copies (of a str the
 * running Python gives no pointer into) go to *copies, made on first need
 * for a chunk of size items, helpers' bytes to holders. */
static int batch_convert(PyObject *list, Py_ssize_t first, Py_ssize_t n, Py_ssize_t size_items, struct item *items,
                         code_copy **copies, PyObject **holders, Py_ssize_t *held)
{
    for (Py_ssize_t i = 0; i < n; i++) {
        PyObject *code = PyList_GetItem(list, first + i);
        struct item *it = &items[i];
        Py_ssize_t size = 0;
        PyObject *holder = NULL;
        if (PyBytes_Check(code)) {
            it->data = PyBytes_AsString(code);
            size = PyBytes_Size(code);
        } else {
            Py_ssize_t n_chars = PyUnicode_Check(code) ? PyUnicode_GetLength(code) : -1;
            const char *p = n_chars >= 0 ? ascii_chars(code, n_chars) : NULL;
            if (p != NULL) {
                it->data = p;
                size = n_chars;
            } else {
                if (*copies == NULL && (*copies = PyMem_Malloc(sizeof **copies * (size_t)size_items)) == NULL) {
                    PyErr_NoMemory();
                    return -1;
                }
                PyObject *index = PyLong_FromSsize_t(first + i);
                int bad = index == NULL || code_bytes(code, index, (*copies)[i], &it->data, &size, &holder) < 0;
                Py_XDECREF(index);
                if (bad)
                    return -1;
                if (holder != NULL && it->data != NULL && size < kCodeBuf) {
                    /* A copy in the chunk's own buffer, the object freed at
                     * once: a batch then holds no more memory than its chunk. */
                    memcpy((*copies)[i], it->data, (size_t)size + 1);
                    it->data = (*copies)[i];
                    Py_CLEAR(holder);
                }
                if (holder != NULL)
                    holders[(*held)++] = holder;
            }
        }
        if (it->data == NULL)
            return -1;
        it->size = size;
    }
    return 0;
}

static PyObject *native_decrypt_many(PyObject *self, PyObject *codes)
{
    (void)self;
    if (ready() < 0)
        return NULL;
    if (PyUnicode_Check(codes) || PyBytes_Check(codes)) { /* one code, which would be read a symbol at a time */
        PyErr_SetString(PyExc_TypeError, "codes must be an iterable of codes, not one code: decrypt() takes one");
        return NULL;
    }
    /* A list of our own: the items stay alive, whatever the caller's list
     * does while the GIL is released. */
    PyObject *list = PySequence_List(codes);
    if (list == NULL)
        return NULL;
    Py_ssize_t count = PyList_Size(list);
    Py_ssize_t chunk = count < kChunk ? count : kChunk;
    PyObject *results = PyList_New(count);
    struct item *items = PyMem_Malloc(sizeof *items * (size_t)(chunk > 0 ? chunk : 1));
    code_copy *copies = NULL;
    PyObject **holders = PyMem_Malloc(sizeof *holders * (size_t)(chunk > 0 ? chunk : 1));
    Py_ssize_t held = 0;
    if (results == NULL || items == NULL || holders == NULL) {
        if (results != NULL)
            PyErr_NoMemory();
        goto fail;
    }
    for (Py_ssize_t first = 0; first < count; first += kChunk) {
        Py_ssize_t n = count - first < kChunk ? count - first : kChunk;
        if (batch_convert(list, first, n, chunk, items, &copies, holders, &held) < 0)
            goto fail;
        Py_BEGIN_ALLOW_THREADS
        for (Py_ssize_t i = 0; i < n; i++) {
            struct item *it = &items[i];
            it->status = memchr(it->data, 0, (size_t)it->size) == NULL
                             ? lib.decrypt(it->data, it->text, sizeof it->text)
                             : kNotCalled;
        }
        Py_END_ALLOW_THREADS
        while (held > 0)
            Py_DECREF(holders[--held]);
        for (Py_ssize_t i = 0; i < n; i++) {
            struct item *it = &items[i];
            PyObject *r = it->status >= 0
                              ? ascii_or_error(it->text, it->status)
                              : code_error(it->status, it->status != kNotCalled, PyList_GetItem(list, first + i));
            if (r == NULL)
                goto fail;
            PyList_SetItem(results, first + i, r);
        }
    }
    PyMem_Free(items);
    PyMem_Free(copies);
    PyMem_Free(holders);
    Py_DECREF(list);
    return results;
fail:
    while (held > 0)
        Py_DECREF(holders[--held]);
    PyMem_Free(items);
    PyMem_Free(copies);
    PyMem_Free(holders);
    Py_DECREF(list);
    Py_XDECREF(results);
    return NULL;
}

static PyObject *code_result(int n, const char *out)
{
    return n < 0 ? raise_from(status_error(n)) : PyUnicode_DecodeASCII(out, n, NULL);
}

static PyObject *native_encrypt(PyObject *self, PyObject *text)
{
    (void)self;
    char out[VALDRIN_CODE_MAX + 1];
    const char *data;
    PyObject *holder;
    if (ready() < 0 || text_bytes(text, &data, &holder) < 0)
        return NULL;
    int n;
    /* The writer waits for the clock to bring a reading that carries the text. */
    Py_BEGIN_ALLOW_THREADS
    n = lib.encrypt(data, out, sizeof out);
    Py_END_ALLOW_THREADS
    Py_XDECREF(holder);
    return code_result(n, out);
}

/* The (text, when) of encrypt_at and encrypt_from: the text's bytes, which
 * *holder keeps, and the UTC reading; -1 with an exception. */
static int text_and_time(PyObject *args, const char *name, const char **data, PyObject **holder, valdrin_time *utc,
                         int *is_reading)
{
    PyObject *text, *when;
    if (!PyArg_UnpackTuple(args, name, 2, 2, &text, &when) || ready() < 0 || text_bytes(text, data, holder) < 0)
        return -1;
    if (utc_of(when, utc, is_reading) < 0) {
        Py_CLEAR(*holder);
        return -1;
    }
    return 0;
}

static PyObject *native_encrypt_at(PyObject *self, PyObject *args)
{
    (void)self;
    char out[VALDRIN_CODE_MAX + 1];
    const char *data;
    PyObject *holder;
    valdrin_time utc;
    int is_reading;
    if (text_and_time(args, "encrypt_at", &data, &holder, &utc, &is_reading) < 0)
        return NULL;
    int n = lib.encrypt_at(data, &utc, out, sizeof out);
    Py_XDECREF(holder);
    return code_result(n, out);
}

static PyObject *native_encrypt_from(PyObject *self, PyObject *args)
{
    (void)self;
    char out[VALDRIN_CODE_MAX + 1];
    const char *data;
    PyObject *holder;
    valdrin_time from, used;
    int is_reading;
    if (text_and_time(args, "encrypt_from", &data, &holder, &from, &is_reading) < 0)
        return NULL;
    int n = lib.encrypt_from(data, &from, &used, out, sizeof out);
    Py_XDECREF(holder);
    if (n < 0)
        return raise_from(status_error(n));
    PyObject *t;
    if (is_reading) {
        t = reading_of(&used);
    } else if (used.year > 9999) { /* datetime.MAXYEAR: no datetime holds it */
        PyObject *r = reading_of(&from);
        if (r == NULL)
            return NULL;
        PyObject *e = PyObject_CallFunctionObjArgs(py.past_datetime, r, NULL);
        Py_DECREF(r);
        return raise_from(e);
    } else {
        PyObject *a = Py_BuildValue("(HHHHHHlO)", used.year, used.month, used.day, used.hour, used.minute, used.second,
                                    (long)used.millisecond * 1000, py.utc);
        t = a == NULL ? NULL : PyObject_Call(py.datetime_type, a, NULL);
        Py_XDECREF(a);
    }
    if (t == NULL)
        return NULL;
    PyObject *code = PyUnicode_DecodeASCII(out, n, NULL);
    if (code == NULL) {
        Py_DECREF(t);
        return NULL;
    }
    PyObject *r = PyTuple_Pack(2, code, t);
    Py_DECREF(code);
    Py_DECREF(t);
    return r;
}

/* ---- the raw calls the package's functions wrap ---- */

static int bytes_arg(PyObject *o, const char **data, Py_ssize_t *size)
{
    if (!PyBytes_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "valdrin._native: bytes expected");
        return -1;
    }
    *data = PyBytes_AsString(o);
    *size = PyBytes_Size(o);
    return *data == NULL ? -1 : 0;
}

static int params_arg(PyObject *args, valdrin_params *p)
{
    return PyArg_ParseTuple(args, "(iii)", &p->key, &p->multiplier, &p->addend) ? 0 : -1;
}

/* inspect(code) -> (key, multiplier, addend), the code checked as decrypt checks it. */
static PyObject *native_inspect(PyObject *self, PyObject *code)
{
    (void)self;
    char buf[kCodeBuf];
    const char *data;
    Py_ssize_t size;
    PyObject *holder;
    if (ready() < 0 || code_bytes(code, Py_None, buf, &data, &size, &holder) < 0)
        return NULL;
    valdrin_params p;
    int called = memchr(data, 0, (size_t)size) == NULL;
    int n = called ? lib.inspect(data, &p) : -1;
    Py_XDECREF(holder);
    if (n < 0)
        return raise_from(code_error(n, called, code));
    return Py_BuildValue("(iii)", p.key, p.multiplier, p.addend);
}

/* A list of Readings of n valdrin_times. */
static PyObject *readings_list(const valdrin_time *t, int n)
{
    PyObject *r = PyList_New(n);
    for (int i = 0; r != NULL && i < n; i++) {
        PyObject *item = reading_of(&t[i]);
        if (item == NULL) {
            Py_CLEAR(r);
            break;
        }
        PyList_SetItem(r, i, item);
    }
    return r;
}

/* readings((key, multiplier, addend)) -> list of Reading */
static PyObject *native_readings(PyObject *self, PyObject *args)
{
    (void)self;
    valdrin_params p;
    if (params_arg(args, &p) < 0 || ready() < 0)
        return NULL;
    int count = lib.readings(&p, NULL, 0);
    if (count < 0)
        return raise_from(status_error(count));
    valdrin_time *found = PyMem_Malloc(sizeof *found * (size_t)(count > 0 ? count : 1));
    if (found == NULL)
        return PyErr_NoMemory();
    int got;
    /* A header given by a thousand readings takes microseconds to list. */
    Py_BEGIN_ALLOW_THREADS
    got = lib.readings(&p, found, (size_t)count);
    Py_END_ALLOW_THREADS
    if (got < 0) {
        PyMem_Free(found);
        return raise_from(status_error(got));
    }
    if (got > count)
        got = count;
    PyObject *r = readings_list(found, got);
    PyMem_Free(found);
    return r;
}

/* explain(data: bytes) -> (status, field, position, length, sentence: bytes) */
static PyObject *native_explain(PyObject *self, PyObject *arg)
{
    (void)self;
    const char *data;
    Py_ssize_t size;
    if (bytes_arg(arg, &data, &size) < 0 || ready() < 0)
        return NULL;
    valdrin_diagnosis d;
    char out[VALDRIN_SENTENCE_SIZE];
    int n = lib.explain(data, (size_t)size, &d, out, sizeof out);
    if (n < 0)
        return raise_from(status_error(n));
    return Py_BuildValue("(iiiiy#)", d.status, d.field, d.position, d.length, out, (Py_ssize_t)n);
}

/* suspect(text) -> int */
static PyObject *native_suspect(PyObject *self, PyObject *text)
{
    (void)self;
    const char *data;
    PyObject *holder;
    if (ready() < 0 || text_bytes(text, &data, &holder) < 0)
        return NULL;
    int n = lib.suspect(data);
    Py_XDECREF(holder);
    return n < 0 ? raise_from(status_error(n)) : PyLong_FromLong(n);
}

/* suggest(data: bytes without a zero, max) -> list of (code, text: bytes, edit, position) */
static PyObject *native_suggest(PyObject *self, PyObject *args)
{
    (void)self;
    PyObject *arg;
    Py_ssize_t max;
    const char *data;
    Py_ssize_t size;
    if (!PyArg_ParseTuple(args, "On", &arg, &max) || bytes_arg(arg, &data, &size) < 0 || ready() < 0)
        return NULL;
    if (max < 0 || (size_t)size != strlen(data)) {
        PyErr_SetString(PyExc_ValueError, "valdrin._native.suggest: a code without a zero byte, and max >= 0");
        return NULL;
    }
    int count;
    /* Every edit of a long code is tried: over a hundred microseconds. */
    Py_BEGIN_ALLOW_THREADS
    count = lib.suggest(data, NULL, 0);
    Py_END_ALLOW_THREADS
    if (count < 0)
        return raise_from(status_error(count));
    if (count > max)
        count = (int)max;
    valdrin_suggestion *found = PyMem_Malloc(sizeof *found * (size_t)(count > 0 ? count : 1));
    if (found == NULL)
        return PyErr_NoMemory();
    int got;
    Py_BEGIN_ALLOW_THREADS
    got = lib.suggest(data, found, (size_t)count);
    Py_END_ALLOW_THREADS
    if (got < 0) {
        PyMem_Free(found);
        return raise_from(status_error(got));
    }
    if (got > count)
        got = count;
    PyObject *r = PyList_New(got);
    for (int i = 0; r != NULL && i < got; i++) {
        PyObject *item = Py_BuildValue("(yyii)", found[i].code, found[i].text, found[i].edit, found[i].position);
        if (item == NULL) {
            Py_CLEAR(r);
            break;
        }
        PyList_SetItem(r, i, item);
    }
    PyMem_Free(found);
    return r;
}

/* likely((key, multiplier, addend), now: Reading) -> list of Reading */
static PyObject *native_likely(PyObject *self, PyObject *args)
{
    (void)self;
    PyObject *params, *now;
    valdrin_params p;
    valdrin_time t, found[VALDRIN_LIKELY_MAX];
    if (!PyArg_ParseTuple(args, "OO", &params, &now) || ready() < 0)
        return NULL;
    if (!PyArg_ParseTuple(params, "iii", &p.key, &p.multiplier, &p.addend))
        return NULL;
    if (time_of_tuple(now, &t) < 0) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_TypeError, "valdrin._native.likely: now must be a reading");
        return NULL;
    }
    int count = lib.likely(&p, &t, found, VALDRIN_LIKELY_MAX);
    if (count < 0)
        return raise_from(status_error(count));
    if (count > VALDRIN_LIKELY_MAX)
        count = VALDRIN_LIKELY_MAX;
    return readings_list(found, count);
}

/* time_from_text(data: bytes without a zero) -> (status, Reading or None, position) */
static PyObject *native_time_from_text(PyObject *self, PyObject *arg)
{
    (void)self;
    const char *data;
    Py_ssize_t size;
    if (bytes_arg(arg, &data, &size) < 0 || ready() < 0)
        return NULL;
    if ((size_t)size != strlen(data)) {
        PyErr_SetString(PyExc_ValueError, "valdrin._native.time_from_text: a text without a zero byte");
        return NULL;
    }
    valdrin_time t;
    int position = 0;
    int status = lib.time_from_text(data, &t, &position);
    PyObject *reading = status < 0 ? (Py_INCREF(Py_None), Py_None) : reading_of(&t);
    if (reading == NULL)
        return NULL;
    PyObject *r = Py_BuildValue("(iOi)", status, reading, position);
    Py_DECREF(reading);
    return r;
}

/* time_to_text(reading) -> str, or None for no calendar time */
static PyObject *native_time_to_text(PyObject *self, PyObject *arg)
{
    (void)self;
    valdrin_time t;
    if (ready() < 0)
        return NULL;
    if (time_of_tuple(arg, &t) < 0) {
        if (PyErr_Occurred())
            return NULL;
        Py_RETURN_NONE;
    }
    char out[VALDRIN_TIME_TEXT_SIZE];
    int n = lib.time_to_text(&t, out, sizeof out);
    if (n <= 0)
        Py_RETURN_NONE;
    return PyUnicode_DecodeASCII(out, n, NULL);
}

static PyObject *native_strerror(PyObject *self, PyObject *arg)
{
    (void)self;
    int status = (int)PyLong_AsLong(arg);
    if (PyErr_Occurred() || ready() < 0)
        return NULL;
    const char *s = lib.strerror(status);
    return PyUnicode_DecodeASCII(s, (Py_ssize_t)strlen(s), "replace");
}

static PyObject *native_version(PyObject *self, PyObject *unused)
{
    (void)self;
    (void)unused;
    if (ready() < 0)
        return NULL;
    const char *s = lib.version();
    return PyUnicode_DecodeASCII(s, (Py_ssize_t)strlen(s), "replace");
}

/* load(path, version or None) -> the library's version. The library's calls
 * are taken when its version is the one asked for (any, for None); else it
 * is closed again and the version returned tells why. OSError when it cannot
 * be opened, AttributeError naming a call it lacks. */
static PyObject *native_load(PyObject *self, PyObject *args)
{
    (void)self;
    PyObject *path_obj, *want;
    if (!PyArg_ParseTuple(args, "UO", &path_obj, &want))
        return NULL;
    if (lib_handle != NULL)
        return PyUnicode_DecodeASCII(lib.version(), (Py_ssize_t)strlen(lib.version()), "replace");
    PyObject *path_bytes = PyUnicode_EncodeFSDefault(path_obj);
    if (path_bytes == NULL)
        return NULL;
    void *h = dlopen(PyBytes_AsString(path_bytes), RTLD_NOW | RTLD_LOCAL);
    Py_DECREF(path_bytes);
    if (h == NULL) {
        const char *why = dlerror();
        PyErr_SetString(PyExc_OSError, why != NULL ? why : "cannot be opened");
        return NULL;
    }
    static const char *const names[] = {"valdrin_encrypt_at", "valdrin_encrypt",        "valdrin_encrypt_from",
                                        "valdrin_decrypt",    "valdrin_inspect",        "valdrin_readings",
                                        "valdrin_suspect",    "valdrin_suggest",        "valdrin_likely",
                                        "valdrin_explain",    "valdrin_time_from_text", "valdrin_time_to_text",
                                        "valdrin_strerror",   "valdrin_version",        "valdrin_read_line",
                                        "valdrin_read_next",  "valdrin_record"};
    void *calls[sizeof names / sizeof names[0]];
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        calls[i] = dlsym(h, names[i]);
        if (calls[i] == NULL) {
            dlclose(h);
            PyErr_Format(PyExc_AttributeError, "undefined symbol: %s", names[i]);
            return NULL;
        }
    }
    /* The table is filled from the array in the order of names. */
    _Static_assert(sizeof lib == sizeof calls, "one name per call of the table");
    struct calls found;
    memcpy(&found, calls, sizeof found);
    const char *version = found.version();
    PyObject *v = PyUnicode_DecodeASCII(version, (Py_ssize_t)strlen(version), "replace");
    if (v == NULL) {
        dlclose(h);
        return NULL;
    }
    if (want != Py_None && PyObject_RichCompareBool(v, want, Py_EQ) != 1) {
        dlclose(h);
        return v;
    }
    lib = found;
    lib_handle = h;
    return v;
}

/* read_records(data: bytes, flags, now: Reading or None, number, more) ->
 * (records, taken, number): the JSON records of the items of data, read
 * with valdrin_read_next from its start, with the GIL released; taken is
 * how many bytes they took (the caller keeps the rest, and gives it again
 * with more text), number how many lines were read, counting on from the
 * number given. Blank lines are no items: they have no record, and count. A
 * line too long to read is refused by its whole length, as the library
 * names it: with more, one whose line feed is not in data yet waits. */
struct records {
    char *data;   /* the records, one after another */
    size_t size;  /* bytes used */
    size_t cap;   /* bytes there */
    size_t *ends; /* where each ends */
    size_t count, ends_cap;
};

static int add_record(struct records *r, const char *text, size_t n)
{
    if (r->size + n > r->cap) {
        size_t cap = r->cap * 2 > r->size + n ? r->cap * 2 : r->size + n + 4096;
        char *grown = realloc(r->data, cap);
        if (grown == NULL)
            return -1;
        r->data = grown;
        r->cap = cap;
    }
    if (r->count == r->ends_cap) {
        size_t cap = r->ends_cap * 2 + 64;
        size_t *grown = realloc(r->ends, cap * sizeof *grown);
        if (grown == NULL)
            return -1;
        r->ends = grown;
        r->ends_cap = cap;
    }
    memcpy(r->data + r->size, text, n);
    r->size += n;
    r->ends[r->count++] = r->size;
    return 0;
}

static PyObject *native_read_records(PyObject *self, PyObject *args)
{
    (void)self;
    const char *data;
    Py_ssize_t size;
    unsigned int flags;
    PyObject *now_obj;
    unsigned long long number;
    int more;
    if (!PyArg_ParseTuple(args, "y#IOKp", &data, &size, &flags, &now_obj, &number, &more) || ready() < 0)
        return NULL;
    valdrin_time now;
    const valdrin_time *now_p = NULL;
    if (now_obj != Py_None) {
        if (time_of_tuple(now_obj, &now) < 0)
            return PyErr_Occurred() ? NULL : PyErr_Format(PyExc_TypeError, "read_records: now must be a Reading");
        now_p = &now;
    }
    if (more)
        flags |= VALDRIN_READ_MORE;
    valdrin_verdict *v = malloc(sizeof *v);
    char *record = malloc(VALDRIN_RECORD_SIZE);
    struct records r = {NULL, 0, 0, NULL, 0, 0};
    size_t taken = 0;
    int status = 0, out_of_memory = v == NULL || record == NULL;
    Py_BEGIN_ALLOW_THREADS
    while (!out_of_memory) {
        const char *at = data + taken;
        size_t left = (size_t)size - taken;
        int n = lib.read_next(at, left, now_p, flags, v);
        if (n <= 0) {
            status = n;
            break;
        }
        size_t item = (size_t)n;
        if (v->status == VALDRIN_E_LINE_LENGTH && !v->ended) {
            const char *lf = memchr(at + item, '\n', left - item);
            if (lf == NULL && more)
                break; /* its end is still to come */
            size_t rest = lf != NULL ? (size_t)(lf - (at + item)) : left - item;
            lib.read_line(at, item + rest, now_p, flags & ~(unsigned)VALDRIN_READ_MORE, v);
            item += rest + (lf != NULL);
        }
        if (!v->blank) {
            int len = lib.record(v, "line", (size_t)number + 1, 0, record, VALDRIN_RECORD_SIZE);
            if (len < 0) {
                status = len;
                break;
            }
            out_of_memory = add_record(&r, record, (size_t)len) < 0;
        }
        number += (unsigned long long)(v->lines > 0 ? v->lines : 1);
        taken += item;
    }
    Py_END_ALLOW_THREADS
    free(v);
    free(record);
    PyObject *list = NULL;
    if (out_of_memory)
        PyErr_NoMemory();
    else if (status < 0)
        raise_from(status_error(status));
    else
        list = PyList_New((Py_ssize_t)r.count);
    for (size_t i = 0, start = 0; list != NULL && i < r.count; start = r.ends[i++]) {
        PyObject *one = PyUnicode_DecodeUTF8(r.data + start, (Py_ssize_t)(r.ends[i] - start), "replace");
        if (one == NULL)
            Py_CLEAR(list);
        else
            PyList_SetItem(list, (Py_ssize_t)i, one);
    }
    free(r.data);
    free(r.ends);
    if (list == NULL)
        return NULL;
    PyObject *result = Py_BuildValue("(OnK)", list, (Py_ssize_t)taken, number);
    Py_DECREF(list);
    return result;
}

/* library_time(what, items: list of bytes, reading, repeat) -> the best of
 * repeat runs, in nanoseconds an item, of the library's own call over the
 * items, from C: "decrypt" (items are codes) or "encrypt_from" (texts, from
 * reading). bench.py shows it beside the binding's figures, from the same
 * run and the same inputs. */
static double now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static PyObject *native_library_time(PyObject *self, PyObject *args)
{
    (void)self;
    const char *what;
    PyObject *list, *reading;
    int repeat;
    valdrin_time from;
    if (!PyArg_ParseTuple(args, "sO!Oi", &what, &PyList_Type, &list, &reading, &repeat) || ready() < 0)
        return NULL;
    int decrypt = strcmp(what, "decrypt") == 0;
    if (!decrypt && strcmp(what, "encrypt_from") != 0)
        return PyErr_Format(PyExc_ValueError, "library_time: no call %s", what);
    if (time_of_tuple(reading, &from) < 0)
        return PyErr_Occurred() ? NULL : PyErr_Format(PyExc_TypeError, "library_time: a Reading");
    Py_ssize_t n = PyList_Size(list);
    const char **data = PyMem_Malloc(sizeof *data * (size_t)(n > 0 ? n : 1));
    if (data == NULL)
        return PyErr_NoMemory();
    for (Py_ssize_t i = 0; i < n; i++) {
        data[i] = PyBytes_AsString(PyList_GetItem(list, i));
        if (data[i] == NULL) {
            PyMem_Free(data);
            return NULL;
        }
    }
    double best = 0;
    Py_BEGIN_ALLOW_THREADS
    for (int r = 0; r < repeat; r++) {
        char out[VALDRIN_CODE_MAX + 1];
        valdrin_time used;
        double start = now_ns();
        for (Py_ssize_t i = 0; i < n; i++)
            if (decrypt)
                lib.decrypt(data[i], out, sizeof out);
            else
                lib.encrypt_from(data[i], &from, &used, out, sizeof out);
        double took = (now_ns() - start) / (double)(n > 0 ? n : 1);
        if (r == 0 || took < best)
            best = took;
    }
    Py_END_ALLOW_THREADS
    PyMem_Free(data);
    return PyFloat_FromDouble(best);
}

/* str_pointers(on) -> whether it was on: the tests run the copy of a str
 * that Python 3.8 and 3.9 take on every Python, by turning the pointer off. */
static const char *(*found_as_utf8)(PyObject *, Py_ssize_t *);

static PyObject *native_str_pointers(PyObject *self, PyObject *on)
{
    (void)self;
    int was = as_utf8 != NULL;
    int want = PyObject_IsTrue(on);
    if (want < 0)
        return NULL;
    as_utf8 = want ? found_as_utf8 : NULL;
    return PyBool_FromLong(was);
}

static PyObject *native_loaded(PyObject *self, PyObject *unused)
{
    (void)self;
    (void)unused;
    return PyBool_FromLong(lib_handle != NULL);
}

/* setup(load, code_data, text_data, code_error, status_error, not_ascii,
 *       utc_reading, past_datetime, Reading, datetime, utc) */
static PyObject *native_setup(PyObject *self, PyObject *args)
{
    (void)self;
    PyObject *given[11];
    if (!PyArg_UnpackTuple(args, "setup", 11, 11, &given[0], &given[1], &given[2], &given[3], &given[4], &given[5],
                           &given[6], &given[7], &given[8], &given[9], &given[10]))
        return NULL;
    PyObject **slots[11] = {&py.load,         &py.code_data,     &py.text_data,   &py.code_error,
                            &py.status_error, &py.not_ascii,     &py.utc_reading, &py.past_datetime,
                            &py.reading_type, &py.datetime_type, &py.utc};
    for (int i = 0; i < 11; i++) {
        PyObject *old = *slots[i];
        reading_alloc = NULL; /* taken again from the Reading given */
        Py_INCREF(given[i]);
        *slots[i] = given[i];
        Py_XDECREF(old);
    }
    Py_RETURN_NONE;
}

static PyMethodDef methods[] = {
    {"decrypt", native_decrypt, METH_O,
     "decrypt(code) -> str\n\nThe text of a code string, as str.\n\n"
     "As decrypt_bytes(); a text with bytes outside ASCII raises UnicodeDecodeError (the code itself is sound: "
     "use decrypt_bytes)."},
    {"decrypt_bytes", native_decrypt_bytes, METH_O,
     "decrypt_bytes(code) -> bytes\n\nThe text of a code string, as bytes.\n\n"
     "Rejects, with ValdrinError, whatever no writer makes: a length other than 39 + 3n (n up to 73), a character "
     "that is not a code symbol, a header or body no writer produces; the error's diagnosis names the symbols at "
     "fault (see check()). White space around the code is not stripped: it is not part of a code. The error's "
     "message is the library's sentence (explain())."},
    {"decrypt_many", native_decrypt_many, METH_O,
     "decrypt_many(codes) -> list\n\nThe texts of many code strings, in one call into the library per batch, with "
     "the GIL released while it decodes.\n\n"
     "codes is any iterable of codes (str or bytes, as decrypt() takes them). The result has one item per code, "
     "in order: the text as str, as decrypt() gives it, or, where decrypt() would raise, the exception itself "
     "(a ValdrinError for a rejected code, a UnicodeDecodeError for a text outside ASCII), so one bad code spoils "
     "nothing else. An item of another type raises TypeError for the whole call."},
    {"encrypt", native_encrypt, METH_O,
     "encrypt(text) -> str\n\nThe code string of text at the current UTC time.\n\n"
     "text is a str of ASCII characters or bytes, 0 to 73 of them. The same text gives a different code each "
     "time; every one decrypts to it. It waits for the clock to bring a millisecond that carries the text; for "
     "many texts, encrypt_from() waits for none."},
    {"encrypt_at", native_encrypt_at, METH_VARARGS,
     "encrypt_at(text, when) -> str\n\nThe code string of text made at the UTC time when: one attempt.\n\n"
     "when is a datetime or a Reading (which holds the years past 9999 too). A timezone-aware datetime is "
     "converted to UTC; a naive one is taken as UTC already (not as local time). Microseconds are cut to "
     "milliseconds. The same text at the same time always gives the same code. Raises ValdrinError with "
     "Status.E_NOT_CARRIED when the time does not carry the text (another millisecond will; see encrypt_from()), "
     "and Status.E_CLOCK for no calendar time or a year outside 1601 to 30827."},
    {"encrypt_from", native_encrypt_from, METH_VARARGS,
     "encrypt_from(text, when) -> (str, datetime or Reading)\n\n"
     "The code string of text at the first millisecond at or after when that carries it, and that time, of the "
     "type of when: an aware UTC datetime for a datetime, a Reading for a Reading.\n\n"
     "when is taken as encrypt_at() takes it, and the code is the one encrypt_at() makes at the time returned: "
     "reproducible, with no wait on a clock. Raises ValdrinError with Status.E_NOT_CARRIED only when no "
     "millisecond within 60 seconds carries the text, or none before the calendar ends: for a datetime, at the "
     "end of 9999, the last year a datetime holds (a Reading goes on to 30827)."},
    {"inspect", native_inspect, METH_O, NULL},
    {"readings", native_readings, METH_VARARGS, NULL},
    {"explain", native_explain, METH_O, NULL},
    {"suspect", native_suspect, METH_O, NULL},
    {"suggest", native_suggest, METH_VARARGS, NULL},
    {"likely", native_likely, METH_VARARGS, NULL},
    {"time_from_text", native_time_from_text, METH_O, NULL},
    {"time_to_text", native_time_to_text, METH_O, NULL},
    {"strerror", native_strerror, METH_O, NULL},
    {"version", native_version, METH_NOARGS, NULL},
    {"load", native_load, METH_VARARGS, NULL},
    {"loaded", native_loaded, METH_NOARGS, NULL},
    {"str_pointers", native_str_pointers, METH_O, NULL},
    {"library_time", native_library_time, METH_VARARGS, NULL},
    {"read_records", native_read_records, METH_VARARGS, NULL},
    {"setup", native_setup, METH_VARARGS, NULL},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT,
                                    "valdrin._native",
                                    "The calls of libvaldrin, for the valdrin package.",
                                    -1,
                                    methods,
                                    NULL,
                                    NULL,
                                    NULL,
                                    NULL};

PyMODINIT_FUNC PyInit__native(void);

PyMODINIT_FUNC PyInit__native(void)
{
    struct {
        PyObject **slot;
        const char *name;
    } names[] = {{&s_tzinfo, "tzinfo"}, {&s_year, "year"},     {&s_month, "month"},   {&s_day, "day"},
                 {&s_hour, "hour"},     {&s_minute, "minute"}, {&s_second, "second"}, {&s_microsecond, "microsecond"}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++)
        if (*names[i].slot == NULL && (*names[i].slot = PyUnicode_InternFromString(names[i].name)) == NULL)
            return NULL;
    PyObject *info = PySys_GetObject("version_info"); /* borrowed */
    PyObject *minor = info != NULL ? PySequence_GetItem(info, 1) : NULL;
    if (minor != NULL && PyLong_AsLong(minor) >= 10) {
        void *call = dlsym(RTLD_DEFAULT, "PyUnicode_AsUTF8AndSize");
        memcpy(&found_as_utf8, &call, sizeof found_as_utf8);
        as_utf8 = found_as_utf8;
    }
    Py_XDECREF(minor);
    PyErr_Clear();
    return PyModule_Create(&module);
}
