// FRAMERAT.EXE: the intro's frame loop with a frame counter. It starts the
// music as the intro does, runs the same frame steps through the whole
// timeline, and then prints per phase the frames shown against the vertical
// retraces that elapsed meanwhile, measured with the timer interrupts the
// player counts (tick_count) at the timer count of the current tempo.
//
//   phase full_picture frames 1139 retraces 1141.2 ratio 0.998 longest 1.2
//   step decode_picture cycles 48210
//
// One frame per retrace gives a ratio near 1.000 (the mode's refresh is a
// little above 70 Hz); "longest" is the longest gap between two frames shown,
// in retraces. Then each step of a blob-phase frame, and the whole frame of
// each phase (build_frame and present_frame), is timed alone, repeated for
// about 0.16 s, in foreground cycles: the time per call against that of a
// loop of known length (spin), so the timer interrupts' share is left out.
// Leaves through exit_realmode like the intro ("realmode").
#include "hardware/vga.h"
#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/content.h"
#include "intro/display.h"
#include "intro/frame_loop.h"
#include "intro/keyboard.h"
#include "intro/memory_plan.h"
#include "intro/picture.h"
#include "intro/picture_copies.h"
#include "intro/timeline.h"
#include "platform/platform.h"
#include "player/clock.h"
#include "player/player.h"
#include "player/state.h"
#include "player/tick_count.h"

extern "C" void spin(std::uint32_t count);

namespace {

constexpr std::uint32_t TIMER_INPUT_HZ = 1'193'182;
constexpr std::uint32_t RETRACE_HZ = 70;

struct Phase {
  const char* name;
  std::uint32_t first_tick;  // the phase holds frames begun at first_tick or later
  std::uint32_t frames;
  std::uint32_t clocks;       // timer input clocks between the frames shown
  std::uint32_t longest;      // longest gap between two frames shown, in input clocks
};

Phase phases[] = {
    {"full_picture", 0, 0, 0, 0},
    {"fade_in", intro::FADE_START_TICK, 0, 0, 0},
    {"full_picture_again", intro::FADE_END_TICK, 0, 0, 0},
    {"blob_spiral", intro::BLOB_START_TICK, 0, 0, 0},
};
constexpr int PHASE_COUNT = sizeof phases / sizeof phases[0];

Phase& phase_of(std::uint32_t tick) {
  int p = PHASE_COUNT - 1;
  while (p > 0 && tick < phases[p].first_tick) --p;
  return phases[p];
}

void put(char c) {
  platform::Registers regs;
  regs.eax = 0x0200;  // AH = 02h: character output, DL = character
  regs.edx = static_cast<std::uint8_t>(c);
  platform::int21(regs);
}

void put(const char* text) {
  while (*text != '\0') put(*text++);
}

void put_decimal(std::uint32_t value) {
  char reversed[12];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) put(reversed[--count]);
}

// value / 10^digits with `digits` decimals.
void put_fixed(std::uint32_t value, std::uint32_t scale, int digits) {
  put_decimal(value / scale);
  put('.');
  std::uint32_t rest = value % scale;
  for (int k = 0; k < digits; ++k) {
    scale /= 10;
    put(static_cast<char>('0' + rest / scale));
    rest %= scale;
  }
}

// Retraces in `clocks` input clocks, x 1000: clocks x 70,000 / 1,193,182
// (= x 35,000 / 596,591) exactly, in 32 bits (libgcc's 64-bit division is
// not 386 code), multiplying quotient and remainder by one factor at a time.
std::uint32_t retraces_milli(std::uint32_t clocks) {
  constexpr std::uint32_t DIVISOR = TIMER_INPUT_HZ / 2;
  static_assert(RETRACE_HZ * 1000 / 2 == 35 * 10 * 10 * 10, "the factors below");
  constexpr std::uint32_t FACTORS[] = {35, 10, 10, 10};
  std::uint32_t quotient = clocks / DIVISOR;
  std::uint32_t remainder = clocks % DIVISOR;
  for (const std::uint32_t f : FACTORS) {
    quotient *= f;
    remainder *= f;  // below 596,591 x 35
    quotient += remainder / DIVISOR;
    remainder %= DIVISOR;
  }
  return quotient;
}

void report() {
  for (const Phase& p : phases) {
    const std::uint32_t retraces = retraces_milli(p.clocks);
    put("phase ");
    put(p.name);
    put(" frames ");
    put_decimal(p.frames);
    put(" retraces ");
    put_fixed(retraces / 100, 10, 1);
    put(" ratio ");
    put_fixed(retraces != 0 ? p.frames * 1000'000 / retraces : 0, 1000, 3);  // frames below 4,294
    put(" longest ");
    put_fixed(retraces_milli(p.longest) / 100, 10, 1);
    put("\r\n");
  }
}

// A blob-phase frame's steps at tick 8000h; the palette at a new fade level
// every call, as in the fade.
constexpr std::uint32_t STEP_TICK = 0x8000;
void palette_at_new_level() {
  static std::uint8_t level = 0;
  intro::load_palette(level++);
}

// The over mode's blob steps from its copies (nothing for other content).
void over_blobs() {
  if (intro::content().settings.blob_mode == intro::block::BlobMode::over && intro::content_over_base()) {
    intro::add_blobs_over();
  }
}

// The frame loop's frame: built, then shown.
void whole_frame() {
  intro::build_frame();
  intro::present_frame();
}

struct Step {
  const char* name;
  void (*run)();
  std::uint32_t tick;  // tick_count at the start of every call, 16 more every other call
  bool needs_copies;   // the decoded picture's copies (not timed without them: 0 cycles)
};
constexpr Step STEPS[] = {
    {"copy_picture", intro::copy_picture, STEP_TICK, true},
    {"copy_blob_base", intro::copy_blob_base, STEP_TICK, true},
    {"add_blobs_behind", intro::add_blobs_behind, STEP_TICK, true},
    {"add_blobs_over", over_blobs, STEP_TICK, true},
    {"decode_picture", intro::decode_picture, STEP_TICK, false},
    {"load_palette", palette_at_new_level, STEP_TICK, false},
    {"draw_caption", intro::draw_caption, STEP_TICK, false},
    {"draw_blobs", intro::draw_blobs, STEP_TICK, false},
    {"compose_blobs", intro::compose_blobs, STEP_TICK, false},
    {"decode_over_blobs", intro::decode_picture_over_blobs, STEP_TICK, false},
    {"present_frame", intro::present_frame, STEP_TICK, false},
    {"frame_full_picture", whole_frame, 0x1000, false},
    {"frame_fade_in", whole_frame, 0x4800, false},
    {"frame_full_picture_again", whole_frame, 0x5800, false},
    {"frame_blob_spiral", whole_frame, 0x8000, false},
};
constexpr std::uint32_t STEP_TICKS = 256;  // each step is repeated for at least this long
constexpr std::uint32_t SPIN_COUNT = 5000;  // the repeat loop's own few instructions stay below 0.2%
constexpr std::uint32_t SPIN_CYCLES = 2 * SPIN_COUNT + 3;  // bench/dos/spin_i386.asm

constexpr int STEP_COUNT = sizeof STEPS / sizeof STEPS[0];
std::uint32_t step_cycles[STEP_COUNT];
std::uint32_t foreground_cycles_per_tick;

// Repeats `run` with tick_count at `tick` or 16 ticks later (a new fade
// level in the fade) at the start of every call, the ticks that pass
// meanwhile counted aside (interrupts off while the count is taken and
// tick_count set back), until STEP_TICKS ticks passed. Returns the calls;
// `elapsed` the ticks.
std::uint32_t repeat(void (*run)(), std::uint32_t tick, std::uint32_t& elapsed) {
  std::uint32_t calls = 0;
  elapsed = 0;
  std::uint32_t start = tick;
  player::tick_count = start;
  do {
    run();
    ++calls;
    platform::disable_interrupts();
    elapsed += player::tick_count - start;
    start = tick + 16 * (calls & 1);
    player::tick_count = start;
    platform::enable_interrupts();
  } while (elapsed < STEP_TICKS);
  return calls;
}

void spin_once() { spin(SPIN_COUNT); }

// Foreground cycles per call of each step: the yardstick gives the
// foreground cycles in a tick (what the interrupts leave), a step's calls
// per tick then its cycles.
void measure_steps() {
  std::uint32_t spin_ticks = 0;
  const std::uint32_t spins = repeat(spin_once, STEP_TICK, spin_ticks);
  const std::uint32_t cycles_per_tick = spins * SPIN_CYCLES / spin_ticks;  // below 2^32 for any setting here
  foreground_cycles_per_tick = cycles_per_tick;
  for (int k = 0; k < STEP_COUNT; ++k) {
    // The layer steps overwrite the blob base the copies keep in the layer:
    // made again, outside the timing.
    intro::forget_picture_copies();
    if (!intro::content_picture_copies() && STEPS[k].needs_copies) continue;
    // Once untimed: the decoder finds its stop in the codes at its first call.
    player::tick_count = STEPS[k].tick;
    STEPS[k].run();
    std::uint32_t elapsed = 0;
    const std::uint32_t calls = repeat(STEPS[k].run, STEPS[k].tick, elapsed);
    step_cycles[k] = cycles_per_tick * elapsed / calls;
  }
}

void report_steps() {
  put("foreground cycles per tick ");
  put_decimal(foreground_cycles_per_tick);
  put("\r\n");
  for (int k = 0; k < STEP_COUNT; ++k) {
    put("step ");
    put(STEPS[k].name);
    put(" cycles ");
    put_decimal(step_cycles[k]);
    put("\r\n");
  }
}

// The first frames shown late, by the tick_count at which they were shown.
constexpr int MAX_LATE = 24;
std::uint32_t late_ticks[MAX_LATE];
int late_count = 0;

void put_hex(std::uint32_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 0xF]);
}

void report_late() {
  put("late");
  for (int k = 0; k < late_count; ++k) {
    put(' ');
    put_hex(late_ticks[k]);
  }
  put("\r\n");
}

// The frame loop of intro/frame_loop.cpp with a count of the frames shown.
void run_counted_frame_loop() {
  std::uint32_t previous_tick = 0;
  bool first = true;
  for (;;) {
    const std::uint32_t start_tick = player::tick_count;
    intro::build_frame();
    intro::wait_for_retrace();
    intro::present_frame();
    const std::uint32_t shown_tick = player::tick_count;
    // The first frame waits for the mode set as well: it only starts the clock.
    if (!first) {
      Phase& p = phase_of(start_tick);
      const std::uint32_t gap = (shown_tick - previous_tick) * player::timer_count(player::state.tempo);
      ++p.frames;
      p.clocks += gap;
      if (gap > p.longest) p.longest = gap;
      // A frame shown a retrace late: where in the timeline (1.5 retraces and more).
      if (retraces_milli(gap) >= 1500 && late_count < MAX_LATE) late_ticks[late_count++] = shown_tick;
    }
    first = false;
    previous_tick = shown_tick;
    if (intro::escape_pressed()) return;
    if (player::tick_count >= intro::END_TICK) return;
  }
}

}  // namespace

extern "C" void program_main() {
  const intro::MemoryPlan memory = intro::load_content();
  player::player_start(intro::content().module, intro::content().module_bytes, nullptr, memory.at[intro::PATTERN_AREA]);
  intro::content_picture_copies();  // the layer's storage is the module's: after the start
  player::tick_count = 0;
  intro::set_video_mode(hardware::VIDEO_MODE_320X200X256);
  run_counted_frame_loop();
  player::tick_count = STEP_TICK;  // a blob-phase frame under the steps
  intro::build_frame();
  measure_steps();
  player::player_stop();
  intro::set_video_mode(hardware::VIDEO_MODE_TEXT_80X25);
  report();
  report_steps();
  report_late();
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
