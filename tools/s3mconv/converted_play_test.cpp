// Converted modules in the player, on the emulated PC with the card: where
// a note starts in its sample, how loud it plays and how many voices the
// card runs, as the reference player plays the same S3M (measured with it:
// the start from the pitch of a sample of four parts of different pitch,
// the volume from the level).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert.h"
#include "gus/gus.h"
#include "pc/gus_card.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/clock.h"
#include "player/loader.h"
#include "player/module_format.h"
#include "player/state.h"
#include "s3m_fixture.h"
#include "s3m_read.h"
#include "s3m_write.h"
#include "tests/unit/program_globals.h"
#include "xm_fixture.h"
#include "xm_read.h"

namespace s3m {
namespace {

using fixture::entry;

class ConvertedPlay : public ::testing::Test, private FreshProgramGlobals {
 protected:
  ConvertedPlay() : binding_(machine_) {}

  // Converts `m` (as the page and make-intro do, without INTRO.EXE's room)
  // and loads it as player_start does.
  void load(const Module& m) {
    Warnings w;
    load_converted(read_s3m(write_s3m(m), w), w);
  }
  void load_converted(const Module& m, Warnings& w) {
    converted_ = convert_module(m, w);
    body_.assign(converted_.image.begin() + player::MODULE_PREFIX_BYTES, converted_.image.end());
    for (player::ChannelState& c : player::state.channels) c.period = 1;
    gus::gus_detect();
    gus::gus_reset_card();
    player::load_module(body_.data(), pattern_area_.data());
  }
  // Runs the rows before `row` and the first tick of `row`.
  void play_to(int row) {
    for (int t = 0; t < row * player::state.speed + 1; ++t) player::tracker_tick();
  }
  // Where channel record 0's note starts, in bytes from its instrument's first.
  std::uint32_t start_in_sample(unsigned instrument) const {
    return (player::state.channels[0].sample_start - player::state.instruments[instrument - 1].sample_start) >> 9;
  }

  pc::Machine machine_;
  platform::host::MachineBinding binding_;
  ConvertedModule converted_;
  std::vector<std::uint8_t> body_;
  std::vector<std::uint8_t> pattern_area_ = std::vector<std::uint8_t>(player::PATTERN_AREA_BYTES);
};

// Channel 1, instrument 1: 16 KB played once at volume 64.
TEST_F(ConvertedPlay, NotesStartWhereAndAsLoudAsTheTrackerStartsThem) {
  struct Step {
    int row;
    Cell cell;
  };
  struct Case {
    const char* name;
    std::uint32_t c2spd;
    std::vector<Step> steps;
    int row;                      // the row whose note is looked at
    std::uint32_t tracker_start;  // in the sample's bytes as the S3M stores it
    unsigned factor;              // the multiple of its rate the sample is stored at
    int volume;                   // -1: not looked at
  };
  const int C4 = 0x40;
  const std::vector<Case> cases = {
      {"O20 at twice the rate", 6000, {{0, entry(C4, 1, -1, 'O', 0x20)}}, 0, 0x2000, 2, 64},
      {"O10 after O20 at twice the rate, no instrument",
       6000, {{0, entry(C4, 1, -1, 'O', 0x20)}, {4, entry(C4, 0, -1, 'O', 0x10)}}, 4, 0x1000, 2, 64},
      {"O00 after O20, no instrument: set, not added",
       8363, {{0, entry(C4, 1, -1, 'O', 0x20)}, {4, entry(C4, 0, -1, 'O', 0)}}, 4, 0x2000, 1, -1},
      {"O10 after O20, no instrument", 8363, {{0, entry(C4, 1, -1, 'O', 0x20)}, {4, entry(C4, 0, -1, 'O', 0x10)}},
       4, 0x1000, 1, -1},
      {"O30 after O10 with a volume, no instrument",
       8363, {{0, entry(C4, 1, -1, 'O', 0x10)}, {4, entry(C4, 0, 20, 'O', 0x30)}}, 4, 0x3000, 1, 20},
      {"no O, no instrument: the last O's start", 8363, {{0, entry(C4, 1, -1, 'O', 0x20)}, {4, entry(C4)}}, 4,
       0x2000, 1, -1},
      {"an instrument, no O: the beginning", 8363, {{0, entry(C4, 1, -1, 'O', 0x20)}, {4, entry(C4, 1)}}, 4, 0, 1,
       -1},
      {"O on a row without a note, then a note without an instrument",
       8363, {{0, entry(C4, 1)}, {2, entry(-1, 0, -1, 'O', 0x20)}, {4, entry(C4)}}, 4, 0x2000, 1, -1},
      {"an instrument and a volume first on the channel, then a note: the default volume",
       8363, {{0, entry(NOTE_NONE, 1, 20)}, {4, entry(C4)}}, 4, 0, 1, 64},
      {"and a volume of its own after them",
       8363, {{0, entry(NOTE_NONE, 1, 20)}, {2, entry(-1, 0, 30)}, {4, entry(C4)}}, 4, 0, 1, 64},
      {"an instrument and a volume after a note: the volume stays",
       8363, {{0, entry(C4, 1)}, {2, entry(NOTE_NONE, 1, 20)}, {4, entry(C4)}}, 4, 0, 1, 20},
  };
  for (const Case& c : cases) {
    reset_program_globals();
    Module m = fixture::small_module();
    m.instruments[0].data = fixture::ramp(16384);
    m.instruments[0].loop = false;
    m.instruments[0].volume = 64;
    m.instruments[0].c2spd = c.c2spd;
    m.patterns[0].rows[0][0] = {};
    for (const Step& s : c.steps) m.patterns[0].rows[static_cast<std::size_t>(s.row)][0] = s.cell;
    load(m);
    ASSERT_EQ(converted_.instruments[0].resample_factor, c.factor) << c.name << ": the case needs it";
    play_to(c.row);
    EXPECT_EQ(start_in_sample(1), c.tracker_start * c.factor) << c.name;
    if (c.volume >= 0) {
      EXPECT_EQ(player::state.channels[0].volume, c.volume) << c.name;
    }
  }
}

// Fifteen enabled channels, one of them with nothing but volume 0 and an
// instrument without a note: the card runs 14 voices, at 44.1 kHz.
TEST_F(ConvertedPlay, AChannelThatNeverSoundsTakesNoVoice) {
  Module m = fixture::small_module();
  for (std::size_t c = 0; c < 15; ++c) {
    m.channel_settings[c] = static_cast<std::uint8_t>(c % 16);
    m.patterns[0].rows[0][c] = c == 9 ? entry(-1, 0, 0) : entry(0x40, 1);
  }
  m.patterns[0].rows[8][9] = entry(NOTE_NONE, 2, 0);
  load(m);
  EXPECT_EQ(converted_.channel_count, 14);
  EXPECT_EQ(machine_.gus()->active_voices(), 14);
  EXPECT_EQ(machine_.gus()->card_rate_hz(), 44100u);
}

// An XM instrument's own vibrato, as the reference plays a note of it (C-4
// at 125 BPM): from the note's first tick the position steps by the rate
// (256 a cycle) before each tick sounds; the depth is 1/64 semitone a unit
// (depth 8 swings 12.5 cents at the peak), a period a unit with Amiga
// periods, reached over `sweep` ticks; square and ramps swing as far as the
// sine. The player's pitch on each tick is the period plus its offset.
TEST_F(ConvertedPlay, AnXmInstrumentsOwnVibratoSwingsAsTheTrackersDoes) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> vibrato;  // type, sweep, depth, rate
    bool linear;
    std::vector<double> cents;  // on ticks 0, 1, ... of the note
  };
  const double s45 = 12.5 * std::sqrt(0.5), s22 = 12.5 * std::sin(M_PI / 8), s67 = 12.5 * std::sin(3 * M_PI / 8);
  // Amiga: 8 periods off the 1712 of C-4, in cents.
  const double up8 = 1200 * std::log2(1712.0 / 1704), down8 = 1200 * std::log2(1712.0 / 1720);
  const std::vector<Case> cases = {
      {"sine, rate 32", {0, 0, 8, 32}, true, {s45, 12.5, s45, 0, -s45, -12.5, -s45, 0, s45, 12.5}},
      {"sine, rate 64", {0, 0, 8, 64}, true, {12.5, 0, -12.5, 0, 12.5}},
      {"square, rate 32", {1, 0, 8, 32}, true, {12.5, 12.5, 12.5, -12.5, -12.5, -12.5, -12.5, 12.5}},
      {"ramp down, rate 32", {2, 0, 8, 32}, true, {-3.125, -6.25, -9.375, 12.5, 9.375, 6.25, 3.125, 0}},
      {"ramp up, rate 32", {3, 0, 8, 32}, true, {3.125, 6.25, 9.375, -12.5, -9.375, -6.25, -3.125, 0}},
      {"sweep over 4 ticks", {0, 4, 8, 64}, true, {12.5 / 4, 0, -12.5 * 3 / 4, 0, 12.5, 0, -12.5}},
      {"sine, rate 16, depth 15", {0, 0, 15, 16}, true, {s22 * 15 / 8, s45 * 15 / 8, s67 * 15 / 8, 12.5 * 15 / 8}},
      {"Amiga periods", {0, 0, 8, 64}, false, {up8, 0, down8, 0, up8}},
  };
  for (const Case& c : cases) {
    reset_program_globals();
    xm_fixture::Song song;
    song.linear = c.linear;
    song.instruments[0].samples[0].frames = std::vector<std::int16_t>(256, 40);
    song.instruments[0].samples[0].loop_type = 1;
    song.instruments[0].samples[0].loop_length = 256;
    song.instruments[0].auto_vibrato = c.vibrato;
    song.patterns[0].entries = {{.row = 0, .channel = 0, .note = 49, .instrument = 1}};
    Warnings w;
    load_converted(read_xm(xm_fixture::write(song), w), w);
    play_to(0);
    const player::ChannelState& ch = player::state.channels[0];
    for (std::size_t t = 0; t < c.cents.size(); ++t) {
      if (t > 0) player::tracker_tick();
      ASSERT_EQ(ch.period, 1712u) << c.name;
      // Within the period's own step there (a cent).
      const double cents = 1200 * std::log2(1712.0 / (1712 + ch.auto_vibrato_offset));
      EXPECT_NEAR(cents, c.cents[t], 0.55) << c.name << ", tick " << t;
    }
  }
}

// A song without them keeps the image it had: only XM's effect meaning, no entries.
TEST_F(ConvertedPlay, AnXmWithoutInstrumentVibratoGivesNoEntries) {
  xm_fixture::Song song;
  song.patterns[0].entries = {{.row = 0, .channel = 0, .note = 61, .instrument = 1}};
  song.instruments[0].auto_vibrato = {0, 0, 8, 0};  // rate 0: nothing moves
  Warnings w;
  const Module m = read_xm(xm_fixture::write(song), w);
  const ConvertedModule plain = convert_module(m, w);
  constexpr std::uint8_t xm_meaning = player::flag::MOD_EFFECTS | player::flag::XM_EFFECTS;
  EXPECT_EQ(plain.image[player::MODULE_PREFIX_BYTES + player::body::FLAGS], xm_meaning);
  song.instruments[0].auto_vibrato = {0, 0, 8, 32};
  const ConvertedModule vibrating = convert_module(read_xm(xm_fixture::write(song), w), w);
  EXPECT_EQ(vibrating.image[player::MODULE_PREFIX_BYTES + player::body::FLAGS], xm_meaning | player::flag::AUTO_VIBRATO);
  EXPECT_EQ(vibrating.image.size(), plain.image.size() + player::auto_vibrato::ENTRY_BYTES * vibrating.instruments.size());
}

}  // namespace
}  // namespace s3m
