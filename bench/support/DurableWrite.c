/*
 * Replaces a target with a copy of a source in an order meant to outlast a crash: the bytes go to
 * a temporary file in the target's folder, are synced, renamed over the target, and then the
 * folder is synced. A failure returns -1 and passes the failing step and file name back through
 * two pointers.
 */
#define _GNU_SOURCE
#include "DurableWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int fail(const char* step, const char* name, const char** what, const char** file) {
  *what = step;
  *file = name;
  return -1;
}

/* Copies in to out: copy_file_range, or read and write where the file system has none. */
static int copy(int in, int out) {
  int any = 0;
  for (ssize_t n; (n = copy_file_range(in, NULL, out, NULL, 1 << 30, 0)) != 0; any = 1)
    if (n < 0) {
      /* Falling back is allowed only while nothing has been copied, when both file offsets still
         stand at the start. */
      if (any) return -1;
      char buffer[1 << 16];
      for (ssize_t r; (r = read(in, buffer, sizeof buffer)) != 0;)
        if (r < 0 || write(out, buffer, (size_t)r) != r) return -1;
      return 0;
    }
  return 0;
}

int ranvik_durable_write(const char* source, const char* target, const char** what,
                         const char** file) {
  /* Static because a failure may hand either name to the caller; the next call overwrites them.
     For /a/Demo.res they hold /a and /a/.Demo.res.tmp. */
  static char temporary[PATH_MAX], folder[PATH_MAX];
  const char* slash = strrchr(target, '/');
  const size_t folderLength = slash ? (size_t)(slash - target) : 0;
  const char* name = slash ? slash + 1 : target;
  if (snprintf(folder, sizeof folder, "%.*s", (int)folderLength, slash ? target : ".") < 0 ||
      snprintf(temporary, sizeof temporary, "%s/.%s.tmp", folder, name) >= (int)sizeof temporary) {
    errno = ENAMETOOLONG;
    return fail("cannot name a temporary for", target, what, file);
  }
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("cannot open", source, what, file);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int err = errno;
    close(in);
    errno = err;
    return fail("cannot create", temporary, what, file);
  }
  const int written = copy(in, out) == 0 && fsync(out) == 0;
  /* Kept because the closes below may change errno. */
  const int err = errno;
  close(in);
  close(out);
  errno = err;
  if (!written) return fail("cannot write", temporary, what, file);
  if (rename(temporary, target) != 0) return fail("cannot rename", temporary, what, file);
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("cannot open", folder, what, file);
  /* The rename changes the folder's entry, which syncing the file alone does not make durable. */
  const int synced = fsync(dir);
  close(dir);
  return synced == 0 ? 0 : fail("cannot sync", folder, what, file);
}
