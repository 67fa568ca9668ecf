// decode_row: position, row start, note, instrument, volume and effect parts,
// the parameter memory with the G, K and L paths.
#include <gtest/gtest.h>

#include "module_builder.h"
#include "player/effects.h"
#include "player/row_decoder.h"
#include "player/tables.h"

namespace {

using namespace player_test;
using player::state;

// Effects are numbered by their letter, counted from A = 1, so G is 7 and L is 12. The same
// numbers index param_memory in the checks below.
constexpr int G = 7, H = 8, K = 11, L = 12, D = 4, A = 1;

// A second instrument with its own sample and default volume 30.
Instrument second_instrument() {
  // Sample start and default volume differ from those the tests see for instrument 1 (0x8000 and
  // 64), so a check on either tells which instrument a channel holds.
  return {.rate_constant = 0x20000, .sample_start = 0x40000, .loop_start = 0x40000, .loop_end = 0x409FF,
          .volume_and_loop = 30};
}

// The tests here call decode_row directly, without tracker ticks, so what they check is the
// channel record as the decoder leaves it: periods have not slid and volumes have not moved.
// module_ is filled first and takes effect only once it is loaded.
class player_decoder : public PlayerFixture {
 protected:
  // Replaces the patterns with one pattern made of these cells and appends the second instrument,
  // which the cells name as instrument 2. It appends on each call, so call it once per test. Tests
  // that need their own order list or several patterns fill module_ and call load themselves.
  void load_rows(std::vector<Cell> cells) {
    module_.instruments.push_back(second_instrument());
    module_.patterns = {std::move(cells)};
    load(module_);
  }
  void decode(int rows = 1) {
    for (int i = 0; i < rows; ++i) player::decode_row();
  }
  ModuleBuilder module_;
};

TEST_F(player_decoder, RowAfter63IsRowZeroOfTheNextEntryAndTheListWrapsPastSkips) {
  module_.patterns = {{{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1}},
                      {{.row = 0, .channel = 0, .note = note(4, 2), .instrument = 1}}};
  module_.orders = {ORDER_SKIP, 0, ORDER_SKIP, 1, ORDER_END};
  load(module_);
  decode();
  EXPECT_EQ(state.order_pos, 1);
  EXPECT_EQ(state.row, 0);
  EXPECT_EQ(channel(0).note, 48);
  // Row 0 is already decoded, so 63 more calls end on row 63; the next call has to leave the
  // entry.
  decode(63);
  EXPECT_EQ(state.row, 63);
  decode();
  EXPECT_EQ(state.order_pos, 3);
  EXPECT_EQ(state.row, 0);
  EXPECT_EQ(channel(0).note, 50);
  // From row 0 of entry 3, 63 calls reach row 63. The 64th meets the end marker at entry 4, wraps
  // to entry 0, skips it and lands on entry 1.
  decode(64);  // past the end marker, over the skip at entry 0
  EXPECT_EQ(state.order_pos, 1);
  EXPECT_EQ(state.row, 0);
  EXPECT_EQ(channel(0).note, 48);
}

// An order list whose first end marker comes before any pattern: the search
// gives up after one pass instead of spinning in the timer interrupt, and
// nothing is decoded.
class player_decoder_no_pattern : public player_decoder, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(player_decoder_no_pattern, DecodesNothingAndReturns) {
  module_.patterns = {{{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1, .effect = 3, .param = 0x10}}};
  // The lists cover an end marker before the only pattern number, the same with a skip in front,
  // and skips alone.
  module_.orders = GetParam();
  load(module_);
  decode(3);
  // Entry -1 with row 63 is a position just before row 0 of entry 0. Three calls leave it
  // unchanged, so a failed search does not move the song on, and the note and effect in pattern 0
  // never reach the channel.
  EXPECT_EQ(state.order_pos, -1);
  EXPECT_EQ(state.row, 63);
  EXPECT_EQ(channel(0).volume, player::NOT_IN_USE);
  EXPECT_EQ(channel(0).effect, 0);
}

INSTANTIATE_TEST_SUITE_P(OrderLists, player_decoder_no_pattern,
                         ::testing::Values(std::vector<int>{ORDER_END, 0}, std::vector<int>{ORDER_SKIP, ORDER_END, 0},
                                           std::vector<int>{ORDER_SKIP, ORDER_SKIP}));

TEST_F(player_decoder, NoteFFWithInstrumentKeepsTheNoteAndTakesTheInstrument) {
  load_rows({{.row = 0, .channel = 0, .note = note(5, 0), .instrument = 1},
             {.row = 1, .channel = 0, .note = 0xFF, .instrument = 2}});
  decode(2);
  const player::ChannelState& c = channel(0);
  EXPECT_EQ(c.note, 60);
  EXPECT_EQ(c.period, 856u);
  EXPECT_EQ(c.sample_start, 0x40000u);
  EXPECT_EQ(c.rate_constant, 0x20000u);
  EXPECT_EQ(c.volume, 30);
  EXPECT_EQ(c.base_volume, 30);
  // The index is 30 * 64 * 255 >> 14 = 29, where 64 is the full global volume; a channel volume of
  // 64 would give 63.
  EXPECT_EQ(c.gus_volume, player::VOLUME_TABLE[30 * 64 * 255 >> 14]);
  // The instrument alone restarts the voice on tick 0, although note and period stay those of row
  // 0.
  EXPECT_EQ(c.trigger_tick, 0);
}

// A channel's sample stays with it from the entry that named its instrument,
// with or without a note, through later notes without one: the decoder loses
// no instrument. (The converter writes a lone instrument as a volume value
// and the instrument on the next note; both forms are here.)
TEST_F(player_decoder, InstrumentStaysForLaterNotesWithoutOne) {
  load_rows({{.row = 0, .channel = 0, .note = note(5, 0), .instrument = 1},
             {.row = 1, .channel = 0, .volume = 30},
             {.row = 2, .channel = 0, .note = note(5, 2), .instrument = 2},
             {.row = 3, .channel = 0, .note = note(5, 4)},
             {.row = 0, .channel = 1, .note = 0xFF, .instrument = 2},
             {.row = 2, .channel = 1, .note = note(4, 0)}});
  decode(2);
  EXPECT_EQ(channel(0).sample_start, 64u << 9);  // a volume value leaves the sample playing
  EXPECT_EQ(channel(0).volume, 30);
  EXPECT_EQ(channel(0).trigger_tick, player::NO_TRIGGER);
  decode(2);
  // Channel 0 took instrument 2 with the note on row 2 and channel 1 took it on row 0 beside note
  // FFh. Both then played a note that names no instrument. Volume 30 is also the value set on row
  // 1, so it is the sample start and rate constant that identify the instrument here.
  for (int c : {0, 1}) {
    EXPECT_EQ(channel(c).sample_start, 0x40000u) << c;
    EXPECT_EQ(channel(c).rate_constant, 0x20000u) << c;
    EXPECT_EQ(channel(c).volume, 30) << c;
  }
  EXPECT_EQ(channel(0).note, 64);
  EXPECT_EQ(channel(0).trigger_tick, 0);
  EXPECT_EQ(channel(1).note, 48);
}

// Note FEh overrides the instrument named beside it: the sample fields come from the default slot,
// not from instrument 1. Note 0 lies four octaves below note 48, hence the period 1712 * 16 =
// 27392.
TEST_F(player_decoder, NoteCutRestartsSilentlyOnTheDefaultSlot) {
  load_rows({{.row = 0, .channel = 0, .note = note(5, 0), .instrument = 1},
             {.row = 1, .channel = 0, .note = 0xFE, .instrument = 1}});
  decode(2);
  const player::ChannelState& c = channel(0);
  EXPECT_EQ(c.note, 0);
  EXPECT_EQ(c.period, 27392u);
  EXPECT_EQ(c.sample_start, 0x4000u);
  EXPECT_EQ(c.loop_end, 0x41FFu);
  EXPECT_EQ(c.rate_constant, 0u);
  EXPECT_EQ(c.volume, 0);
  // Volume 0 still maps to card volume 15. A card volume of 0 is seen only on channels that never
  // had an instrument.
  EXPECT_EQ(c.gus_volume, 15);
  EXPECT_EQ(c.trigger_tick, 0);
}

// An instrument is what brings a channel into use. Until then a volume value is dropped, while a
// note still sets note and period; volume keeps the NOT_IN_USE mark, which volume refreshes rely
// on to pass the channel over.
TEST_F(player_decoder, ChannelThatNeverHadAnInstrumentIgnoresVolumeAndKeepsItsCardVolume) {
  load_rows({{.row = 0, .channel = 1, .volume = 30}, {.row = 1, .channel = 1, .note = note(4, 0)}});
  decode();
  EXPECT_EQ(channel(1).volume, player::NOT_IN_USE);
  decode();
  EXPECT_EQ(channel(1).note, 48);
  EXPECT_EQ(channel(1).period, 1712u);
  EXPECT_EQ(channel(1).volume, player::NOT_IN_USE);
  EXPECT_EQ(channel(1).gus_volume, 0);
}

TEST_F(player_decoder, RowStartClearsEffectTriggerAndMovesTheSlideIntoMemory) {
  load_rows({{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1, .effect = K, .param = 0x21}});
  decode();
  EXPECT_EQ(channel(0).volslide_param, 0x21);
  // Clearing happens for channels without an entry too; otherwise the slide of row 0 would run on
  // through row 1. The old value goes to volslide_memory so that a later K or L with parameter 0
  // can find it.
  decode();  // row 1 has no entry for channel 0
  EXPECT_EQ(channel(0).effect, 0);
  EXPECT_EQ(channel(0).trigger_tick, player::NO_TRIGGER);
  EXPECT_EQ(channel(0).volslide_param, 0);
  EXPECT_EQ(channel(0).volslide_memory, 0x21);
}

TEST_F(player_decoder, ToneportamentoWithAndWithoutANote) {
  load_rows({{.row = 0, .channel = 0, .note = note(5, 0), .instrument = 1},
             {.row = 1, .channel = 0, .note = note(4, 0), .instrument = 2, .effect = G, .param = 0x10},
             {.row = 2, .channel = 0, .effect = G, .param = 0},
             {.row = 3, .channel = 0, .note = note(6, 0), .effect = G, .param = 0x08}});
  decode(2);
  // A reference into the player's state, so the checks after each later decode see the new values.
  const player::ChannelState& c = channel(0);
  EXPECT_EQ(c.trigger_tick, player::NO_TRIGGER);  // no restart
  EXPECT_EQ(c.period, 856u);                      // the slide takes it there
  EXPECT_EQ(c.porta_target, 1712u);
  // porta_down describes the period, not the pitch: from 856 to 1712 the period rises and the flag
  // is 0, while on row 3 the target 428 lies below 856 and the flag is 1.
  EXPECT_EQ(c.porta_down, 0);
  EXPECT_EQ(c.note, 48);
  EXPECT_EQ(c.volume, 30);  // the instrument's volume and sample fields at once
  EXPECT_EQ(c.sample_start, 0x40000u);
  EXPECT_EQ(c.effect_param, 0x10);
  EXPECT_EQ(c.param_recalled, 0);
  decode();
  EXPECT_EQ(c.porta_target, 1712u);  // kept without a note
  EXPECT_EQ(c.effect_param, 0x10);
  EXPECT_EQ(c.param_recalled, 1);
  decode();
  EXPECT_EQ(c.porta_target, 428u);
  EXPECT_EQ(c.porta_down, 1);
  EXPECT_EQ(c.param_memory[G], 0x08);
}

// K and L are never left in the effect field. The decoder turns K into H and L into G, each with
// its remembered parameter, and puts the K or L parameter into volslide_param. Row 1, K05 after
// H46, thus reads as effect H, parameter 46h, recalled, slide 05h.
TEST_F(player_decoder, KAndLContinueFromTheVibratoAndPortamentoMemories) {
  load_rows({{.row = 0, .channel = 0, .note = note(5, 0), .instrument = 1, .effect = H, .param = 0x46},
             {.row = 1, .channel = 0, .effect = K, .param = 0x05},
             {.row = 2, .channel = 0, .effect = K, .param = 0},
             {.row = 3, .channel = 0, .note = note(5, 2), .effect = G, .param = 0x20},
             {.row = 4, .channel = 0, .note = note(5, 4), .effect = L, .param = 0x30},
             {.row = 5, .channel = 0, .effect = L, .param = 0}});
  struct Expected { std::uint8_t effect, param, recalled, volslide; };
  // Rows 2 and 5 carry parameter 0 and repeat the slide of the row before. Row 3 is a plain G, so
  // its slide is 0 again.
  constexpr Expected rows[] = {{H, 0x46, 0, 0}, {H, 0x46, 1, 0x05}, {H, 0x46, 1, 0x05},
                               {G, 0x20, 0, 0}, {G, 0x20, 1, 0x30}, {G, 0x20, 1, 0x30}};
  for (int r = 0; r < 6; ++r) {
    decode();
    const player::ChannelState& c = channel(0);
    EXPECT_EQ(c.effect, rows[r].effect) << "row " << r;
    EXPECT_EQ(c.effect_param, rows[r].param) << "row " << r;
    EXPECT_EQ(c.param_recalled, rows[r].recalled) << "row " << r;
    EXPECT_EQ(c.volslide_param, rows[r].volslide) << "row " << r;
  }
  EXPECT_EQ(channel(0).param_memory[K], 0);  // K and L store nothing of their own
  EXPECT_EQ(channel(0).param_memory[L], 0);
  EXPECT_EQ(channel(0).porta_target, 678u);   // L with a note sets the target like G
  EXPECT_EQ(channel(0).trigger_tick, player::NO_TRIGGER);
}

// For most effects tested here 0 means "repeat the last parameter", but for A it is a value of its
// own: speed 0 gives rows of 256 ticks, so a recall would change the tempo of the song.
TEST_F(player_decoder, D00RecallsButA00KeepsItsZero) {
  load_rows({{.row = 0, .channel = 0, .effect = D, .param = 0x04},
             {.row = 1, .channel = 0, .effect = D, .param = 0},
             {.row = 2, .channel = 0, .effect = A, .param = 0x06},
             {.row = 3, .channel = 0, .effect = A, .param = 0}});
  decode(2);
  EXPECT_EQ(channel(0).effect_param, 0x04);
  EXPECT_EQ(channel(0).param_recalled, 1);
  decode(2);
  EXPECT_EQ(channel(0).effect, A);
  EXPECT_EQ(channel(0).effect_param, 0);
  EXPECT_EQ(channel(0).param_recalled, 0);
}

TEST_F(player_decoder, DiscardRecordTakesUnplayedChannelsAndTheRowGoesOn) {
  // Channel 9 comes first in the row, so its entry must be read in full, down to the effect
  // parameter, before the entry for channel 2 can be found. Its volume 12 also wins over the
  // instrument's default.
  load_rows({{.row = 0, .channel = 9, .note = note(4, 0), .instrument = 1, .volume = 12, .effect = D, .param = 1},
             {.row = 0, .channel = 2, .note = note(4, 5), .instrument = 2}});
  decode();
  EXPECT_EQ(state.channels[player::DISCARD_RECORD].note, 48);
  EXPECT_EQ(state.channels[player::DISCARD_RECORD].volume, 12);
  EXPECT_EQ(channel(2).note, 53);
  EXPECT_EQ(channel(2).volume, 30);
}

// Bytes outside the module's ranges never index past the tables.
struct OutOfRange {
  const char* name;
  Cell cell;
  std::uint8_t note, volume, effect;
  std::uint32_t sample_start;
};
// GoogleTest calls this to name the case in its messages instead of dumping the bytes of the
// struct.
void PrintTo(const OutOfRange& c, std::ostream* os) { *os << c.name; }

class player_decoder_out_of_range : public player_decoder, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(player_decoder_out_of_range, IsTakenAsNothing) {
  const OutOfRange& c = GetParam();
  Cell second = c.cell;
  second.row = 1;
  // Row 0 gives the channel known contents (note 60, volume 64, sample start 0x8000); what the bad
  // cell on row 1 fails to set must still show these.
  load_rows({{.row = 0, .channel = 0, .note = note(5, 0), .instrument = 1}, second});
  decode(2);
  EXPECT_EQ(channel(0).note, c.note);
  EXPECT_EQ(channel(0).period, state.period_table[c.note]);
  EXPECT_EQ(channel(0).volume, c.volume);
  EXPECT_EQ(channel(0).effect, c.effect);
  EXPECT_EQ(channel(0).sample_start, c.sample_start);
  player::run_effects();  // an effect past V runs nothing
}

// Only the bad part of a cell is dropped: with instrument 200 the note still changes to 48 while
// sample and volume stay. Instrument 2 is the valid counterpart, the highest number loaded. Effect
// 23 is the first past V (22) and is stored as 0. The case names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    player, player_decoder_out_of_range,
    ::testing::Values(OutOfRange{"octave8", {.channel = 0, .note = 0x80, .instrument = 0}, 60, 64, 0, 64u << 9},
                      OutOfRange{"semitone12", {.channel = 0, .note = 0x4C, .instrument = 0}, 60, 64, 0, 64u << 9},
                      OutOfRange{"instrument200", {.channel = 0, .note = note(4, 0), .instrument = 200}, 48, 64, 0,
                                 64u << 9},
                      OutOfRange{"instrument2", {.channel = 0, .note = note(4, 0), .instrument = 2}, 48, 30, 0,
                                 0x40000},
                      OutOfRange{"volume80", {.channel = 0, .volume = 80}, 60, 64, 0, 64u << 9},
                      OutOfRange{"effect23", {.channel = 0, .effect = 23, .param = 0x11}, 60, 64, 0, 64u << 9},
                      OutOfRange{"effect255", {.channel = 0, .effect = 255, .param = 0x11}, 60, 64, 0, 64u << 9}),
    [](const auto& test) { return std::string(test.param.name); });

// Vibrato and tremolo positions at a note: the MOD meaning starts both again
// where the voice restarts (not under G, not on a row without a note), unless
// S3y/S4y with 4 added keep them running; the S3M meaning never does.
TEST_F(player_decoder, NotesRestartTheVibratoAndTremoloPositionsByTheImagesMeaning) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    Cell second;                     // row 1, channel 0
    std::uint8_t vibrato_y, tremolo_y;  // S3y and S4y given before row 1
    std::uint8_t vibrato_pos, tremolo_pos;
  };
  const Cell note_cell{.row = 1, .channel = 0, .note = note(4, 2), .instrument = 1};
  const Case cases[] = {
      {"S3M meaning", 0, note_cell, 0, 0, 100, 60},
      {"MOD meaning", player::flag::MOD_EFFECTS, note_cell, 0, 0, 0, 0},
      {"MOD meaning, G", player::flag::MOD_EFFECTS,
       {.row = 1, .channel = 0, .note = note(4, 2), .instrument = 1, .effect = G, .param = 8}, 0, 0, 100, 60},
      {"MOD meaning, no note", player::flag::MOD_EFFECTS, {.row = 1, .channel = 0, .effect = H, .param = 0x44},
       0, 0, 100, 60},
      {"MOD meaning, vibrato kept", player::flag::MOD_EFFECTS, note_cell, 4, 0, 100, 0},
      {"MOD meaning, tremolo kept", player::flag::MOD_EFFECTS, note_cell, 0, 7, 0, 60},
  };
  for (const Case& c : cases) {
    module_ = ModuleBuilder{};
    module_.flags = c.flags;
    load_rows({{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1}, c.second});
    decode();
    player::select_vibrato_waveform(channel(0), c.vibrato_y);
    player::select_tremolo_waveform(channel(0), c.tremolo_y);
    channel(0).vibrato_pos = 100;
    channel(0).tremolo_pos = 60;
    decode();
    EXPECT_EQ(channel(0).vibrato_pos, c.vibrato_pos) << c.name;
    EXPECT_EQ(channel(0).tremolo_pos, c.tremolo_pos) << c.name;
  }
}

// A row after an arpeggio or a vibrato: the MOD meaning plays the note's own
// period again, the S3M meaning keeps the last one until something moves it.
TEST_F(player_decoder, ARowStartsFromTheNotesOwnPeriodInTheModMeaning) {
  for (const auto& [flags, kept] : {std::pair{std::uint8_t{0}, true}, std::pair{player::flag::MOD_EFFECTS, false}}) {
    module_ = ModuleBuilder{};
    module_.flags = flags;
    load_rows({{.row = 0, .channel = 0, .note = note(4, 0), .instrument = 1}});
    decode();
    const std::uint32_t base = channel(0).base_period;
    channel(0).period = base / 2;  // where the last tick left it
    decode();
    EXPECT_EQ(channel(0).period, kept ? base / 2 : base) << "flags " << int(flags);
    EXPECT_EQ(channel(0).pitch_dirty, kept ? 0 : 1) << "flags " << int(flags);
  }
}

}  // namespace
