// Built to run under callgrind: builds and shows one frame at the tick given
// on the command line, with a dump of the instruction counts after each step.
//   valgrind --tool=callgrind frame_instructions TICK
// Each dump (named after its step) holds the instructions since the one
// before; the frame before them warms the caches and the emulated machine.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/display.h"
#include "intro/picture.h"
#include "intro/timeline.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long tick = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
  if (argc != 2 || *end != '\0' || tick > 0xFFFFFFFFul) {
    std::fprintf(stderr, "usage: frame_instructions TICK   (tick_count of the frame, e.g. 0x8000)\n");
    return 2;
  }
  pc::Machine machine;
  platform::host::MachineBinding binding(machine);
  player::tick_count = static_cast<std::uint32_t>(tick);

  // The frame loop's steps, in its order (the retrace wait left out).
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) CALLGRIND_ZERO_STATS;
    const std::uint8_t fade_level = intro::compute_fade_level(player::tick_count);
    intro::decode_picture();
    if (pass == 1) CALLGRIND_DUMP_STATS_AT("decode_picture");
    intro::load_palette(fade_level);
    if (pass == 1) CALLGRIND_DUMP_STATS_AT("load_palette");
    intro::draw_caption();
    if (pass == 1) CALLGRIND_DUMP_STATS_AT("draw_caption");
    if (player::tick_count >= intro::BLOB_START_TICK) {
      intro::draw_blobs();
      if (pass == 1) CALLGRIND_DUMP_STATS_AT("draw_blobs");
      intro::compose_blobs();
      if (pass == 1) CALLGRIND_DUMP_STATS_AT("compose_blobs");
    }
    intro::present_frame();
    if (pass == 1) CALLGRIND_DUMP_STATS_AT("present_frame");
  }
  return 0;
}
