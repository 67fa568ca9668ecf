// Builds without SSE2 take the portable loop.
#include "gus_forward_run.h"

namespace pc {

std::uint32_t mix_forward(const ForwardRun& run, std::int32_t* mix, int frames) {
  return mix_forward_portable(run, mix, frames);
}

}  // namespace pc
