// The frame loop. tick_count is read afresh at every use: the fade level is
// fixed at the start of a frame, the blob test comes after the caption, and
// the end test after the frame is shown.
#include "intro/frame_loop.h"

#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/display.h"
#include "intro/keyboard.h"
#include "intro/picture.h"
#include "intro/timeline.h"
#include "player/tick_count.h"

namespace intro {

void build_frame() {
  // Nothing between this read and the palette's first port write lets time
  // pass, so the frame is named by this value exactly.
  const std::uint8_t fade_level = compute_fade_level(player::tick_count);
  decode_picture();
  // The palette goes out now, not in the retrace: it applies at once to the
  // frame still on screen.
  load_palette(fade_level);
  draw_caption();
  if (player::tick_count >= BLOB_START_TICK) {
    draw_blobs();
    compose_blobs();
  }
}

void run_frame_loop() {
  for (;;) {
    build_frame();
    wait_for_retrace();
    present_frame();
    if (escape_pressed()) return;
    if (player::tick_count >= END_TICK) return;
  }
}

}  // namespace intro
