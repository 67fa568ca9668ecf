// Tests of the XM reader on small files built in code: the module model it
// fills (pieces of 64 rows, each sample a note uses an instrument of its
// own, the tracker's pitch and volume in S3M terms), the envelopes followed
// by volume commands, and bad files refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "card_memory.h"
#include "convert.h"
#include "player/module_format.h"
#include "s3m_fixture.h"
#include "song_read.h"
#include "xm_fixture.h"

namespace s3m {
namespace {

using Bytes = std::vector<std::uint8_t>;
using xm_fixture::Entry;
using xm_fixture::Song;

Module read(const Song& song, Warnings* warnings = nullptr) {
  Warnings w;
  Module m = read_song(xm_fixture::write(song), w);
  if (warnings) *warnings = w;
  return m;
}

std::uint8_t note_byte(int index) { return static_cast<std::uint8_t>((index / 12) << 4 | index % 12); }

// A tracker volume's level, and the card's of one of ours, in dB from full volume.
double tracker_db(double volume) { return 20 * std::log10(volume / 64); }
double card_db(unsigned volume) { return card::volume_level_db(volume); }

// The volume channel 0 plays on each tick, as the player reads our rows: a
// row's volume, then its D slide on every tick but the first.
std::vector<unsigned> played_volumes(const Module& m, unsigned speed, unsigned rows) {
  std::vector<unsigned> out;
  int v = 0;
  for (unsigned r = 0; r < rows; ++r) {
    const Cell& c = m.patterns[0].rows[r][0];
    if (c.has_volume) v = c.volume;
    const int step = c.has_effect && c.command == 4 ? ((c.info >> 4) ? (c.info >> 4) : -(c.info & 0xF)) : 0;
    for (unsigned t = 0; t < speed; ++t) {
      if (t > 0) v = std::clamp(v + step, 0, 64);
      out.push_back(static_cast<unsigned>(v));
    }
  }
  return out;
}

// Each tick's level against the tracker's (volumes 0..64 by tick), within
// `tolerance` dB where the tracker's is above -30 dB, silent where it is.
void expect_levels(const std::vector<unsigned>& played, const std::vector<double>& tracker, double tolerance,
                   const std::string& what) {
  ASSERT_GE(played.size(), tracker.size()) << what;
  for (std::size_t t = 0; t < tracker.size(); ++t) {
    if (tracker[t] == 0) {
      EXPECT_EQ(played[t], 0u) << what << ", tick " << t;
    } else if (tracker_db(tracker[t]) > -30) {
      EXPECT_NEAR(card_db(played[t]), tracker_db(tracker[t]), tolerance) << what << ", tick " << t;
    }
  }
}

Song one_pattern(std::vector<Entry> entries, unsigned rows = 64) {
  Song s;
  s.patterns[0].rows = rows;
  s.patterns[0].entries = std::move(entries);
  return s;
}

TEST(XmRead, FillsTheModelAndConverts) {
  Song song = one_pattern({{0, 0, 49, 1}, {1, 1, 61, 1, 0x30}, {2, 2, 97}});
  song.speed = 5;
  song.tempo = 140;
  song.instruments[0].samples[0].finetune = 64;
  Warnings w;
  const Module m = read(song, &w);
  EXPECT_EQ(m.title, "xm fixture");
  EXPECT_EQ(m.initial_speed, 5);
  EXPECT_EQ(m.initial_tempo, 140);
  ASSERT_EQ(m.instruments.size(), 1u);
  const Instrument& ins = m.instruments[0];
  EXPECT_EQ(ins.volume, 48);
  // Half a semitone of finetune is the rate's, the note stays.
  EXPECT_EQ(ins.c2spd, static_cast<std::uint32_t>(std::lround(8363 * std::exp2(0.5 / 12))));
  // Delta-coded signed bytes into the model's unsigned ones.
  EXPECT_EQ(ins.data, (std::vector<std::uint8_t>{128, 136, 144, 152, 160, 168, 176, 184}));

  const Row& r0 = m.patterns[0].rows[0];
  EXPECT_TRUE(r0[0].has_note);
  EXPECT_EQ(r0[0].note, note_byte(48));  // XM C-4 is note 49
  EXPECT_EQ(r0[0].instrument, 1);
  // Volumes as loud on the card as the tracker's: its are shares of full amplitude.
  EXPECT_TRUE(r0[0].has_volume);
  EXPECT_NEAR(card_db(r0[0].volume), tracker_db(48), 0.2);
  const Row& r1 = m.patterns[0].rows[1];
  EXPECT_EQ(r1[1].note, note_byte(60));
  EXPECT_NEAR(card_db(r1[1].volume), tracker_db(32), 0.2);  // the volume column's 30h sets 32
  EXPECT_FALSE(m.patterns[0].rows[2][2].has_note);  // key-off on a channel that never played
  // The image plays the XM tracker's arpeggio and vibrato.
  EXPECT_EQ(convert_module(m, w).image[player::MODULE_PREFIX_BYTES + player::body::FLAGS],
            player::flag::MOD_EFFECTS | player::flag::XM_EFFECTS);
}

TEST(XmRead, PatternsOfAnyLengthInPiecesOf64Rows) {
  Song song;
  song.patterns = {{32, {{0, 0, 49, 1}}}, {80, {{70, 1, 49, 1}}}};
  song.orders = {0, 1};
  const Module m = read(song);
  // 32 rows, then 64 + 16: three entries, the short ones ending with C00.
  ASSERT_EQ(m.orders, (std::vector<std::uint8_t>{0, 1, 2, ORDER_END}));
  const auto breaks_at = [&](unsigned p, unsigned row) {
    for (const Cell& c : m.patterns[p].rows[row]) {
      if (c.has_effect && c.command == 3 && c.info == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(breaks_at(0, 31));
  EXPECT_FALSE(breaks_at(1, 63));
  EXPECT_TRUE(breaks_at(2, 15));
  EXPECT_EQ(m.patterns[2].rows[6][1].note, note_byte(48));
}

TEST(XmRead, FlowFollowedIntoTheOrderList) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::uint8_t> orders;  // what the song plays, as our order list
  };
  const std::vector<Case> cases = {
      // D with two decimal digits; the piece from row 1 comes again from the
      // restart, and the walk ends where it came back.
      {"break to row 1", {{3, 0, 0, 0, 0, 0xD, 0x01}}, {0, 1, 1, ORDER_END}},
      {"break past the pattern's rows", {{3, 0, 0, 0, 0, 0xD, 0x12}}, {0, 0, ORDER_END}},
      // B back to the start ends the walk where it came back.
      {"jump to order 0", {{3, 0, 0, 0, 0, 0xB, 0}}, {0, ORDER_END}},
      // E6x: the rows in between played again, as pieces.
      {"loop twice", {{1, 0, 0, 0, 0, 0xE, 0x60}, {2, 0, 0, 0, 0, 0xE, 0x62}, {3, 1, 49, 1}}, {0, 1, 2, 0, 1, 2, ORDER_END}},
  };
  for (const Case& c : cases) {
    Song song = one_pattern(c.entries, 4);
    song.orders = {0, 0};
    const Module m = read(song);
    EXPECT_EQ(m.orders, c.orders) << c.name;
  }
}

TEST(XmRead, EachSampleANoteUsesIsAnInstrument) {
  Song song = one_pattern({{0, 0, 49, 1}, {1, 0, 73, 1}, {2, 0, 50, 1}});
  xm_fixture::Instrument& ins = song.instruments[0];
  ins.samples.push_back(xm_fixture::Sample{});
  ins.samples[1].relative_note = -12;
  ins.samples[1].volume = 20;
  for (unsigned n = 60; n < 96; ++n) ins.keymap[n] = 1;
  const Module m = read(song);
  ASSERT_EQ(m.instruments.size(), 2u);
  EXPECT_EQ(m.instruments[1].volume, 20);
  const auto& rows = m.patterns[0].rows;
  EXPECT_EQ(rows[0][0].instrument, 1);
  EXPECT_EQ(rows[1][0].instrument, 2);
  EXPECT_EQ(rows[1][0].note, note_byte(72 - 12));  // the relative note moves the note
  EXPECT_EQ(rows[2][0].instrument, 1);
}

TEST(XmRead, PanningFromTheSamplesAndTheEnvelopeOfCommands) {
  // The channel's first note gives its setting; a later sample's panning,
  // the volume column's and 8xx become X where the effect column is free.
  Song song = one_pattern({{0, 0, 49, 1}, {1, 0, 49, 2}, {2, 0, 0, 0, 0xC4}, {3, 0, 0, 0, 0, 8, 0x80}});
  song.instruments[0].samples[0].pan = 255;
  song.instruments.push_back(xm_fixture::Instrument{});
  song.instruments[1].samples[0].pan = 0;
  const Module m = read(song);
  ASSERT_TRUE(m.pan_table);
  EXPECT_EQ((*m.pan_table)[0], 0x20 | 15);
  const auto& rows = m.patterns[0].rows;
  const auto pan_of = [&](unsigned r) { return rows[r][0].has_effect && rows[r][0].command == 24 ? rows[r][0].info : -1; };
  EXPECT_EQ(pan_of(0), -1);
  EXPECT_EQ(pan_of(1), 0x00);
  EXPECT_EQ(pan_of(2), (4 * 17 + 1) >> 1);
  EXPECT_EQ(pan_of(3), 0x40);
}

TEST(XmRead, SixteenBitAndPingPongSamples) {
  Song song = one_pattern({{0, 0, 49, 1}});
  xm_fixture::Sample& s = song.instruments[0].samples[0];
  s.sixteen_bit = true;
  s.frames = {0, 0x1000, -0x2000, 0x7FFF};
  s.loop_type = 2;
  s.loop_start = 1;
  s.loop_length = 3;
  const Module m = read(song);
  const Instrument& ins = m.instruments[0];
  EXPECT_TRUE(ins.sixteen_bit);
  // The high byte of each frame, then the loop backwards as one forward loop.
  EXPECT_EQ(ins.data, (std::vector<std::uint8_t>{128, 144, 96, 255, 96}));
  EXPECT_TRUE(ins.loop);
  EXPECT_EQ(ins.loop_begin, 1u);
  EXPECT_EQ(ins.loop_end, 5u);
}

TEST(XmRead, SlidesInTheTrackersSteps) {
  struct Case {
    const char* name;
    bool linear;
    std::uint8_t effect, param;
    std::uint8_t command, info;
  };
  // C-4 at 8363 Hz: the S3M tracker's period 1712. Linear 1xx is x/16
  // semitone a tick: 1712 x (1 - 2^(-5 x 4/192)) / (4 x 5) = 5.9 per tick.
  const std::vector<Case> cases = {
      {"Amiga up", false, 1, 0x10, 6, 0x10},
      {"Amiga down", false, 2, 0x08, 5, 0x08},
      {"linear up", true, 1, 0x04, 6, 6},
      {"linear fine down", true, 0xE, 0x24, 5, 0xF0 | 6},  // 1712 x (2^(4 x 4/768) - 1) / 4
      {"Amiga fine up", false, 0xE, 0x13, 6, 0xF3},
  };
  for (const Case& c : cases) {
    Song song = one_pattern({{0, 0, 49, 1}, {1, 0, 0, 0, 0, c.effect, c.param}});
    song.linear = c.linear;
    song.speed = 6;
    const Module m = read(song);
    const Cell& cell = m.patterns[0].rows[1][0];
    EXPECT_TRUE(cell.has_effect) << c.name;
    EXPECT_EQ(cell.command, c.command) << c.name;
    EXPECT_EQ(cell.info, c.info) << c.name;
  }
}

TEST(XmRead, EffectsInTheirS3MForms) {
  struct Case {
    const char* name;
    std::uint8_t effect, param;
    std::uint8_t command, info;
  };
  const std::vector<Case> cases = {
      {"tremolo at twice S3M's depth", 7, 0x44, 18, 0x48},
      {"sample offset", 9, 0x20, 15, 0x20},
      {"speed", 0xF, 0x03, 1, 0x03},
      {"tempo", 0xF, 0x90, 20, 0x90},
      {"retrigger", 0xE, 0x93, 17, 0x03},
      {"multi retrigger", 27, 0x52, 17, 0x52},
      {"tremor", 29, 0x21, 9, 0x21},
      {"pattern delay", 0xE, 0xE2, 19, 0xE2},
      {"note cut", 0xE, 0xC3, 19, 0xC3},
      {"vibrato waveform, position kept across notes", 0xE, 0x46, 19, 0x36},
      {"tremolo waveform", 0xE, 0x71, 19, 0x41},
  };
  for (const Case& c : cases) {
    const Module m = read(one_pattern({{0, 0, 49, 1}, {1, 0, 0, 0, 0, c.effect, c.param}}));
    const Cell& cell = m.patterns[0].rows[1][0];
    EXPECT_TRUE(cell.has_effect) << c.name;
    EXPECT_EQ(cell.command, c.command) << c.name;
    EXPECT_EQ(cell.info, c.info) << c.name;
  }
  // A glide that arrives within the row arrives as soon: Amiga periods
  // 1712 to 856 in one tick is a speed of 214.
  Song song = one_pattern({{0, 0, 49, 1}, {1, 0, 61, 0, 0, 3, 0xFF}});
  song.linear = false;
  const Cell glide = read(song).patterns[0].rows[1][0];
  EXPECT_EQ(glide.command, 7);
  EXPECT_EQ(glide.info, 214);
}

TEST(XmRead, EnvelopesFollowedByVolumeCommands) {
  // 64 down to 0 over 12 ticks at speed 6: each row sets a volume and
  // slides, as near the envelope's level on each tick as they come.
  Song song = one_pattern({{0, 0, 49, 1}});
  song.instruments[0].samples[0].volume = 64;
  song.instruments[0].volume_envelope = {{0, 64}, {12, 0}};
  Warnings w;
  Module m = read(song, &w);
  std::vector<double> tracker;
  for (unsigned t = 0; t < 18; ++t) tracker.push_back(t < 12 ? 64 - 64.0 * t / 12 : 0);
  expect_levels(played_volumes(m, 6, 3), tracker, 1.0, "envelope 64 to 0");
  EXPECT_FALSE(m.patterns[0].rows[3][0].has_volume);
  ASSERT_FALSE(w.items.empty());
  EXPECT_NE(w.items.back().find("volume envelopes (1 instrument"), std::string::npos) << w.items.back();
  // The musician's line names the XM instrument and what to change.
  ASSERT_EQ(w.plain.size(), 1u);
  EXPECT_EQ(w.plain[0],
            "On instrument 1 the volume envelope follows rows, not ticks: fast envelope moves sound smoother. "
            "Keep envelope points a row or more apart.");

  // Held at the sustain point until the key-off; then (as the reference
  // plays it) the fadeout steps on the key-off's own tick, the envelope
  // from the next: 64 x 3/4, 48 x 1/2, 32 x 1/4, then silence.
  song = one_pattern({{0, 0, 49, 1}, {2, 0, 97}});
  song.instruments[0].samples[0].volume = 64;
  song.instruments[0].volume_envelope = {{0, 64}, {4, 0}};
  song.instruments[0].sustain = 0;
  song.instruments[0].fadeout = 8192;
  m = read(song);
  EXPECT_FALSE(m.patterns[0].rows[1][0].has_volume);
  tracker.assign(12, 64);
  for (double v : {48.0, 24.0, 8.0, 0.0, 0.0, 0.0}) tracker.push_back(v);
  // A slide cannot both start near full and be silent three ticks on: within 6 dB.
  expect_levels(played_volumes(m, 6, 4), tracker, 6.0, "key-off with fadeout");

  // Without an envelope a key-off silences at once.
  song.instruments[0].volume_envelope.clear();
  m = read(song);
  EXPECT_EQ(m.patterns[0].rows[2][0].volume, 0);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (unsigned k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> 8 * k);
}
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(XmRead, BadFilesRefusedWithOneLine) {
  const Bytes good = xm_fixture::write(one_pattern({{0, 0, 49, 1}}));
  const std::size_t pattern = xm_fixture::FIRST_PATTERN_AT;
  const std::size_t instrument = pattern + 9 + (good[pattern + 7] | good[pattern + 8] << 8);
  const std::size_t sample = instrument + 263;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"truncated header", [](Bytes& b) { b.resize(70); }, "header: needs bytes"},
      {"header size past 32 bits", [](Bytes& b) { put32(b, xm_fixture::HEADER_SIZE_AT, 0xFFFFFFF0); }, "header: needs bytes"},
      {"64 channels", [](Bytes& b) { put16(b, xm_fixture::CHANNELS_AT, 64); }, "channel count 64, not 1..32"},
      {"no orders", [](Bytes& b) { put16(b, 64, 0); }, "song length 0"},
      {"300 instruments", [](Bytes& b) { put16(b, 72, 300); }, "instrument count 300, not 0..128"},
      {"1000 patterns", [](Bytes& b) { put16(b, 70, 1000); }, "pattern count 1000, not 0..256"},
      {"pattern data past the end", [&](Bytes& b) { put16(b, pattern + 7, 0xFFFF); }, "pattern 0 data: needs bytes"},
      {"cells past the pattern's data", [&](Bytes& b) { put16(b, pattern + 7, 2); }, "packed cells run past"},
      {"rows 0", [&](Bytes& b) { put16(b, pattern + 5, 0); }, "0 rows, not 1..256"},
      {"pattern header size past 32 bits", [&](Bytes& b) { put32(b, pattern, 0xFFFFFFFF); }, "pattern 0 data: needs bytes"},
      {"instrument header past the end", [&](Bytes& b) { put32(b, instrument, 0xFFFFFFFF); }, "instrument 1 header: needs bytes"},
      {"300 samples", [&](Bytes& b) { put16(b, instrument + 27, 300); }, "300 samples, not 0..16"},
      {"sample length past 32 bits", [&](Bytes& b) { put32(b, sample, 0xFFFFFFFF); }, "sample 1 of instrument 1: 4294967295 bytes"},
      {"truncated sample data", [](Bytes& b) { b.resize(b.size() - 3); }, "run past the end of the file"},
  };
  EXPECT_EQ(fixture::conversion_refusal(good), "");
  for (const Case& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    const std::string said = fixture::conversion_refusal(bad);
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << c.name;
  }
}

// A musician reads where the tracker shows it (order, pattern, row, channel
// and instrument from 1) and what to change; --info keeps the pattern's place.
TEST(XmRead, WarningsSayWhereAndWhatToChange) {
  struct Case {
    const char* name;
    Entry entry;
    const char* plain;
    const char* precise;
  };
  const std::vector<Case> cases = {
      {"glissando", {5, 1, 49, 1, 0, 0xE, 0x31},
       "A glissando (E3x) glides smoothly instead of in semitones, at order 0 (pattern 0), row 5, channel 2, "
       "instrument 1. Leave E3x out, or write the semitone steps as notes.",
       "XM E3x (glissando) has no equivalent; dropped (1 time, at pattern 0 row 5 channel 2)"},
      {"tremolo past the deepest", {2, 0, 49, 1, 0, 7, 0x4C},
       "A tremolo deeper than 7x7 swings its volume less, at order 0 (pattern 0), row 2, channel 1, instrument 1. "
       "Use a depth of 7 or less.",
       "XM tremolo deeper than S3M's deepest (7xF from 7x8 on): at its deepest (1 time, at pattern 0 row 2 channel 1)"},
  };
  for (const Case& c : cases) {
    Warnings w;
    read(one_pattern({c.entry}), &w);
    ASSERT_EQ(w.plain.size(), 1u) << c.name;
    EXPECT_EQ(w.plain[0], c.plain) << c.name;
    ASSERT_FALSE(w.items.empty()) << c.name;
    EXPECT_EQ(w.items.back(), c.precise) << c.name;
  }
}

}  // namespace
}  // namespace s3m
