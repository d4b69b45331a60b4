/* Wenkit: converts Chinese text between UTF-16LE, UTF-16BE, UTF-8, GBK, Big5
 * and GB18030, and between the traditional and the simplified typeface.
 *
 *   wenkit_converter* c = wenkit_open(NULL, "BIG5", NULL);
 *   size_t n;
 *   char* out = wenkit_convert(c, text, length, &n);
 *   wenkit_free(out);
 *   wenkit_close(c);
 *
 * With the defaults a conversion gives exactly the bytes the wenkit program
 * writes for a file of the same content, run with fresh settings and the
 * shipped phrase data, which the library carries inside.
 *
 * A text too large to hold, or one that arrives in parts (a socket, a pipe),
 * goes through wenkit_feed a part at a time and ends with wenkit_finish:
 *
 *   while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
 *     char* out = wenkit_feed(c, buffer, got, &n);   (NULL: see wenkit_error)
 *     fwrite(out, 1, n, stdout);
 *     wenkit_free(out);
 *   }
 *   char* out = wenkit_finish(c, &n); ...
 *
 * A converter is used from one thread at a time; different converters may
 * be used from different threads at once. Every function that can fail
 * returns NULL when it does and leaves a message for wenkit_error on the
 * calling thread; wenkit_free, wenkit_close, wenkit_error and
 * wenkit_version cannot fail. */
#ifndef WENKIT_WENKIT_H
#define WENKIT_WENKIT_H

#include <stddef.h>

#include <wenkit/version.h> /* WENKIT_VERSION: the release, as a string */

#if defined(__GNUC__)
#define WENKIT_API __attribute__((visibility("default")))
#else
#define WENKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct wenkit_converter wenkit_converter;

/* Options of wenkit_open_with, or-ed together. */
#define WENKIT_HTML 0x1u         /* rewrite the charset that HTML meta tags declare */
#define WENKIT_NCR 0x2u          /* decode decimal numeric character references (&#26085;) */
#define WENKIT_NO_UTF8_MARK 0x4u /* no byte-order mark EF BB BF before UTF8 output */

/* code_in: "ULE", "UBE", "UTF8", "GBK", "BIG5", "GB18030", or NULL to detect
 * each input as the program does (an input that detection cannot tell is read
 * as GBK; GBK input reads GB18030's four-byte codes too). code_out: one of
 * the six. The names other tools use are taken too: UTF-16LE, UTF-16BE,
 * UTF-8, CP936, GB2312, WINDOWS-936 (GBK), CP950, WINDOWS-950 (BIG5). Code
 * names are matched without regard to case.
 * face: "Traditional", "Simplified", "Default" or their first letters, in
 * any case, or NULL for the default of code_out: Traditional for BIG5,
 * Simplified for GBK, Default otherwise. BIG5 output never carries the
 * simplified typeface: Simplified with BIG5 gives Traditional.
 * NULL on a bad argument. */
WENKIT_API wenkit_converter* wenkit_open(const char* code_in, const char* code_out,
                                         const char* face);

/* The same with options (WENKIT_HTML, ...) and data_dir: NULL for the
 * shipped phrase data, or a folder holding the caller's own gbfix.dat and
 * b5fix.dat. Only the file the face needs is read (b5fix.dat for T,
 * gbfix.dat for S, none for D), once, here; the phrase set is built in
 * memory, and nothing is written to the folder. An empty data_dir is
 * refused. NULL when that file cannot be read or is malformed. */
WENKIT_API wenkit_converter* wenkit_open_with(const char* code_in, const char* code_out,
                                              const char* face, unsigned options,
                                              const char* data_dir);

/* The same with the caller's own phrases: user_phrases, NULL for none, names
 * a UTF-8 file of the data files' line format (as the program reads
 * traditional.txt for T and simplified.txt for S), whose phrases stand above
 * the phrase data on every output. It is read once, here, when the face is
 * T or S. An empty user_phrases is refused; NULL too when the file cannot be
 * read (a data-file error). */
WENKIT_API wenkit_converter* wenkit_open_with_phrases(const char* code_in, const char* code_out,
                                                      const char* face, unsigned options,
                                                      const char* data_dir,
                                                      const char* user_phrases);

/* Converts length bytes of input. Returns the output, allocated for the
 * caller and followed by one NUL byte that *out_length does not count (the
 * output may hold NUL bytes of its own); free it with wenkit_free. input
 * may be NULL when length is 0; out_length may be NULL. NULL on error. */
WENKIT_API char* wenkit_convert(wenkit_converter* c, const char* input, size_t length,
                                size_t* out_length);

/* The next length bytes of a text that comes in parts, converted as far as
 * they can be without the parts still to come; the rest is held in c until
 * the next call: a line not yet ended, an HTML tag or a numeric reference not
 * yet closed (with those options), and, when the input is detected, the
 * start of the text until detection can tell its code (a few kilobytes of
 * Chinese text; a text without a mark that reads as UTF-16 is held whole,
 * since only its whole size tells). The output is allocated and ends as
 * wenkit_convert's does; it may be empty. Parts of any sizes give, joined
 * with wenkit_finish's output, exactly wenkit_convert's output for the whole
 * text. wenkit_convert on c meanwhile leaves the text being fed alone. On
 * failure the text fed so far is dropped and the next call begins a new one.
 * NULL on error. */
WENKIT_API char* wenkit_feed(wenkit_converter* c, const char* input, size_t length,
                             size_t* out_length);

/* Converts what c holds of the text being fed, and readies c for a new
 * text. A text fed no bytes at all gives what wenkit_convert gives for no
 * bytes (the mark of code_out, if it has one). NULL on error. */
WENKIT_API char* wenkit_finish(wenkit_converter* c, size_t* out_length);

/* The library's version, "1.3" for instance: WENKIT_VERSION of the library
 * that runs, which may be newer than the header a program was built with. */
WENKIT_API const char* wenkit_version(void);

/* Frees an output of wenkit_convert, wenkit_feed or wenkit_finish; NULL is
 * ignored. */
WENKIT_API void wenkit_free(char* output);

/* Closes a converter; NULL is ignored. */
WENKIT_API void wenkit_close(wenkit_converter* c);

/* The message of the last failed call on this thread, or "" when none
 * failed yet. Valid until the next failing call on this thread. */
WENKIT_API const char* wenkit_error(void);

/* What the last failed call on this thread failed on. */
#define WENKIT_ERROR_NONE 0      /* no call failed yet */
#define WENKIT_ERROR_ARGUMENT 1  /* a bad code name, face, option, data_dir or pointer */
#define WENKIT_ERROR_DATA_FILE 2 /* a phrase data file of data_dir: unreadable or no phrase data;
                                  * the user_phrases file unreadable */
#define WENKIT_ERROR_TEXT 3      /* the text: a numeric reference whose number is no integer */
#define WENKIT_ERROR_MEMORY 4    /* out of memory */
#define WENKIT_ERROR_OTHER 5     /* anything else */
WENKIT_API int wenkit_error_kind(void);

/* For WENKIT_ERROR_DATA_FILE, the errno of the read that failed (ENOENT,
 * EACCES, ...); 0 when the file was read but is no phrase data, or is no
 * regular file, and for every other kind. */
WENKIT_API int wenkit_error_errno(void);

/* The code name that detection gives for length bytes of input: "ULE",
 * "UBE", "UTF8", "BIG5", or "GBK", which is also the answer when detection
 * cannot tell (as the program reads such a file). NULL on error. */
WENKIT_API const char* wenkit_detect(const char* input, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* WENKIT_WENKIT_H */
