/* The least durable work of a save, in C so that a program of its own can do it at the least
   cost a process has (bench/app's durable-write): the source's bytes copied into a fresh
   temporary file beside the target, the temporary synced and renamed over the target, then the
   target's folder synced. POSIX and Linux calls only. */
#ifndef RANVIK_BENCH_DURABLE_WRITE_H
#define RANVIK_BENCH_DURABLE_WRITE_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when done; otherwise -1, with errno set and *what naming the step that failed and *file
   the file it failed on. */
int ranvik_durable_write(const char* source, const char* target, const char** what,
                         const char** file);

#ifdef __cplusplus
}
#endif

#endif
