/* The colour quantiser's palette sort, stable on every C library: glibc's
   qsort keeps entries of equal popularity in their order, musl's (the
   WebAssembly build's) does not, and the order is the picture's colour
   numbers. At most 256 entries: an insertion sort. */
#include <stdlib.h>
#include <string.h>

void liq_stable_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  unsigned char* items = base;
  unsigned char held[64];
  if (size > sizeof held) abort();
  for (size_t k = 1; k < count; ++k) {
    memcpy(held, items + k * size, size);
    size_t at = k;
    while (at > 0 && compare(items + (at - 1) * size, held) > 0) {
      memcpy(items + at * size, items + (at - 1) * size, size);
      --at;
    }
    memcpy(items + at * size, held, size);
  }
}
