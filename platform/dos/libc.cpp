// The few C library routines that compiled C++ calls implicitly (struct
// copies, zero fills, comparisons). String instructions rather than C loops,
// so the compiler cannot turn them back into calls to themselves.
#include <cstddef>
#include <cstdint>

extern "C" {

// Bulk in 32-bit units (one bus cycle per four bytes), the rest by bytes.
void* memcpy(void* destination, const void* source, std::size_t count) {
  void* d = destination;
  std::size_t dwords = count >> 2;
  std::size_t bytes = count & 3;
  asm volatile("rep movsl; movl %3, %%ecx; rep movsb"
               : "+D"(d), "+S"(source), "+c"(dwords)
               : "r"(bytes)
               : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
  if (destination <= source || static_cast<const char*>(source) + count <= static_cast<char*>(destination))
    return memcpy(destination, source, count);
  // Overlapping with the destination above: copy backwards.
  char* d = static_cast<char*>(destination) + count - 1;
  const char* s = static_cast<const char*>(source) + count - 1;
  asm volatile("std; rep movsb; cld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return destination;
}

void* memset(void* destination, int value, std::size_t count) {
  void* d = destination;
  const std::uint32_t pattern = static_cast<std::uint8_t>(value) * 0x01010101u;
  std::size_t dwords = count >> 2;
  std::size_t bytes = count & 3;
  asm volatile("rep stosl; movl %3, %%ecx; rep stosb"
               : "+D"(d), "+c"(dwords)
               : "a"(pattern), "r"(bytes)
               : "memory");
  return destination;
}

int memcmp(const void* a, const void* b, std::size_t count) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (std::size_t k = 0; k < count; ++k)
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  return 0;
}

}  // extern "C"
