// The C++ steps of decode_runs and decode_runs_over (picture_runs.h): the
// host build's implementation and the reference the DOS build's assembly is
// checked against.
#pragma once

#include <cstdint>

#include "intro/picture.h"
#include "intro/unaligned.h"

namespace intro::reference {

template <bool WITH_LAYER>
const std::uint8_t* decode_runs(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* stop,
                                const std::uint8_t* layer) {
  const std::uint8_t* const out_start = out;
  for (;;) {
    const std::uint8_t code = *in++;
    if (code < PICTURE_RUN_CODE) {
      *out = (WITH_LAYER && code == 0) ? layer[out - out_start] : code;
      ++out;
      continue;
    }
    const std::uint8_t value = *in++;
    const std::uint32_t length = code & PICTURE_RUN_LENGTH_MASK;
    const std::uint32_t units = (length + 3) / 4;
    if (WITH_LAYER && value == 0) {
      for (std::uint32_t k = 0; k < units; ++k) store32(out + 4 * k, load32(layer + (out - out_start) + 4 * k));
    } else {
      for (std::uint32_t k = 0; k < units; ++k) store32(out + 4 * k, value * 0x01010101u);
    }
    out += length;
    if (out >= stop) return in;
  }
}

}  // namespace intro::reference
