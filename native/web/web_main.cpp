// The web page's front end: runs the program on the emulated PC, hands every
// frame and the card's new samples to the page, and gives the browser its
// event loop back at each retrace until the page wants the next frame.
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>

#include "intro/program_main.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

namespace {

static_assert(sizeof(pc::Palette) == 3 * 256, "the page reads the DAC as 768 bytes");

struct StopRequested {};

constexpr int EXIT_STOPPED = -1, EXIT_FAILED = -2;

std::unique_ptr<pc::Machine> machine;
std::uint32_t frame_tick = 0;
std::uint32_t stop_tick = 0;
std::size_t samples_handed = 0;

}  // namespace

// The page's side (page/intro.js): takes a frame with the samples made since
// the last one, and later wakes the program when it wants the next frame.
EM_JS(void, show_frame, (const std::uint8_t* screen, const std::uint8_t* dac, std::uint32_t tick,
                          const std::int16_t* samples, std::size_t count), {
  Module.showFrame(HEAPU8.subarray(screen, screen + 64000), HEAPU8.subarray(dac, dac + 768), tick,
                   HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, wait_for_page, (), { Asyncify.handleSleep(function(wake_up) { Module.waitForPage(wake_up); }); });
EM_JS(void, report_failure, (const char* message), { Module.reportFailure(UTF8ToString(message)); });

namespace {

void on_frame() {
  const std::vector<std::int16_t>& audio = machine->audio();
  show_frame(machine->vga().screen(), reinterpret_cast<const std::uint8_t*>(machine->vga().palette().data()),
             frame_tick, audio.data() + samples_handed, audio.size() - samples_handed);
  samples_handed = audio.size();
  if (frame_tick >= stop_tick) throw StopRequested{};
  wait_for_page();
}

}  // namespace

// Runs the intro to its end; stops early at the first frame whose tick is at
// or past `stop_at` (for tests). Returns the program's exit code, or
// EXIT_STOPPED / EXIT_FAILED.
extern "C" EMSCRIPTEN_KEEPALIVE int web_run(std::uint32_t stop_at) {
  stop_tick = stop_at;
  samples_handed = 0;
  try {
    machine = std::make_unique<pc::Machine>();
    machine->vga().on_palette_start = [](pc::Clocks) { frame_tick = player::tick_count; };
    machine->on_video_copy = on_frame;
    const int code = platform::host::run_program(*machine, program_main);
    const std::vector<std::int16_t>& audio = machine->audio();
    show_frame(machine->vga().screen(), reinterpret_cast<const std::uint8_t*>(machine->vga().palette().data()),
               frame_tick, audio.data() + samples_handed, audio.size() - samples_handed);
    return code;
  } catch (const StopRequested&) {
    return EXIT_STOPPED;
  } catch (const std::exception& e) {
    report_failure(e.what());
    return EXIT_FAILED;
  }
}
