/* Loaded into a reference tool by bench/compare.sh (LD_PRELOAD): each regular
 * file the tool has open for writing is flushed to the disk (fsync) as it is
 * closed. Our programs fsync their output before putting it in place; this
 * gives the tools' output the same durability at the same price, a call in
 * the process itself rather than a further process such as `sync FILE`.
 * Exported by name, past the build's hidden default visibility. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static void SyncIfWritable(int fd) {
  struct stat status;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  fsync(fd);
}

/* fclose closes its descriptor inside the C library, past close() below. */
__attribute__((visibility("default"))) int fclose(FILE* file) {
  static int (*next)(FILE*);
  if (!next) next = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
  if (file && fflush(file) == 0) SyncIfWritable(fileno(file));
  return next(file);
}

__attribute__((visibility("default"))) int close(int fd) {
  static int (*next)(int);
  if (!next) next = (int (*)(int))dlsym(RTLD_NEXT, "close");
  SyncIfWritable(fd);
  return next(fd);
}
