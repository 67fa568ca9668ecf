// The emulated card on its own: pitch, level, pan, loops, ramps and the mix,
// measured in its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gus/registers.h"
#include "pc/gus_card.h"
#include "pc/machine.h"

namespace {

using namespace gus;
// Drives the emulated card through its I/O ports at chosen simulated times and measures the
// samples it puts out. Bench owns a card and the clock now; its helpers write registers and sample
// memory without moving time, and run_to_output_frame moves the clock and renders. A typical test
// sets the voice count, pokes sample bytes, starts voices with play, renders, and then examines
// channel or the voice state. The later memory and port tests use a bare card or a whole
// pc::Machine instead.
constexpr std::uint16_t BASE = 0x240;
constexpr std::uint32_t FULL_VOLUME = 0xFFF0;  // 12-bit FFFh: (256 + 255) x 2^15 / 2^24
// 127 x 256 = 32512, times 511/512 gives about 32448.
constexpr double FULL_SAMPLE = 127 * 256 * 65408.0 / 65536;  // peak of sample 127 at full volume

// The card alone, driven through its ports at a simulated time of our choosing.
struct Bench {
  pc::GusCard card{BASE, 1024};
  pc::Clocks now = 0;

  // Registers are held while the card is in reset, so leaving reset has to come before any other
  // setup.
  Bench() {
    global8(REG_RESET, RESET_NORMAL);
    card.write8(BASE + PORT_MIX_CONTROL, MIX_LATCHES_ENABLED | MIX_LINE_IN_OFF, now);
  }
  void global8(std::uint8_t reg, std::uint8_t value) {
    card.write8(BASE + PORT_REGISTER_SELECT, reg, now);
    card.write8(BASE + PORT_DATA_HIGH, value, now);
  }
  void reg8(int voice, std::uint8_t reg, std::uint8_t value) {
    card.write8(BASE + PORT_VOICE_SELECT, static_cast<std::uint8_t>(voice), now);
    global8(reg, value);
  }
  // Word registers go through the low data port in one 16-bit write, byte registers through the
  // high one.
  void reg16(int voice, std::uint8_t reg, std::uint16_t value) {
    card.write8(BASE + PORT_VOICE_SELECT, static_cast<std::uint8_t>(voice), now);
    card.write8(BASE + PORT_REGISTER_SELECT, reg, now);
    card.write16(BASE + PORT_DATA_LOW, value, now);
  }
  // Returns only the high byte of a word register; the caller includes REG_READ in read_number.
  std::uint8_t read(int voice, std::uint8_t read_number) {
    card.write8(BASE + PORT_VOICE_SELECT, static_cast<std::uint8_t>(voice), now);
    card.write8(BASE + PORT_REGISTER_SELECT, read_number, now);
    return card.read8(BASE + PORT_DATA_HIGH, now);
  }
  // The address is set in two parts, the low 16 bits as a word and the bits above them as a byte,
  // before the data byte is written.
  void poke(std::uint32_t address, std::uint8_t value) {
    card.write8(BASE + PORT_REGISTER_SELECT, REG_DRAM_ADDRESS_LOW, now);
    card.write16(BASE + PORT_DATA_LOW, static_cast<std::uint16_t>(address), now);
    global8(REG_DRAM_ADDRESS_HIGH, static_cast<std::uint8_t>(address >> 16));
    card.write8(BASE + PORT_DRAM_DATA, value, now);
  }
  // Positions count 1/512 bytes and are split over two consecutive registers. Byte 1000h becomes
  // 200000h, written as 0020h to the high register and 0000h to the next one.
  void address(int voice, std::uint8_t high_register, std::uint32_t value) {
    reg16(voice, high_register, static_cast<std::uint16_t>(value >> 16));
    reg16(voice, static_cast<std::uint8_t>(high_register + 1), static_cast<std::uint16_t>(value));
  }
  // A voice playing `length` bytes at `byte` from their start, at full volume.
  void play(int voice, std::uint32_t byte, std::uint32_t length, std::uint16_t frequency, bool loop,
            std::uint8_t pan = 0, std::uint16_t volume = FULL_VOLUME) {
    // The voice is halted while its registers change, and the control write at the end starts it.
    // A caller wanting other control bits writes them after play, before time moves.
    reg8(voice, REG_VOICE_CONTROL, CONTROL_HALT);
    reg16(voice, REG_FREQUENCY, frequency);
    address(voice, REG_START_HIGH, byte * 512);
    address(voice, REG_END_HIGH, (byte + length) * 512);
    address(voice, REG_CURRENT_HIGH, byte * 512);
    reg16(voice, REG_VOLUME, volume);
    reg8(voice, REG_PAN, pan);
    reg8(voice, REG_VOICE_CONTROL, loop ? CONTROL_LOOP : 0);
  }
  // Lets output frames pass up to the `frames`-th since time 0.
  void run_to_output_frame(std::uint64_t frames) {
    // Rounded up, since rounding down could stop a clock short of the requested frame. The time is
    // absolute, so successive calls must pass growing frame numbers.
    now = (frames * pc::INPUT_CLOCK_HZ + pc::GusCard::OUTPUT_HZ - 1) / pc::GusCard::OUTPUT_HZ;
    card.render_until(now);
  }
  // Output is interleaved, left sample first: side 0 picks the left channel and side 1 the right.
  // A from_frame beyond the end gives an empty result.
  std::vector<std::int16_t> channel(int side, std::size_t from_frame) const {
    std::vector<std::int16_t> out;
    const auto& o = card.output();
    for (std::size_t i = 2 * from_frame + side; i < o.size(); i += 2) out.push_back(o[i]);
    return out;
  }
};

double rising_crossings_hz(const std::vector<std::int16_t>& s) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    // Zero counts as positive, so a wave resting on zero for a sample is counted once.
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  // n crossings span n - 1 periods. Crossings at 100, 200 and 300 give 2 x 44100 / 200 = 441 Hz;
  // fewer than two give 0.
  return crossings < 2 ? 0 : (crossings - 1) * double(pc::GusCard::OUTPUT_HZ) / double(last - first);
}

int peak(const std::vector<std::int16_t>& s) {
  int p = 0;
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
  for (std::int16_t v : s) p = std::max(p, std::abs(int{v}));
  return p;
}

// The low five bits of the voices register hold the count minus one: CDh gives 13 + 1 = 14. A
// frequency of 1024 advances one sample per card frame.
struct PitchCase {
  std::uint8_t active_voices_register;
  std::uint16_t frequency;
  std::uint32_t loop_length;
};
void PrintTo(const PitchCase& c, std::ostream* os) {
  *os << "active voices " << int{c.active_voices_register} << " frequency " << c.frequency;
}

class LoopedTone : public testing::TestWithParam<PitchCase> {};

TEST_P(LoopedTone, PlaysAtTheFrequencyControlsPitchAndFullLevel) {
  const PitchCase& c = GetParam();
  Bench b;
  b.global8(REG_ACTIVE_VOICES, c.active_voices_register);
  const double pi = std::acos(-1.0);
  for (std::uint32_t i = 0; i < c.loop_length; ++i) {
    // Samples are signed bytes, so the cast stores -127 as 81h.
    b.poke(0x1000 + i, static_cast<std::uint8_t>(std::lround(127 * std::sin(2 * pi * i / c.loop_length))));
  }
  b.play(0, 0x1000, c.loop_length, c.frequency, true);
  b.run_to_output_frame(pc::GusCard::OUTPUT_HZ);
  // The card rate falls as more voices are active, so it is asked from the card after the register
  // write.
  const double expected_hz = b.card.card_rate_hz() * (c.frequency / 1024.0) / c.loop_length;
  const std::vector<std::int16_t> left = b.channel(0, 100), right = b.channel(1, 100);
  EXPECT_NEAR(rising_crossings_hz(left), expected_hz, expected_hz * 0.002);
  EXPECT_NEAR(peak(left), FULL_SAMPLE, FULL_SAMPLE * 0.01);
  EXPECT_EQ(peak(right), 0) << "pan 0 is all left";
}

// The third case plays 30,870 / 70 = 441 Hz, the first case's pitch, but at a card rate that needs
// resampling.
INSTANTIATE_TEST_SUITE_P(gus, LoopedTone,
                         testing::Values(PitchCase{0xCD, 1024, 100},   // 14 voices, 441 Hz
                                         PitchCase{0xCD, 2560, 64},    // 2.5 samples a frame
                                         PitchCase{0xD3, 1024, 70},    // 20 voices at 30,870 Hz, resampled
                                         PitchCase{0xDF, 3000, 50}));  // 32 voices at 19,293 Hz

TEST(gus_mix, PanSplitsTheLevelLinearly) {
  for (int pan_position : {0, 7, 15}) {
    const auto pan = static_cast<std::uint8_t>(pan_position);
    Bench b;
    // A constant sample makes the output level show the gain alone, whatever the play position.
    for (std::uint32_t i = 0; i < 16; ++i) b.poke(0x100 + i, 0x7F);
    b.play(0, 0x100, 16, 1024, true, pan);
    b.run_to_output_frame(200);
    SCOPED_TRACE(int{pan});
    // Balance law: the near side full, the far side cut linearly.
    EXPECT_NEAR(peak(b.channel(0, 10)), FULL_SAMPLE * std::min(1.0, (15 - pan) / 7.5), 2);
    // Position 7 leaves the left side full, as 8 / 7.5 is capped at 1, and cuts the right to 7 /
    // 7.5 = 0.93.
    EXPECT_NEAR(peak(b.channel(1, 10)), FULL_SAMPLE * std::min(1.0, pan / 7.5), 2);
  }
}

TEST(gus_mix, VolumeIsLogarithmic) {
  struct Case {
    std::uint16_t volume;
    double amplitude;  // (256 + mantissa) x 2^exponent / 2^24
  };
  // The top four bits are the exponent and the next eight the mantissa. E800h has exponent 14 and
  // mantissa 128, so (256 + 128) x 2^14 / 2^24 = 384/1024. For 0000h the formula gives less than
  // one output unit, within the tolerance of the 0 listed.
  for (const Case c : {Case{0xFFF0, 511.0 / 512}, Case{0xE800, 384.0 / 1024}, Case{0xD000, 0.125},
                       Case{0xC000, 1.0 / 16}, Case{0x0000, 0}}) {
    Bench b;
    for (std::uint32_t i = 0; i < 16; ++i) b.poke(0x100 + i, 0x7F);
    b.play(0, 0x100, 16, 1024, true, 0, c.volume);
    b.run_to_output_frame(200);
    SCOPED_TRACE(c.volume);
    EXPECT_NEAR(peak(b.channel(0, 10)), 127 * 256 * c.amplitude, 2);
  }
}

TEST(gus_mix, FourteenFullVoicesSaturateInsteadOfWrapping) {
  for (int level_byte : {0x7F, 0x80}) {
    const auto level = static_cast<std::uint8_t>(level_byte);
    Bench b;
    for (std::uint32_t i = 0; i < 32; ++i) b.poke(0x200 + i, level);
    // The frequencies differ, but the memory is constant, so the sum stays at about 14 times full
    // level, far beyond 16 bits.
    for (int v = 0; v < 14; ++v) b.play(v, 0x200, 32, static_cast<std::uint16_t>(1000 + v * 37), true);
    b.run_to_output_frame(1000);
    const std::vector<std::int16_t> left = b.channel(0, 10);
    const std::int16_t limit = level == 0x7F ? INT16_MAX : INT16_MIN;
    SCOPED_TRACE(int{level});
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [&](std::int16_t s) { return s == limit; }));
  }
}

TEST(gus_mix, InterpolatesAndCarriesTheLoopStartAcrossTheLoopEnd) {
  Bench b;
  const std::uint8_t bytes[] = {10, 20, 30, 40};
  for (std::uint32_t i = 0; i < 4; ++i) b.poke(0x300 + i, bytes[i]);
  b.play(0, 0x300, 4, 512, true);  // half a sample a frame
  b.run_to_output_frame(40);
  // Output frame k shows the position reached after k - 1 steps of 1/2.
  const std::vector<std::int16_t> left = b.channel(0, 1);
  const double volume = 65408.0 / 65536;
  // The 25 after 40 is the midpoint between the last byte, 40, and the loop's first byte, 10.
  // Interpolating towards the byte after the loop would give another value there.
  const double expected[] = {10, 15, 20, 25, 30, 35, 40, 25, 10, 15};
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(left[k], expected[k] * 256 * volume, 2) << k;
}

// Back at 14 voices after a slower rate, the output is the card's frames as
// they are, whatever fraction of a frame the slower rate left: the highest
// tone the card makes (+127, -127 every other frame) keeps its full level.
TEST(gus_mix, FullRateAfterASlowerOneKeepsTheCardFrames) {
  for (const std::uint64_t slow_frames : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{100}}) {
    Bench b;
    b.poke(0x500, 0x7F);
    b.poke(0x501, 0x81);
    b.global8(REG_ACTIVE_VOICES, 0xDF);  // 32 voices, 19,293 Hz
    b.run_to_output_frame(slow_frames);
    b.global8(REG_ACTIVE_VOICES, 0xCD);  // 14 voices, 44.1 kHz
    b.play(0, 0x500, 2, 1024, true);
    b.run_to_output_frame(slow_frames + 400);
    // Leaves out the first 100 frames after the rate change, so only the settled output is judged.
    const std::vector<std::int16_t> left = b.channel(0, slow_frames + 100);
    SCOPED_TRACE(slow_frames);
    EXPECT_NEAR(peak(left), FULL_SAMPLE, 2);
    // Leftover interpolation would show here: a point halfway between +127 and -127 is 0.
    for (std::size_t k = 1; k < left.size(); ++k) ASSERT_NEAR(left[k], -left[k - 1], 2) << k;
  }
}

// Voices that loop, turn, stop and ramp inside one render, at full and at a
// lower card rate: one long render must give what rendering frame by frame gives.
TEST(gus_mix, OneLongRenderEqualsRenderingFrameByFrame) {
  for (const std::uint8_t voices_register : {std::uint8_t{0xCD}, std::uint8_t{0xDF}}) {  // 14 voices (44.1 kHz), 32 voices
    // Both benches get the same register writes at time 0, so only the size of the render steps
    // differs.
    const auto scene = [voices_register](Bench& b) {
      b.global8(REG_ACTIVE_VOICES, voices_register);
      for (std::uint32_t i = 0; i < 64; ++i) b.poke(0x4000 + i, static_cast<std::uint8_t>(i * 37 + 11));
      b.play(0, 0x4000, 13, 700, true, 3);                       // forward loop, fractional step
      b.play(1, 0x4005, 20, 1900, true, 12);                      // bidirectional loop
      // Replaces the control value play has just written; no time has passed, so no frame is
      // rendered with the plain loop.
      b.reg8(1, REG_VOICE_CONTROL, CONTROL_LOOP | CONTROL_BIDIRECTIONAL);
      // 40 bytes at 333/1024 byte per frame end after about 123 card frames, well inside the
      // render.
      b.play(2, 0x4010, 40, 333, false, 8);                       // plays to its end and stops
      b.play(3, 0x4000, 64, 1024, true, 5, 0);                    // silent, ramping up and down
      b.reg8(3, REG_RAMP_START, 0x20);
      b.reg8(3, REG_RAMP_END, 0xE0);
      b.reg8(3, REG_RAMP_RATE, 0x45);
      b.reg8(3, REG_VOLUME_CONTROL, CONTROL_LOOP | CONTROL_BIDIRECTIONAL);
      b.play(4, 0x4030, 10, 2500, true, 15);                      // reverse loop, ramping down
      b.reg8(4, REG_VOICE_CONTROL, CONTROL_LOOP | CONTROL_DECREASING);
      b.reg8(4, REG_RAMP_START, 0x40);
      b.reg8(4, REG_RAMP_RATE, 0x83);
      b.reg8(4, REG_VOLUME_CONTROL, CONTROL_DECREASING);
    };
    constexpr std::uint64_t FRAMES = 5000;
    Bench whole, stepped;
    scene(whole);
    scene(stepped);
    whole.run_to_output_frame(FRAMES);
    for (std::uint64_t f = 1; f <= FRAMES; ++f) stepped.run_to_output_frame(f);
    ASSERT_EQ(whole.card.output(), stepped.card.output()) << "voices register " << int{voices_register};
    EXPECT_GT(peak(whole.channel(0, 0)), 0);
    EXPECT_FALSE(whole.card.voice(2).playing()) << "the one-shot voice has stopped";
    // The final state is compared as well, since a small drift in position or volume might not
    // have reached the output yet.
    for (int n = 0; n < 5; ++n) {
      EXPECT_EQ(whole.card.voice(n).position, stepped.card.voice(n).position) << n;
      EXPECT_EQ(whole.card.voice(n).volume, stepped.card.voice(n).volume) << n;
      EXPECT_EQ(whole.card.voice(n).control, stepped.card.voice(n).control) << n;
    }
  }
}

// The card renders a voice when it is seen: a driver polling one voice while
// another plays, memory written under the one playing and a change of the
// card's rate must give what rendering everything at every access gives.
TEST(gus_mix, PollingOneVoiceLeavesTheOthersOnTheirFrames) {
  const auto scene = [](Bench& b, bool poll) {
    for (std::uint32_t i = 0; i < 64; ++i) b.poke(0x4000 + i, static_cast<std::uint8_t>(i * 37 + 11));
    b.play(0, 0x4000, 64, 700, true, 3);
    b.play(1, 0x4000, 32, 1100, true, 12);
    for (int step = 1; step <= 3000; ++step) {
      b.now += 40;
      if (poll) {
        // A read names only voice 0, so voice 1 may lag behind until something forces it to catch
        // up.
        b.read(0, REG_READ | REG_VOLUME);
      } else {
        b.card.render_until(b.now);
      }
      // Voices 0 and 1 both loop over these bytes. Frames before the write must still use the old
      // byte, even if they are rendered later.
      if (step % 500 == 0) b.poke(0x4000 + static_cast<std::uint32_t>(step / 500), 0x80);  // under voice 1
      if (step == 1500) b.global8(REG_ACTIVE_VOICES, 0xDF);                               // 32 voices
    }
    // Brings every voice up to the same time before outputs and positions are compared.
    b.card.render_until(b.now);
  };
  Bench polled, whole;
  scene(polled, true);
  scene(whole, false);
  ASSERT_EQ(polled.card.output(), whole.card.output());
  EXPECT_GT(peak(whole.channel(1, 0)), 0);
  EXPECT_EQ(polled.card.voice(1).position, whole.card.voice(1).position);
}

TEST(gus_loop, OvershootIsKeptAndTheLengthIsEndMinusStart) {
  Bench b;
  // The loop is 10 x 512 + 480 = 5600 units long, so its end falls between two bytes.
  const std::uint32_t start = 0x2000 * 512, end = 0x200A * 512 + 0x1E0;  // 10 15/16 bytes
  b.play(0, 0x2000, 10, 1536, true);  // 1.5 bytes a frame
  b.address(0, REG_END_HIGH, end);
  for (std::uint64_t frame = 1; frame <= 50; ++frame) {
    b.run_to_output_frame(frame);
    // A step is 1.5 x 512 = 768 units. After 8 frames that makes 6144, which passes the end by
    // 544, and the voice must continue at start + 544 rather than at start.
    const std::uint32_t expected = start + static_cast<std::uint32_t>(frame * 768 % (end - start));
    ASSERT_EQ(b.card.voice(0).position, expected) << frame;
  }
  EXPECT_TRUE(b.card.voice(0).playing());
}

TEST(gus_loop, WithoutLoopTheVoiceStopsAtTheEndAndSaysSo) {
  Bench b;
  b.play(0, 0x2000, 10, 1024, false);
  // At one byte per frame the 10-byte sample is still running after frame 9 and reaches its end on
  // frame 10.
  b.run_to_output_frame(9);
  EXPECT_EQ(b.read(0, REG_READ | REG_VOICE_CONTROL) & CONTROL_STOPPED, 0);
  b.run_to_output_frame(10);
  EXPECT_EQ(b.read(0, REG_READ | REG_VOICE_CONTROL) & CONTROL_STOPPED, CONTROL_STOPPED);
  EXPECT_EQ(b.card.voice(0).position, 0x200Au * 512);
  b.run_to_output_frame(20);
  EXPECT_EQ(b.card.voice(0).position, 0x200Au * 512) << "a stopped voice stays at its end";
}

struct RampCase {
  // The low six bits are the volume step and the top two choose how often it is applied: every 1,
  // 8, 64 or 512 frames. C8h adds 8 every 512 frames, so the 16 units from 100h to 110h take 1024
  // frames.
  std::uint8_t rate;
  std::uint16_t from;  // 16-bit volume register
  std::uint8_t start, end;
  std::uint8_t control;
  std::uint64_t frames;
};
void PrintTo(const RampCase& c, std::ostream* os) {
  *os << "rate " << int{c.rate} << " from " << c.from << " to " << int{c.start} << ".." << int{c.end} << " control "
      << int{c.control};
}

class CardRamp : public testing::TestWithParam<RampCase> {};

TEST_P(CardRamp, ReachesItsLimitInTheExpectedFramesAndStops) {
  const RampCase& c = GetParam();
  Bench b;
  // Voice 3 is never started, so the ramp has to run without a playing sample.
  b.reg16(3, REG_VOLUME, c.from);
  b.reg8(3, REG_RAMP_START, c.start);
  b.reg8(3, REG_RAMP_END, c.end);
  b.reg8(3, REG_RAMP_RATE, c.rate);
  b.reg8(3, REG_VOLUME_CONTROL, c.control);
  // The limit registers hold the upper eight bits of the 12-bit volume: FFh stands for FF0h.
  const std::uint16_t limit = (c.control & CONTROL_DECREASING ? c.start : c.end) << 4;
  b.run_to_output_frame(c.frames - 1);
  // With the default 14 voices a card frame equals an output frame, which lets the expected counts
  // be used as output frames.
  ASSERT_EQ(b.card.card_frames(), c.frames - 1);
  EXPECT_NE(b.card.voice(3).volume, limit);
  EXPECT_EQ(b.read(3, REG_READ | REG_VOLUME_CONTROL) & CONTROL_STOPPED, 0);
  b.run_to_output_frame(c.frames);
  EXPECT_EQ(b.card.voice(3).volume, limit);
  EXPECT_EQ(b.read(3, REG_READ | REG_VOLUME) , limit >> 4) << "the volume byte reads back";
  EXPECT_EQ(b.read(3, REG_READ | REG_VOLUME_CONTROL) & CONTROL_STOPPED, CONTROL_STOPPED);
  // 600 frames exceed the longest step interval of 512, so even the slowest ramp would show a
  // further step.
  b.run_to_output_frame(c.frames + 600);
  EXPECT_EQ(b.card.voice(3).volume, limit) << "stays at the limit";
}

INSTANTIATE_TEST_SUITE_P(gus, CardRamp,
                         testing::Values(RampCase{0x3F, 0x0000, 0x00, 0xFF, 0x00, 65},   // 4080 / 63 per frame
                                         RampCase{0x41, 0x0000, 0x00, 0x01, 0x00, 128},  // 16 x 1 every 8 frames
                                         RampCase{0x3F, 0xFF00, 0x4E, 0xFF, 0x40, 45},   // 2832 / 63 down
                                         RampCase{0x81, 0x4E00, 0x4E, 0x4F, 0x00, 1024},  // 16 x 1 every 64
                                         RampCase{0xC8, 0x1000, 0x10, 0x11, 0x00, 1024}));  // 2 x 8 every 512

TEST(gus_memory, UnpopulatedBanksReadFFAndIgnoreWrites) {
  pc::GusCard card(BASE, 512);
  card.write8(BASE + PORT_REGISTER_SELECT, REG_RESET, 0);  // out of reset: registers take writes
  card.write8(BASE + PORT_DATA_HIGH, RESET_RUN, 0);
  // The last address below 512 KB tested is in its second 256 KB; 80000h is the first one past the
  // fitted memory, and FFFFFh the top of the 20-bit range.
  for (std::uint32_t address : {0x00000u, 0x40001u, 0x80000u, 0xFFFFFu}) {
    card.write8(BASE + PORT_REGISTER_SELECT, REG_DRAM_ADDRESS_LOW, 0);
    card.write16(BASE + PORT_DATA_LOW, static_cast<std::uint16_t>(address), 0);
    card.write8(BASE + PORT_REGISTER_SELECT, REG_DRAM_ADDRESS_HIGH, 0);
    card.write8(BASE + PORT_DATA_HIGH, static_cast<std::uint8_t>(address >> 16), 0);
    card.write8(BASE + PORT_DRAM_DATA, 0x5A, 0);
    // The address registers are not rewritten before the read, so it returns to the byte just
    // written.
    EXPECT_EQ(card.read8(BASE + PORT_DRAM_DATA, 0), address < 0x80000 ? 0x5A : 0xFF) << address;
  }
}

TEST(gus_memory, ResetStopsEveryVoice) {
  Bench b;
  b.play(4, 0x100, 16, 1024, true);
  b.reg8(4, REG_VOLUME_CONTROL, 0);
  ASSERT_TRUE(b.card.voice(4).playing());
  b.global8(REG_RESET, 0);
  EXPECT_FALSE(b.card.voice(4).playing());
  EXPECT_FALSE(b.card.voice(4).ramping());
  EXPECT_EQ(b.card.voice(4).volume, 0);
  // Outside reset, a control value of 0 would start the voice.
  b.reg8(4, REG_VOICE_CONTROL, 0);
  EXPECT_FALSE(b.card.voice(4).playing()) << "registers are held while in reset";
}

TEST(gus_ports, CardAnswersOnlyItsOwnPorts) {
  pc::MachineConfig config;
  config.gus = {true, 0x240, 1024};
  pc::Machine m(config);
  EXPECT_EQ(m.in8(0x300), 0xFF) << "the delay port stays unanswered";
  EXPECT_EQ(m.in8(0x250), 0xFF);
  EXPECT_EQ(m.in8(0x346), 0xFF);
  EXPECT_EQ(m.in8(0x246), 0x00) << "IRQ status: nothing pending";
  // Ports 343h and 345h are the register select and high data ports for base 240h, the pair Bench
  // uses.
  m.out8(0x343, REG_READ | REG_IRQ_SOURCE);
  EXPECT_EQ(m.in8(0x345) & 0xC0, 0xC0) << "no wave or ramp interrupt (active low)";
  m.out8(0x343, REG_READ | REG_ACTIVE_VOICES);
  EXPECT_EQ(m.in8(0x345), 0xCD);
}

TEST(gus_ports, AudioLengthFollowsTheSimulatedTime) {
  for (bool present : {true, false}) {
    pc::MachineConfig config;
    config.gus.present = present;
    pc::Machine m(config);
    m.advance(pc::INPUT_CLOCK_HZ / 2);
    // Half a second is 22050 frames of two samples, and a machine without the card must still
    // deliver that length.
    EXPECT_EQ(m.audio().size(), 2u * 22050) << present;
  }
}

}  // namespace
