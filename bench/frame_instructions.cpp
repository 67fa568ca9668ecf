// Built to run under callgrind: builds and shows one frame at the tick given
// on the command line, as the frame loop does, with a dump of the instruction
// counts after each part.
//   valgrind --tool=callgrind frame_instructions TICK           the frame loop's frame
//   valgrind --tool=callgrind frame_instructions TICK --steps   each step alone
// Each dump (named after its part) holds the instructions since the one
// before; the frame before them warms the caches and the emulated machine.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/display.h"
#include "intro/frame_loop.h"
#include "intro/picture.h"
#include "intro/timeline.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

namespace {

void frame() {
  intro::build_frame();
  CALLGRIND_DUMP_STATS_AT("build_frame");
  intro::present_frame();
  CALLGRIND_DUMP_STATS_AT("present_frame");
}

// The frame's work one step at a time (in the blob phase the frame loop
// composes while it decodes; decode and compose are also counted apart here).
void steps() {
  const std::uint8_t fade_level = intro::compute_fade_level(player::tick_count);
  intro::load_palette(fade_level);
  CALLGRIND_DUMP_STATS_AT("load_palette");
  intro::decode_picture();
  CALLGRIND_DUMP_STATS_AT("decode_picture");
  intro::draw_caption();
  CALLGRIND_DUMP_STATS_AT("draw_caption");
  if (player::tick_count >= intro::BLOB_START_TICK) {
    intro::draw_blobs();
    CALLGRIND_DUMP_STATS_AT("draw_blobs");
    intro::compose_blobs();
    CALLGRIND_DUMP_STATS_AT("compose_blobs");
    intro::decode_picture_over_blobs();
    CALLGRIND_DUMP_STATS_AT("decode_picture_over_blobs");
  }
  intro::present_frame();
  CALLGRIND_DUMP_STATS_AT("present_frame");
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long tick = argc >= 2 ? std::strtoul(argv[1], &end, 0) : 0;
  const bool by_steps = argc == 3 && std::strcmp(argv[2], "--steps") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !by_steps) || *end != '\0' || tick > 0xFFFFFFFFul) {
    std::fprintf(stderr, "usage: frame_instructions TICK [--steps]   (tick_count of the frame, e.g. 0x8000)\n");
    return 2;
  }
  pc::Machine machine;
  platform::host::MachineBinding binding(machine);
  player::tick_count = static_cast<std::uint32_t>(tick);

  intro::build_frame();  // warm-up
  intro::present_frame();
  CALLGRIND_ZERO_STATS;
  by_steps ? steps() : frame();
  return 0;
}
