/* The library as a C program uses it: the installed header, the shared
 * library. Each conversion is compared byte for byte with what the built
 * program writes for a file of the same content, run in a scratch folder
 * with fresh settings and the shipped phrase data; then the errors, and two
 * converters on two threads at once.
 *
 *   api_test PROGRAM SOURCE_DIR */
#define _GNU_SOURCE
#include <ftw.h>
#include <pthread.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wenkit/wenkit.h"

static const char* program;
static const char* sourceDir;
static char scratch[64];
static int failures;

static void Fail(const char* what, const char* detail) {
  printf("FAIL: %s: %s\n", what, detail);
  ++failures;
}

typedef struct {
  char* data;
  size_t size;
} Bytes;

static Bytes ReadAll(const char* path) {
  Bytes b = {NULL, 0};
  FILE* f = fopen(path, "rb");
  if (!f) return b;
  size_t capacity = 4096;
  b.data = malloc(capacity);
  size_t n;
  while ((n = fread(b.data + b.size, 1, capacity - b.size, f)) > 0) {
    b.size += n;
    if (b.size == capacity) b.data = realloc(b.data, capacity *= 2);
  }
  fclose(f);
  return b;
}

static void WriteAll(const char* path, const char* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s\n", path);
    exit(2);
  }
}

typedef struct {
  char text[512];
} Path;

static Path Join(const char* dir, const char* name) {
  Path p;
  if ((size_t)snprintf(p.text, sizeof p.text, "%s/%s", dir, name) >= sizeof p.text) {
    fprintf(stderr, "path too long: %s/%s\n", dir, name);
    exit(2);
  }
  return p;
}

static void CopyFile(const char* from, const char* to) {
  Bytes b = ReadAll(from);
  if (!b.data) {
    fprintf(stderr, "cannot read %s\n", from);
    exit(2);
  }
  WriteAll(to, b.data, b.size);
  free(b.data);
  chmod(to, 0755);
}

/* Program folders, each a copy of the program with phrase data beside it. */
enum Folder { kShipped, kNoMark, kOwnData, kFolders };
static const char* kFolderNames[kFolders] = {"shipped", "nomark", "own"};

/* The caller's own phrase data: 幹淨 becomes 潔淨 in Big5 text and 头发
 * becomes 頭髮 again in GBK text, neither of which the shipped sets do. */
static const char kOwnB5fix[] = "own\r\nset\r\n\xb7\x46\xb2\x62,\xbc\xe4\xb2\x62\r\n";
static const char kOwnGbfix[] = "own\r\nset\r\n\xcd\xb7\xb7\xa2,\xee\x5e\xf3\x8c\r\n";

static void MakeFolders(void) {
  const Path resources = Join(sourceDir, "resources");
  for (int f = 0; f < kFolders; ++f) {
    const Path dir = Join(scratch, kFolderNames[f]);
    mkdir(dir.text, 0755);
    CopyFile(program, Join(dir.text, "wenkit").text);
    if (f == kOwnData) {
      WriteAll(Join(dir.text, "b5fix.dat").text, kOwnB5fix, sizeof kOwnB5fix - 1);
      WriteAll(Join(dir.text, "gbfix.dat").text, kOwnGbfix, sizeof kOwnGbfix - 1);
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      const char* dat = k == 0 ? "gbfix.dat" : "b5fix.dat";
      CopyFile(Join(resources.text, dat).text, Join(dir.text, dat).text);
    }
  }
  static const char kNoMarkIni[] = "[Data]\r\nAddBOMtoUTF8=0\r\n";
  WriteAll(Join(Join(scratch, "nomark").text, "Wenkit.ini").text, kNoMarkIni,
           sizeof kNoMarkIni - 1);
  mkdir(Join(scratch, "work").text, 0755);
}

/* Runs a program folder's copy in the work folder; its exit code, or -1. */
static int RunProgram(enum Folder folder, char* const args[]) {
  Path exe = Join(Join(scratch, kFolderNames[folder]).text, "wenkit");
  const Path work = Join(scratch, "work");
  char* argv[12] = {exe.text};
  for (int i = 0; args[i]; ++i) argv[i + 1] = args[i];
  fflush(stdout); /* or the child would write this process's pending output again */
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.text) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
    execv(exe.text, argv);
    _exit(127);
  }
  int status;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

/* Inputs: bytes given here, or a sample file of the source tree. */
typedef struct {
  const char* bytes;
  size_t size;
  const char* sample;
} Input;
#define TEXT(literal) \
  { literal, sizeof literal - 1, NULL }
#define SAMPLE(name) \
  { NULL, 0, name }

static Bytes InputBytes(Input in) {
  if (!in.sample) {
    Bytes b = {malloc(in.size + 1), in.size};
    memcpy(b.data, in.bytes, in.size);
    return b;
  }
  const Path path = Join(Join(sourceDir, "samples").text, in.sample);
  Bytes b = ReadAll(path.text);
  if (!b.data) {
    fprintf(stderr, "cannot read %s\n", path.text);
    exit(2);
  }
  return b;
}

typedef struct {
  const char* what;
  Input input;
  const char* codeIn; /* NULL: detected */
  const char* codeOut;
  const char* face; /* NULL: the default of codeOut */
  unsigned options;
  enum Folder folder; /* kNoMark goes with WENKIT_NO_UTF8_MARK, kOwnData with data_dir */
} Case;

static const Input kGbk = TEXT("\xcd\xb7\xb7\xa2 \xb8\xc9\xbe\xbb\r\n");  /* 头发 干净 */
static const Input kBig5 = TEXT("\xc0\x59\xbe\x76 \xb0\xae\xb2\x62\r\n"); /* 頭髮 乾淨 */
static const Input kUle = TEXT("\xff\xfe\x34\x59\xd1\x53\x20\x00\x72\x6c\x00\x00");
static const Input kUbe = TEXT("\xfe\xff\x98\x2d\x9a\xee\x00\x0a");
static const Input kOddUle = TEXT("\xff\xfe\x34\x59\xd1");
/* 头发&#26085;&#65;&#x41;&#200;: decimal references only, 128..255 dropped. */
static const Input kReferences = TEXT("\xcd\xb7\xb7\xa2&#26085;&#65;&#x41;&#200;");
static const Input kMetaUtf8 =
    TEXT("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\xe5\xa4\xb4");

/* The program's arguments for a case; the HTML option is the file name. */
static void ProgramArgs(const Case* c, char* args[], char storage[4][16]) {
  int n = 0;
  if (c->codeIn) snprintf(args[n++] = storage[0], 16, "/i:%s", c->codeIn);
  snprintf(args[n++] = storage[1], 16, "/o:%s", c->codeOut);
  if (c->face) snprintf(args[n++] = storage[2], 16, "/f:%s", c->face);
  if (c->options & WENKIT_NCR) args[n++] = "/cu";
  args[n++] = (c->options & WENKIT_HTML) ? "in.htm" : "in.txt";
  args[n++] = "out.dat";
  args[n] = NULL;
}

static char* Hex(const char* data, size_t size) {
  static char text[256];
  size_t n = 0;
  for (size_t i = 0; i < size && n + 4 < sizeof text; ++i)
    n += (size_t)snprintf(text + n, sizeof text - n, "%02x ", (unsigned char)data[i]);
  text[n] = '\0';
  return text;
}

/* The library's output for a case, NULL when it fails. */
static char* LibraryConvert(const Case* c, const char* input, size_t size, size_t* outSize) {
  const Path own = Join(scratch, "own");
  wenkit_converter* converter = wenkit_open_with(c->codeIn, c->codeOut, c->face, c->options,
                                                 c->folder == kOwnData ? own.text : NULL);
  if (!converter) return NULL;
  char* out = wenkit_convert(converter, input, size, outSize);
  wenkit_close(converter);
  return out;
}

static void CompareWithProgram(const Case* c) {
  Bytes in = InputBytes(c->input);
  char* args[10];
  char storage[4][16];
  ProgramArgs(c, args, storage);
  const Path work = Join(scratch, "work");
  const Path outName = Join(work.text, "out.dat");
  WriteAll(Join(work.text, (c->options & WENKIT_HTML) ? "in.htm" : "in.txt").text, in.data,
           in.size);
  unlink(outName.text);
  const int rc = RunProgram(c->folder, args);
  Bytes expected = ReadAll(outName.text);
  size_t size = 0;
  char* got = LibraryConvert(c, in.data, in.size, &size);
  if (rc != 0 || !expected.data) {
    Fail(c->what, "the program failed");
  } else if (!got) {
    Fail(c->what, wenkit_error());
  } else if (size != expected.size || memcmp(got, expected.data, size) != 0) {
    char detail[600];
    snprintf(detail, sizeof detail, "library gave %zu bytes, program %zu; library: %s", size,
             expected.size, Hex(got, size));
    Fail(c->what, detail);
    printf("  program: %s\n", Hex(expected.data, expected.size));
  } else if (got[size] != '\0') {
    Fail(c->what, "the output lacks its closing NUL");
  }
  wenkit_free(got);
  free(expected.data);
  free(in.data);
}

/* The cases where the program itself fails fail in the library too, with
 * the program's message. */
/* Each case converted by the library and by the program. */
static void EveryCase(void) {
  const Case cases[] = {
      /* The direct paths, phrases and all. */
      {"GBK to BIG5, direct", kGbk, "GBK", "BIG5", NULL, 0, kShipped},
      {"GBK to BIG5 with the default face, table alone", kGbk, "GBK", "BIG5", "D", 0, kShipped},
      {"BIG5 to GBK simplified, direct", kBig5, "BIG5", "GBK", NULL, 0, kShipped},
      {"BIG5 sample to GBK", SAMPLE("story-big5.txt"), "BIG5", "GBK", "S", 0, kShipped},
      /* The untouched path keeps even an odd length and a mark. */
      {"ULE to ULE, untouched", kOddUle, "ULE", "ULE", "D", 0, kShipped},
      {"UTF8 to UTF8, untouched", SAMPLE("poem-utf8.txt"), "UTF8", "UTF8", NULL, WENKIT_NCR,
       kShipped},
      /* The general path from and to each encoding. */
      {"GBK to UTF8, with its mark", kGbk, "GBK", "UTF8", NULL, 0, kShipped},
      {"GBK to UTF8 traditional", kGbk, "GBK", "UTF8", "T", 0, kShipped},
      {"GBK to UTF8, no mark", kGbk, "GBK", "UTF8", NULL, WENKIT_NO_UTF8_MARK, kNoMark},
      {"GBK to ULE", kGbk, "GBK", "ULE", NULL, 0, kShipped},
      {"GBK to GBK, decoded and encoded again", TEXT("\xcd\xb7\x81\x20\xff"), "GBK", "GBK", NULL, 0,
       kShipped},
      {"BIG5 to BIG5", kBig5, "BIG5", "BIG5", NULL, 0, kShipped},
      {"BIG5 to GBK traditional", kBig5, "BIG5", "GBK", "T", 0, kShipped},
      {"BIG5 to UBE simplified", kBig5, "BIG5", "UBE", "S", 0, kShipped},
      {"ULE to GBK, odd length", kOddUle, "ULE", "GBK", NULL, 0, kShipped},
      {"ULE with NUL to UTF8", kUle, "ULE", "UTF8", "T", 0, kShipped},
      {"UBE to BIG5 default", kUbe, "UBE", "BIG5", "D", 0, kShipped},
      {"UTF8 to BIG5 traditional", SAMPLE("poem-utf8.txt"), "UTF8", "BIG5", NULL, 0, kShipped},
      {"UTF8 to UTF8 traditional", SAMPLE("poem-utf8.txt"), "UTF8", "UTF8", "T", 0, kShipped},
      {"empty to ULE", TEXT(""), "GBK", "ULE", NULL, 0, kShipped},
      {"empty to BIG5", TEXT(""), "UTF8", "BIG5", NULL, 0, kShipped},
      /* Detection, as the program detects when no input code is named. */
      {"detected ULE", kUle, NULL, "GBK", NULL, 0, kShipped},
      {"detected UBE", kUbe, NULL, "UTF8", NULL, 0, kShipped},
      {"detected UTF8", SAMPLE("poem-utf8.txt"), NULL, "BIG5", NULL, 0, kShipped},
      {"detected BIG5", SAMPLE("story-big5.txt"), NULL, "UTF8", "S", 0, kShipped},
      {"detected GBK", SAMPLE("page-gbk.htm"), NULL, "BIG5", NULL, 0, kShipped},
      {"undetectable read as GBK", TEXT("plain ASCII"), NULL, "UBE", NULL, 0, kShipped},
      /* The meta charset, on the direct and the general path. */
      {"HTML GBK to BIG5", SAMPLE("page-gbk.htm"), NULL, "BIG5", NULL, WENKIT_HTML, kShipped},
      {"HTML GBK to UTF8", SAMPLE("page-gbk.htm"), "GBK", "UTF8", "T", WENKIT_HTML, kShipped},
      {"HTML UTF8 to GBK", kMetaUtf8, "UTF8", "GBK", NULL, WENKIT_HTML, kShipped},
      {"no HTML option, meta kept", SAMPLE("page-gbk.htm"), NULL, "BIG5", NULL, 0, kShipped},
      /* Numeric references turn the direct path into the general one. */
      {"references GBK to BIG5", kReferences, "GBK", "BIG5", NULL, WENKIT_NCR, kShipped},
      {"references GBK to UTF8", kReferences, "GBK", "UTF8", "T", WENKIT_NCR, kShipped},
      {"HTML and references", SAMPLE("page-gbk.htm"), "GBK", "ULE", NULL, WENKIT_HTML | WENKIT_NCR,
       kShipped},
      /* The caller's own phrase data. */
      {"own data, GBK to BIG5", kGbk, "GBK", "BIG5", NULL, 0, kOwnData},
      {"own data, BIG5 to GBK", kBig5, "BIG5", "GBK", NULL, 0, kOwnData},
      {"own data, UTF8 to UTF8 simplified", SAMPLE("poem-utf8.txt"), "UTF8", "UTF8", "S", 0,
       kOwnData},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) CompareWithProgram(&cases[i]);
}

static void ExpectFailureLikeProgram(void) {
  static const char kBadReference[] = "&#1.5;";
  const Case c = {
      "a reference that is no integer", TEXT(""), "GBK", "UTF8", NULL, WENKIT_NCR, kShipped};
  char* args[10];
  char storage[4][16];
  ProgramArgs(&c, args, storage);
  WriteAll(Join(Join(scratch, "work").text, "in.txt").text, kBadReference,
           sizeof kBadReference - 1);
  if (RunProgram(kShipped, args) != 1) Fail(c.what, "the program did not fail");
  size_t size = 7;
  char* out = LibraryConvert(&c, kBadReference, sizeof kBadReference - 1, &size);
  if (out || strcmp(wenkit_error(), "'1.5' is not a valid integer value") != 0) {
    Fail(c.what, wenkit_error());
  }
  wenkit_free(out);
}

/* A call that must fail with a message naming what was wrong. */
static void ExpectError(const char* what, const void* result, const char* part) {
  if (result) {
    Fail(what, "did not fail");
  } else if (!strstr(wenkit_error(), part)) {
    Fail(what, wenkit_error());
  }
}

static void Errors(void) {
  ExpectError("unknown output code", wenkit_open(NULL, "UTF-16", NULL), "\"UTF-16\"");
  ExpectError("unknown input code", wenkit_open("LATIN1", "GBK", NULL), "\"LATIN1\"");
  ExpectError("no output code", wenkit_open("GBK", NULL, NULL), "output");
  ExpectError("unknown face", wenkit_open(NULL, "GBK", "X"), "\"X\"");
  ExpectError("unknown option", wenkit_open_with(NULL, "GBK", NULL, 0x80, NULL), "0x80");
  ExpectError("missing data file", wenkit_open_with(NULL, "BIG5", "T", 0, scratch), "b5fix.dat");
  size_t size = 7;
  const Path badDir = Join(scratch, "bad");
  const char* bad = badDir.text;
  mkdir(bad, 0755);
  WriteAll(Join(bad, "gbfix.dat").text, "h\r\nh\r\n \r\n", 9);
  ExpectError("malformed data file", wenkit_open_with(NULL, "GBK", "S", 0, bad), "gbfix.dat");

  /* Only the caller's set applies: 頭發 stays as the table made it. */
  static const char kOwnBig5[] = "\xc0\x59\xb5\x6f \xbc\xe4\xb2\x62\r\n";
  const Case own = {"own data replaces the shipped", kGbk, "GBK", "BIG5", NULL, 0, kOwnData};
  char* ownBig5 = LibraryConvert(&own, kGbk.bytes, kGbk.size, &size);
  if (!ownBig5 || size != sizeof kOwnBig5 - 1 || memcmp(ownBig5, kOwnBig5, size) != 0) {
    Fail(own.what, ownBig5 ? Hex(ownBig5, size) : wenkit_error());
  }
  wenkit_free(ownBig5);

  /* The default face reads no phrase data at all. */
  wenkit_converter* plain = wenkit_open_with("GBK", "BIG5", "D", 0, bad);
  if (!plain) Fail("default face with a folder lacking b5fix.dat", wenkit_error());

  ExpectError("NULL input with a length", wenkit_convert(plain, NULL, 3, &size), "NULL");
  ExpectError("NULL converter", wenkit_convert(NULL, "a", 1, &size), "converter");
  ExpectError("detection of NULL with a length", wenkit_detect(NULL, 1), "NULL");

  char* empty = wenkit_convert(plain, NULL, 0, &size);
  if (!empty || size != 0 || empty[0] != '\0') Fail("NULL input of length 0", "not empty");
  wenkit_free(empty);
  char* noLength = wenkit_convert(plain, "\xcd\xb7", 2, NULL);
  if (!noLength || strcmp(noLength, "\xc0\x59") != 0) Fail("out_length NULL", "wrong output");
  wenkit_free(noLength);
  wenkit_close(plain);
  wenkit_close(NULL);
  wenkit_free(NULL);
}

static void Detection(void) {
  static const struct {
    Input input;
    const char* name;
  } kDetected[] = {
      {TEXT("\xff\xfe\x34\x59"), "ULE"},    {TEXT("\xfe\xff\x59\x34"), "UBE"},
      {TEXT("\xef\xbb\xbf"), "UTF8"},       {SAMPLE("poem-utf8.txt"), "UTF8"},
      {SAMPLE("story-big5.txt"), "BIG5"},   {SAMPLE("page-gbk.htm"), "GBK"},
      {TEXT("no double-byte code"), "GBK"}, {TEXT(""), "GBK"},
  };
  for (size_t i = 0; i < sizeof kDetected / sizeof kDetected[0]; ++i) {
    Bytes in = InputBytes(kDetected[i].input);
    const char* name = wenkit_detect(in.data, in.size);
    if (!name || strcmp(name, kDetected[i].name) != 0) {
      char detail[128];
      snprintf(detail, sizeof detail, "expected %s, got %s", kDetected[i].name,
               name ? name : wenkit_error());
      Fail("wenkit_detect", detail);
    }
    free(in.data);
  }
}

/* Two converters on two threads at once, sharing the shipped tables of one
 * face, each checked against its result on one thread; and each thread sees
 * only its own errors. */
typedef struct {
  wenkit_converter* converter;
  Bytes input;
  Bytes expected;
  int wrong;
  int sawOtherError;
} Worker;

static void* Work(void* arg) {
  Worker* w = arg;
  if (wenkit_error()[0] != '\0') w->sawOtherError = 1;
  for (int round = 0; round < 200; ++round) {
    size_t size;
    char* out = wenkit_convert(w->converter, w->input.data, w->input.size, &size);
    if (!out || size != w->expected.size || memcmp(out, w->expected.data, size) != 0) ++w->wrong;
    wenkit_free(out);
  }
  return NULL;
}

static void Threads(void) {
  const char* samples[2] = {"page-gbk.htm", "story-big5.txt"};
  const char* codeOut[2] = {"UTF8", "ULE"};
  const char* face[2] = {"T", "T"};
  Worker workers[2];
  for (int i = 0; i < 2; ++i) {
    workers[i] = (Worker){wenkit_open_with(NULL, codeOut[i], face[i], WENKIT_HTML, NULL),
                          InputBytes((Input)SAMPLE(samples[i])),
                          {NULL, 0},
                          0,
                          0};
    workers[i].expected.data = wenkit_convert(workers[i].converter, workers[i].input.data,
                                              workers[i].input.size, &workers[i].expected.size);
  }
  wenkit_open(NULL, "nothing", NULL); /* an error on this thread only */
  pthread_t threads[2];
  for (int i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, Work, &workers[i]);
  for (int i = 0; i < 2; ++i) {
    pthread_join(threads[i], NULL);
    if (workers[i].wrong) Fail("two threads at once", samples[i]);
    if (workers[i].sawOtherError) Fail("wenkit_error per thread", "saw another thread's error");
    wenkit_free(workers[i].expected.data);
    free(workers[i].input.data);
    wenkit_close(workers[i].converter);
  }
}

static int RemoveEntry(const char* path, const struct stat* st, int type, struct FTW* ftw) {
  (void)st, (void)type, (void)ftw;
  return remove(path);
}

/* The caller's own phrases stand above the shipped ones; a protected word
 * stays as it is. A file that cannot be read is a data file's error. */
static void UserPhrases(void) {
  const Path phrases = Join(scratch, "traditional.txt");
  static const char kProtect[] = "# keep it\n\xe5\xb9\xb2\xe5\x87\x80 \xe5\xb9\xb2\xe5\x87\x80\n";
  WriteAll(phrases.text, kProtect, sizeof kProtect - 1); /* 干净 干净 */
  /* 頭髮 干净: the shipped phrase still fires, the protected word stays. */
  static const char kUtf8[] = "\xe9\xa0\xad\xe9\xab\xae \xe5\xb9\xb2\xe5\x87\x80\r\n";
  wenkit_converter* c = wenkit_open_with_phrases("GBK", "UTF8", "T", WENKIT_NO_UTF8_MARK, NULL,
                                                 phrases.text);
  size_t size = 0;
  char* out = c ? wenkit_convert(c, kGbk.bytes, kGbk.size, &size) : NULL;
  if (!out || size != sizeof kUtf8 - 1 || memcmp(out, kUtf8, size) != 0) {
    Fail("own phrases", out ? Hex(out, size) : wenkit_error());
  }
  wenkit_free(out);
  wenkit_close(c);

  const Path missing = Join(scratch, "no-such-phrases.txt");
  ExpectError("missing phrase file",
              wenkit_open_with_phrases(NULL, "UTF8", "T", 0, NULL, missing.text),
              "no-such-phrases.txt");
  if (wenkit_error_kind() != WENKIT_ERROR_DATA_FILE || wenkit_error_errno() != ENOENT) {
    Fail("missing phrase file", "not a data file's error of ENOENT");
  }
  ExpectError("empty phrase file name", wenkit_open_with_phrases(NULL, "UTF8", "T", 0, NULL, ""),
              "user_phrases");
  if (wenkit_error_kind() != WENKIT_ERROR_ARGUMENT) Fail("empty phrase file name", "kind");
  /* The default face takes no phrases and reads no file. */
  wenkit_converter* plain = wenkit_open_with_phrases(NULL, "UTF8", "D", 0, NULL, missing.text);
  if (!plain) Fail("default face with a missing phrase file", wenkit_error());
  wenkit_close(plain);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: api_test PROGRAM SOURCE_DIR\n");
    return 2;
  }
  program = argv[1];
  sourceDir = argv[2];
  snprintf(scratch, sizeof scratch, "/tmp/wenkit-api-XXXXXX");
  if (!mkdtemp(scratch)) {
    perror("mkdtemp");
    return 2;
  }
  MakeFolders();
  EveryCase();
  ExpectFailureLikeProgram();
  Errors();
  UserPhrases();
  Detection();
  Threads();

  nftw(scratch, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (failures) {
    printf("%d check(s) failed\n", failures);
    return 1;
  }
  printf("all library checks passed\n");
  return 0;
}
