/* Converts a GBK line to Big5 with the installed library. Built against an
 * install by the install checks, with pkg-config and with find_package. */
#include <stdio.h>
#include <string.h>
#include <wenkit/wenkit.h>

int main(void) {
#ifdef PACKAGE_VERSION
  /* The header and the package files carry one version. */
  if (strcmp(WENKIT_VERSION, PACKAGE_VERSION) != 0) {
    fprintf(stderr, "header says %s, package says %s\n", WENKIT_VERSION, PACKAGE_VERSION);
    return 2;
  }
#endif
  wenkit_converter* c = wenkit_open(NULL, "BIG5", NULL);
  size_t n;
  char* out = c ? wenkit_convert(c, "\xcd\xb7\xb7\xa2 \xb8\xc9\xbe\xbb\n", 10, &n) : NULL;
  if (!out) return puts(wenkit_error()), 1;
  fwrite(out, 1, n, stdout);
  wenkit_free(out);
  wenkit_close(c);
  return 0;
}
