// The intro in its fixed order: the player starts (and with it the timer that
// drives tick_count), the timeline restarts at 0, mode 13h, the frame loop,
// then the player stops and text mode comes back.
#include "intro/run_intro.h"

#include "hardware/vga.h"
#include "intro/content.h"
#include "intro/display.h"
#include "intro/frame_loop.h"
#include "platform/platform.h"
#include "player/player.h"

namespace intro {

namespace {

// The loader copies the patterns here; they stay in use while the music plays.
alignas(4) std::uint8_t pattern_area[player::PATTERN_AREA_BYTES];

// The heap receives the module body while the player starts, when it is big
// enough; otherwise the player reads the image where it lies.
std::uint8_t* module_scratch(std::uint32_t image_length) {
  const platform::Memory heap = platform::heap();
  const std::uint32_t body_length = image_length > player::MODULE_PREFIX_BYTES ? image_length - player::MODULE_PREFIX_BYTES : 0;
  return heap.size >= body_length ? heap.base : nullptr;
}

}  // namespace

void run_intro() {
  const ModuleSource module = module_source();
  player::player_start(module.image, module.length, module_scratch(module.length), pattern_area);
  player::tick_count = 0;  // the timeline starts after the player's start-up work
  set_video_mode(hardware::VIDEO_MODE_320X200X256);
  run_frame_loop();
  player::player_stop();
  set_video_mode(hardware::VIDEO_MODE_TEXT_80X25);
}

}  // namespace intro
