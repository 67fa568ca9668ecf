// The frame loop. tick_count is read afresh at every use: the fade level is
// fixed at the start of a frame, the caption and the blobs read it again
// after the palette is out, and the end test after the frame is shown.
#include "intro/frame_loop.h"

#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/content.h"
#include "intro/display.h"
#include "intro/ending.h"
#include "intro/keyboard.h"
#include "intro/picture.h"
#include "intro/picture_copies.h"
#include "intro/timeline.h"
#include "player/player.h"
#include "player/tick_count.h"

namespace intro {

namespace {

// Whether the run's glyph sheet can draw colour 0: found out once per
// content, at its first frame.
std::uint32_t sheet_checked = 0;  // content_serial() it was checked for
bool sheet_leaves_colour_0 = false;

bool caption_leaves_colour_0_alone() {
  if (sheet_checked != content_serial()) {
    sheet_leaves_colour_0 = !caption_may_draw_colour_0(content().glyph_sheet);
    sheet_checked = content_serial();
  }
  return sheet_leaves_colour_0;
}

}  // namespace

void build_frame() {
  // Nothing between this read and the palette's first port write lets time
  // pass, so the frame is named by this value exactly.
  const std::uint32_t tick = player::tick_count;
  std::uint8_t fade_level = compute_fade_level(tick);
  // The ending's fade-out takes the picture down with the music.
  const std::uint8_t ending = ending_level(tick, content().settings);
  if (ending < fade_level) fade_level = ending;
  const bool opaque_caption = caption_leaves_colour_0_alone();
  const bool over = content().settings.blob_mode == block::BlobMode::over;
  // The palette goes out now, not in the retrace: it applies at once to the
  // frame still on screen. The picture is memory only; it may follow.
  load_palette(fade_level);
  if (over) {
    // The layer lights the whole picture; the caption goes on top.
    if (content_over_base()) {
      // The picture as decoded before the blobs; in the blob phase the copy
      // whose reach holds the ramps' base entries, only the pixels the
      // sprites' sums reach taking their shades.
      if (player::tick_count >= BLOB_START_TICK) {
        copy_over_base();
        add_blobs_over();
      } else {
        copy_picture();
      }
      draw_caption();
      return;
    }
    if (content_picture_copies()) {
      copy_picture();
    } else {
      decode_picture();
    }
    if (player::tick_count >= BLOB_START_TICK) {
      draw_blobs();
      compose_blobs_over();
    }
    draw_caption();
    return;
  }
  if (opaque_caption && content_picture_copies()) {
    // The same frame from the copies: the picture, or the blob base with
    // the blobs added through the colour-0 mask; the caption on top.
    if (player::tick_count >= BLOB_START_TICK) {
      copy_blob_base();
      add_blobs_behind();
    } else {
      copy_picture();
    }
    draw_caption();
    return;
  }
  if (opaque_caption) {
    // The caption never draws colour 0, so the pixels that show the blob
    // layer are the picture's colour-0 pixels outside the caption: the
    // layer is drawn first and composed while the picture is decoded, and
    // the caption goes on top. The same frame as decode, caption, compose.
    if (player::tick_count >= BLOB_START_TICK) {
      draw_blobs();
      decode_picture_over_blobs();
    } else {
      decode_picture();
    }
    draw_caption();
    return;
  }
  decode_picture();
  draw_caption();
  if (player::tick_count >= BLOB_START_TICK) {
    draw_blobs();
    compose_blobs();
  }
}

void run_frame_loop() {
  const block::Settings& settings = content().settings;
  std::uint8_t volume = 255;
  for (;;) {
    build_frame();
    wait_for_retrace();
    present_frame();
    if (escape_pressed()) return;
    const std::uint32_t tick = player::tick_count;
    if (ending_over(tick, settings)) return;
    // The card's volume follows the picture down, one step per frame.
    const std::uint8_t level = ending_level(tick, settings);
    if (level != volume) {
      volume = level;
      player::set_master_volume(volume);
    }
  }
}

}  // namespace intro
