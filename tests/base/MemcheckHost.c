/* A host that starts and stops the SDK with large work arrays on its stack
 * that it has not written yet, as a program that fills them later does. Run
 * under a memory checker, anything reported comes from the SDK's start-up or
 * shut-down.
 *
 *   tq_memcheck_host <rounds>
 *
 * Each round starts and stops the SDK once more, each time a little more than
 * a page deeper in the stack, so that the SDK's frames fall at a different
 * place within a page every round. Exit code 0, 2 for a bad command line, 3
 * when a start or stop fails. */
#include <stdlib.h>
#include <string.h>

#include "TqBase.h"

enum { kDepthStep = 4096 + 256 };

/* Keeps the compiler from dropping or sizing down an array it never sees
 * read. */
static void Escape(void* p) { __asm__ volatile("" : : "r"(p) : "memory"); }

static int StartAndStop(size_t depth) {
  unsigned char padding[depth + 1];
  Escape(padding);
  const int ok = TqInitSdk() == TQ_OK;
  return TqDeinitSdk() == TQ_OK && ok;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int rounds = atoi(argv[1]);
  if (rounds < 1) return 2;
  unsigned char rows[1 << 20];
  double sums[32768];
  Escape(rows);
  Escape(sums);
  int ok = 1;
  for (int round = 0; round < rounds && ok; ++round) ok = StartAndStop((size_t)round * kDepthStep);
  /* The work the arrays were kept for. */
  memset(rows, ok, sizeof rows);
  memset(sums, 0, sizeof sums);
  Escape(rows);
  Escape(sums);
  return ok ? 0 : 3;
}
