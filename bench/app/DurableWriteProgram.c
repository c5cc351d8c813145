/* The least a process that saves can cost: started, it makes its files durable as a save must
   (DurableWrite.h) and exits. C and linked statically, so it starts with no loader or runtime
   of its own to set up.
     ranvik-durable-write SOURCE TARGET [SOURCE TARGET ...] */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "DurableWrite.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    fprintf(stderr, "usage: %s SOURCE TARGET [SOURCE TARGET ...]\n", argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const char *what = "", *file = "";
    if (ranvik_durable_write(argv[i], argv[i + 1], &what, &file) != 0) {
      fprintf(stderr, "%s: %s %s: %s\n", argv[0], what, file, strerror(errno));
      return 1;
    }
  }
  return 0;
}
