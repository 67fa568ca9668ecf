// The intro in its fixed order: its content is settled and its buffers placed, the player starts
// (and with it the timer that drives tick_count), the timeline restarts at 0,
// mode 13h, the frame loop, then the player stops and text mode comes back.
#include "intro/run_intro.h"

#include "hardware/vga.h"
#include "intro/content.h"
#include "intro/display.h"
#include "intro/frame_loop.h"
#include "intro/memory_plan.h"
#include "intro/picture_copies.h"
#include "platform/platform.h"
#include "player/player.h"

namespace intro {

void run_intro() {
  const MemoryPlan memory = load_content();
  // The module lies where it is used from: the player reads it in place.
  player::player_start(content().module, content().module_bytes, nullptr, memory.at[PATTERN_AREA]);
  // Before the timeline starts, where memory allows; the layer's storage is
  // the module's, free once the player has started.
  content_picture_copies();
  player::tick_count = 0;  // the timeline starts after the player's start-up work
  set_video_mode(hardware::VIDEO_MODE_320X200X256);
  run_frame_loop();
  player::player_stop();
  set_video_mode(hardware::VIDEO_MODE_TEXT_80X25);
}

}  // namespace intro
