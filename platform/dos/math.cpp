// Floating point of the DOS build on the x87. The start-up's FNINIT left the
// control word at round-to-nearest-even, which FISTP uses.
#include "platform/platform.h"

namespace platform {

double sin(double radians) {
  double result;
  asm("fsin" : "=t"(result) : "0"(radians));
  return result;
}

double cos(double radians) {
  double result;
  asm("fcos" : "=t"(result) : "0"(radians));
  return result;
}

std::int32_t round_half_even(double value) {
  std::int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

}  // namespace platform
