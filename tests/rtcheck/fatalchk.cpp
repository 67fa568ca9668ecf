// FATALCHK.EXE: the intro's own sources up to a divide error in the middle of
// the music. It starts the player as the intro does, sets mode 13h and builds
// and shows frames until tick_count reaches FAULT_TICK, then makes a DOS call
// and divides by zero. The runtime's fatal report must follow with exit code
// 255, and DOS must get back its timer rate and a silent card (the end-to-end
// harness checks both). Under a VCPI server that refuses the switch back from
// that DOS call, the runtime's error report ff takes the fatal report's place,
// with the same things given back.
#include <cstdint>

#include "hardware/vga.h"
#include "intro/content.h"
#include "intro/display.h"
#include "intro/frame_loop.h"
#include "intro/memory_plan.h"
#include "platform/platform.h"
#include "player/player.h"
#include "player/state.h"
#include "player/tick_count.h"
#include "report.h"

extern "C" void fatalchk_divide_insn();

namespace {

constexpr std::uint32_t FAULT_TICK = 0x2000;

[[noreturn]] __attribute__((noinline)) void divide_by_zero() {
  asm volatile(
      "xorl %%ecx, %%ecx\n\t"
      "xorl %%edx, %%edx\n\t"
      "movl $1, %%eax\n"
      ".globl fatalchk_divide_insn\n"
      "fatalchk_divide_insn:\n\t"
      "divl %%ecx"
      :
      :
      : "eax", "ecx", "edx");
  __builtin_unreachable();
}

}  // namespace

extern "C" void program_main() {
  check::Text fault;
  fault << "expect !! KESTO ERROR : UNEXPECTED INTERRUPT #0 AT 0008:"
        << check::Text().hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&fatalchk_divide_insn))).c_str()
        << " - EXECUTION ABORTED !!";
  check::line(fault);
  const intro::MemoryPlan memory = intro::load_content();
  player::player_start(intro::content().module, intro::content().module_bytes, nullptr,
                       memory.at[intro::PATTERN_AREA]);  // plays from the image
  player::tick_count = 0;
  intro::set_video_mode(hardware::VIDEO_MODE_320X200X256);
  while (player::tick_count < FAULT_TICK) {
    intro::build_frame();
    intro::wait_for_retrace();
    intro::present_frame();
  }
  platform::Registers version;
  version.eax = 0x3000;  // DOS version: a real-mode call while the card sounds
  platform::int21(version);
  divide_by_zero();
}
