// decode_runs and decode_runs_over of the host build: the C++ steps.
#include "intro/picture_runs.h"

#include "intro/picture_runs_reference.h"

extern "C" {

// The false argument drops the layer branch, so the null layer is never dereferenced.
const std::uint8_t* decode_runs(const std::uint8_t* codes, std::uint8_t* out, const std::uint8_t* stop) {
  return intro::reference::decode_runs<false>(codes, out, stop, nullptr);
}

const std::uint8_t* decode_runs_over(const std::uint8_t* codes, std::uint8_t* out, const std::uint8_t* stop,
                                     const std::uint8_t* layer) {
  // Zero runs load whole 32-bit units, so layer must be readable up to three bytes past a run's
  // end.
  return intro::reference::decode_runs<true>(codes, out, stop, layer);
}
}
