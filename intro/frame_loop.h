// The frame loop: every pass builds a whole frame from the stored picture,
// sets the faded palette, adds the caption and (from BLOB_START_TICK) the
// blob spiral, and presents it at the start of a vertical retrace.
#pragma once

namespace intro {

// Runs until port 60h holds ESC after a frame or a frame ends with tick_count
// at or past the content's end (its end_tick and fade-out, intro/ending.h),
// taking the card's volume down with the picture during the fade-out. Mode
// 13h must be set and the timer running.
void run_frame_loop();

// One pass without the presentation: fade level from tick_count, picture,
// palette, caption, blobs. Exposed for tests.
void build_frame();

}  // namespace intro
