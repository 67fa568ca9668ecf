// Tests of the MOD reader on small files built in code: the module model it
// fills, the Amiga tracker's effects in the S3M terms the converter
// carries, and bad files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "card_memory.h"
#include "convert.h"
#include "mod_fixture.h"
#include "player/module_format.h"
#include "resample.h"
#include "s3m_fixture.h"
#include "song_read.h"

namespace s3m {
namespace {

using mod_fixture::Entry;
using mod_fixture::Song;
using Bytes = std::vector<std::uint8_t>;

Module read(const Bytes& file, Warnings* warnings = nullptr) {
  Warnings w;
  Module m = read_song(file, w);
  if (warnings) *warnings = w;
  return m;
}

Song with(std::vector<Entry> entries) {
  Song s;
  s.entries = std::move(entries);
  return s;
}

TEST(ModRead, FillsTheModelAsTheAmigaTrackerMeansIt) {
  Song song = with({{0, 0, 0, 428, 1, 0, 0}, {0, 1, 1, 856, 2, 0, 0}, {0, 2, 2, 113, 0, 0, 0}, {0, 3, 3, 0, 2, 0, 0}});
  song.patterns = 2;
  song.orders = {1, 0, 1};
  const Module m = read(mod_fixture::write(song));
  EXPECT_EQ(m.title, "mod fixture");
  EXPECT_EQ(m.initial_speed, 6);
  EXPECT_EQ(m.initial_tempo, 125);
  EXPECT_EQ(m.orders, (std::vector<std::uint8_t>{1, 0, 1, ORDER_END}));
  ASSERT_EQ(m.patterns.size(), 2u);

  // Left, right, right, left, as the reference places them.
  ASSERT_TRUE(m.pan_table);
  for (unsigned c = 0; c < 4; ++c) {
    const bool left = c == 0 || c == 3;
    EXPECT_EQ((*m.pan_table)[c], 0x20 | (left ? 3 : 12)) << c;
    EXPECT_EQ(m.channel_settings[c] < 8, left) << c;
  }
  EXPECT_EQ(m.channel_settings[4], CHANNEL_UNUSED);

  // Period 428 is S3M's C-4, 856 an octave below, 113 the Amiga's highest B.
  const Row& r = m.patterns[0].rows[0];
  EXPECT_EQ((Cell{.has_note = true, .note = 0x40, .instrument = 1}), r[0]);
  EXPECT_EQ((Cell{.has_note = true, .note = 0x30, .instrument = 2}), m.patterns[0].rows[1][1]);
  EXPECT_EQ((Cell{.has_note = true, .note = 0x5B, .instrument = 0}), m.patterns[0].rows[2][2]);
  EXPECT_EQ((Cell{.has_note = true, .note = NOTE_NONE, .instrument = 2}), m.patterns[0].rows[3][3]);

  // Lengths in words, a loop of one word is none, samples signed, finetune
  // in eighths of a semitone.
  ASSERT_EQ(m.instruments.size(), 31u);
  const Instrument& a = m.instruments[0];
  EXPECT_EQ(a.data.size(), 32u);
  EXPECT_EQ(a.data[0], 0x78);  // -8 signed
  EXPECT_TRUE(a.loop);
  EXPECT_EQ(a.loop_begin, 4u);
  EXPECT_EQ(a.loop_end, 12u);
  EXPECT_NEAR(card::volume_level_db(a.volume), 20 * std::log10(40 / 64.0), 0.6);  // as loud as the tracker's 40
  EXPECT_EQ(a.c2spd, 8287u);  // the PAL Amiga's rate for period 428
  const Instrument& b = m.instruments[1];
  EXPECT_FALSE(b.loop);
  EXPECT_EQ(b.c2spd, static_cast<std::uint32_t>(std::lround(3546895.0 / 428 * std::exp2(-1 / 96.0))));
  EXPECT_EQ(m.instruments[2].type, InstrumentType::empty);
}

// The tracker's volume is a share of full amplitude; the player's table
// plays its quieter volumes louder (16 of 64 at -10.3 dB, not -12.0).
TEST(ModRead, GivesVolumesAsLoudOnTheCardAsInTheTracker) {
  for (const unsigned v : {64u, 48u, 32u, 16u, 8u, 6u}) {
    const double share_db = 20 * std::log10(v / 64.0);
    const Module set = read(mod_fixture::write(with({{0, 0, 0, 0, 0, 0xC, static_cast<std::uint8_t>(v)}})));
    const Cell& cell = set.patterns[0].rows[0][0];
    ASSERT_TRUE(cell.has_volume) << v;
    EXPECT_NEAR(card::volume_level_db(cell.volume), share_db, 0.6) << "C" << v;

    Song song;
    song.samples[0].volume = static_cast<std::uint8_t>(v);
    EXPECT_NEAR(card::volume_level_db(read(mod_fixture::write(song)).instruments[0].volume), share_db, 0.6)
        << "sample volume " << v;
  }
  const Module silent = read(mod_fixture::write(with({{0, 0, 0, 0, 0, 0xC, 0}})));
  EXPECT_EQ(silent.patterns[0].rows[0][0].volume, 0);
}

TEST(ModRead, WritesEachEffectAsTheS3MEffectPlayedAlike) {
  struct Case {
    const char* name;
    unsigned effect;
    std::uint8_t param;
    Cell want;  // the note part left out
  };
  const auto fx = [](char letter, std::uint8_t info) {
    return Cell{.has_effect = true, .command = static_cast<std::uint8_t>(letter - 'A' + 1), .info = info};
  };
  const auto volume = [](std::uint8_t v) { return Cell{.has_volume = true, .volume = v}; };
  const std::vector<Case> cases = {
      {"arpeggio", 0x0, 0x37, fx('J', 0x37)},
      {"000 is nothing", 0x0, 0x00, {}},
      {"slide up in periods", 0x1, 0x05, fx('F', 0x05)},
      {"slide up without memory", 0x1, 0x00, {}},
      {"slide past DFh held there", 0x1, 0xF2, fx('F', 0xDF)},
      {"slide down", 0x2, 0x10, fx('E', 0x10)},
      {"tone portamento", 0x3, 0x08, fx('G', 0x08)},
      {"tone portamento recalls", 0x3, 0x00, fx('G', 0x00)},
      {"vibrato", 0x4, 0x46, fx('H', 0x46)},
      {"portamento and slide up", 0x5, 0x30, fx('L', 0x30)},
      {"portamento and slide, x over y", 0x5, 0x32, fx('L', 0x30)},
      {"portamento, no slide", 0x5, 0x00, fx('G', 0x00)},
      {"vibrato and slide down", 0x6, 0x04, fx('K', 0x04)},
      {"vibrato, no slide", 0x6, 0x00, fx('H', 0x00)},
      {"tremolo, twice S3M's depth", 0x7, 0x24, fx('R', 0x28)},
      {"tremolo past S3M's depth", 0x7, 0x2A, fx('R', 0x2F)},
      {"pan", 0x8, 0xFF, fx('X', 0x80)},
      {"sample offset", 0x9, 0x10, fx('O', 0x10)},
      {"volume slide up", 0xA, 0x20, fx('D', 0x20)},
      {"volume slide up by 15 given as 14", 0xA, 0xF0, fx('D', 0xE0)},
      {"volume slide down by 15", 0xA, 0x0F, fx('D', 0x0F)},
      {"volume slide without memory", 0xA, 0x00, {}},
      {"order jump", 0xB, 0x01, fx('B', 0x01)},
      {"order jump past the song", 0xB, 0x09, fx('B', 0x00)},
      {"set volume past 64", 0xC, 0x50, volume(64)},
      {"pattern break, decimal", 0xD, 0x32, fx('C', 0x32)},
      {"pattern break past the pattern", 0xD, 0x64, fx('C', 0x00)},
      {"filter", 0xE, 0x01, {}},
      {"fine slide up", 0xE, 0x13, fx('F', 0xF3)},
      {"fine slide down", 0xE, 0x24, fx('E', 0xF4)},
      {"vibrato waveform", 0xE, 0x42, fx('S', 0x32)},
      {"vibrato waveform, position kept across notes", 0xE, 0x4E, fx('S', 0x36)},
      {"pattern loop", 0xE, 0x63, fx('S', 0xB3)},
      {"tremolo waveform", 0xE, 0x71, fx('S', 0x41)},
      {"tremolo waveform, position kept across notes", 0xE, 0x75, fx('S', 0x45)},
      {"retrigger", 0xE, 0x93, fx('Q', 0x03)},
      {"fine volume up", 0xE, 0xA4, fx('D', 0x4F)},
      {"fine volume up by 15 given as 14", 0xE, 0xAF, fx('D', 0xEF)},
      {"fine volume down", 0xE, 0xB4, fx('D', 0xF4)},
      {"note cut", 0xE, 0xC3, fx('S', 0xC3)},
      {"note cut on tick 0", 0xE, 0xC0, volume(0)},
      {"note delay without a note", 0xE, 0xD3, {}},
      {"pattern delay", 0xE, 0xE2, fx('S', 0xE2)},
      {"speed", 0xF, 0x1F, fx('A', 0x1F)},
      {"tempo", 0xF, 0x20, fx('T', 0x20)},
      {"F00", 0xF, 0x00, {}},
  };
  for (const Case& c : cases) {
    Song song = with({{0, 0, 0, 0, 0, c.effect, c.param}});
    song.orders = {0, 0};
    const Module m = read(mod_fixture::write(song));
    EXPECT_EQ(m.patterns[0].rows[0][0], c.want) << c.name;
  }
  // A note delay delays the note it has.
  const Module m = read(mod_fixture::write(with({{0, 0, 0, 428, 1, 0xE, 0xD3}})));
  EXPECT_EQ(m.patterns[0].rows[0][0], (Cell{.has_note = true, .note = 0x40, .instrument = 1, .has_effect = true,
                                            .command = 19, .info = 0xD3}));
}

TEST(ModRead, VibratoAndTremoloRememberSpeedAndDepthApart) {
  // Rows of one channel in play order: the pattern played second is read
  // after the first, so its rows recall what that one gave.
  Song song = with({{1, 0, 0, 0, 0, 0x4, 0x46},
                    {1, 1, 0, 0, 0, 0x4, 0x20},
                    {0, 0, 0, 0, 0, 0x4, 0x03},
                    {0, 1, 0, 0, 0, 0x7, 0x50},
                    {0, 2, 0, 0, 0, 0x7, 0x07}});
  song.patterns = 2;
  song.orders = {1, 0};
  const Module m = read(mod_fixture::write(song));
  const auto info = [&](unsigned p, unsigned r) { return m.patterns[p].rows[r][0].info; };
  EXPECT_EQ(info(1, 0), 0x46);
  EXPECT_EQ(info(1, 1), 0x26);
  EXPECT_EQ(info(0, 0), 0x23);
  EXPECT_EQ(info(0, 1), 0x50);
  EXPECT_EQ(info(0, 2), 0x5E);  // tremolo depth 7, doubled
}

TEST(ModRead, HoldsAFourChannelSongsSlidesToTheAmigasPeriods) {
  // From period 214 up by 32 a tick: 101 periods are left to 113, 20 a
  // tick over the row's five moving ticks; then none. Down from 808 by E2Fh
  // once: 48 left to 856, so E2F stays; and again from 823: 33 left.
  const std::vector<Entry> slides = {{0, 0, 0, 214, 1, 0x1, 0x20}, {0, 1, 0, 0, 0, 0x1, 0x20},
                                     {0, 0, 1, 808, 1, 0xE, 0x2F}, {0, 1, 1, 0, 0, 0xE, 0x2F},
                                     {0, 2, 1, 0, 0, 0xE, 0x2F}, {0, 3, 1, 0, 0, 0xE, 0x2F}};
  const Module m = read(mod_fixture::write(with(slides)));
  const auto info = [&](unsigned r, unsigned c) {
    const Cell& cell = m.patterns[0].rows[r][c];
    return cell.has_effect ? static_cast<int>(cell.info) : -1;
  };
  EXPECT_EQ(info(0, 0), 20);
  EXPECT_EQ(info(1, 0), -1);
  EXPECT_EQ(info(0, 1), 0xFF);
  EXPECT_EQ(info(1, 1), 0xFF);
  EXPECT_EQ(info(2, 1), 0xFF);
  EXPECT_EQ(info(3, 1), 0xF3);  // 856 - 853
  // Six channels come from trackers with a wider span: as written.
  Song six = with(slides);
  six.signature = "6CHN";
  six.channels = 6;
  EXPECT_EQ(read(mod_fixture::write(six)).patterns[0].rows[1][0].info, 0x20);
}

TEST(ModRead, WritesPatternLoopsOutAsOrderEntries) {
  // Pattern 0 loops rows 2..4 twice more; pattern 1 jumps to the song's
  // second entry, which is now the fourth.
  Song song = with({{0, 2, 1, 0, 0, 0xE, 0x60}, {0, 4, 1, 0, 0, 0xE, 0x62}, {1, 0, 0, 0, 0, 0xB, 0x01}});
  song.patterns = 2;
  song.orders = {0, 1};
  const Module m = read(mod_fixture::write(song));
  EXPECT_EQ(m.orders, (std::vector<std::uint8_t>{2, 2, 3, 1, ORDER_END}));
  const auto effect = [&](unsigned p, unsigned r, unsigned c) {
    const Cell& cell = m.patterns[p].rows[r][c];
    return cell.has_effect ? std::string(1, command_letter(cell.command)) + std::to_string(cell.info) : "";
  };
  EXPECT_EQ(effect(2, 4, 1), "C2");  // to the loop's start in the next entry
  EXPECT_EQ(effect(2, 2, 1), "");
  EXPECT_EQ(effect(3, 4, 1), "");  // the last time through goes on
  EXPECT_EQ(effect(1, 0, 0), "B3");

  // Two loop ends in one pattern: left as they are, and said.
  Song two = with({{0, 2, 0, 0, 0, 0xE, 0x61}, {0, 4, 1, 0, 0, 0xE, 0x61}});
  Warnings w;
  EXPECT_EQ(read(mod_fixture::write(two), &w).orders, (std::vector<std::uint8_t>{0, ORDER_END}));
  EXPECT_NE(w.items.at(0).find("more than one loop end"), std::string::npos);
}

TEST(ModRead, TakesTheWiderAndOlderLayouts) {
  // Six channels: the fifth on the left, the sixth on the right.
  Song six = with({{0, 5, 5, 428, 1, 0, 0}});
  six.signature = "6CHN";
  six.channels = 6;
  const Module m6 = read(mod_fixture::write(six));
  EXPECT_EQ(m6.patterns[0].rows[5][5].note, 0x40);
  EXPECT_EQ((*m6.pan_table)[4], 0x20 | 3);
  EXPECT_EQ((*m6.pan_table)[5], 0x20 | 12);
  EXPECT_EQ(m6.channel_settings[6], CHANNEL_UNUSED);

  // FLT8: each order entry plays two stored four-channel patterns side by
  // side, the order byte naming the first of them.
  Song flt8 = with({{2, 0, 0, 428, 1, 0, 0}, {3, 0, 3, 856, 2, 0, 0}});
  flt8.signature = "FLT8";
  flt8.patterns = 4;
  flt8.orders = {2, 0};
  const Module m8 = read(mod_fixture::write(flt8));
  EXPECT_EQ(m8.orders, (std::vector<std::uint8_t>{1, 0, ORDER_END}));
  ASSERT_EQ(m8.patterns.size(), 2u);
  EXPECT_EQ(m8.patterns[1].rows[0][0].note, 0x40);
  EXPECT_EQ(m8.patterns[1].rows[0][7].note, 0x30);
  EXPECT_EQ(m8.channel_settings[7] >= 8, false);  // the eighth is the fourth of its four: left
  // Entries counting pairs (an odd one among them) are taken as they are.
  flt8.orders = {1, 0};
  EXPECT_EQ(read(mod_fixture::write(flt8)).orders, (std::vector<std::uint8_t>{1, 0, ORDER_END}));

  // Fifteen samples and no signature, four channels.
  Song old = with({{0, 0, 1, 428, 3, 0, 0}});
  old.signature = "";
  const Bytes old_file = mod_fixture::write(old);
  EXPECT_EQ(detect_song_format(old_file).format, SongFormat::soundtracker);
  const Module m15 = read(old_file);
  EXPECT_EQ(m15.instruments.size(), 15u);
  EXPECT_EQ(m15.patterns[0].rows[0][1].instrument, 3);
  // Its loop start in bytes, where words would run past the sample.
  Song bytes_loop = old;
  bytes_loop.samples = {mod_fixture::Sample{16, 12, 8, 0, 64}};
  const Instrument looped = read(mod_fixture::write(bytes_loop)).instruments[0];
  EXPECT_EQ(looped.loop_begin, 12u);
  EXPECT_EQ(looped.loop_end, 28u);
  bytes_loop.signature = "M.K.";  // and in files made from those
  EXPECT_EQ(read(mod_fixture::write(bytes_loop)).instruments[0].loop_begin, 12u);

  // A signature no tracker we know wrote, on a layout whose sizes add up:
  // four channels.
  Song unknown = with({{0, 0, 3, 428, 1, 0, 0}});
  unknown.signature = "WXYZ";
  const Bytes unknown_file = mod_fixture::write(unknown);
  EXPECT_EQ(detect_song_format(unknown_file).format, SongFormat::mod);
  EXPECT_EQ(read(unknown_file).patterns[0].rows[0][3].note, 0x40);
}

TEST(ModRead, KeepsASampleLongerThanTheImageTakesAtHalfItsRate) {
  Song song = with({{0, 0, 0, 428, 1, 0, 0}});
  song.samples = {mod_fixture::Sample{40000, 30000, 10000, 0, 64}};
  Warnings w;
  const Module m = read(mod_fixture::write(song), &w);
  const Instrument& a = m.instruments[0];
  EXPECT_EQ(a.data.size(), 40000u);
  EXPECT_EQ(a.c2spd, 4144u);  // 8287 / 2
  EXPECT_EQ(a.loop_begin, 30000u);
  EXPECT_EQ(a.loop_end, 40000u);
  ASSERT_FALSE(w.items.empty());
  EXPECT_NE(w.items[0].find("sample 1: 80000 bytes, more than the image's 65,534: kept at half its rate"),
            std::string::npos);
  EXPECT_NO_THROW(convert_module(m, w));
}

TEST(ModRead, ConvertsToAnImageOfTheSameSong) {
  Warnings w;
  const Module m = read_song(mod_fixture::write(with({{0, 0, 0, 428, 1, 0xF, 0x03}, {0, 0, 1, 428, 2, 0xC, 0x20}})), w);
  const ConvertedModule c = convert_module(m, w);
  EXPECT_EQ(c.channel_count, 2);
  EXPECT_EQ(c.channels[0].pan, 3);
  EXPECT_EQ(c.channels[1].pan, 12);
  EXPECT_EQ(c.effects_used.count("A"), 1u);
  const auto names_arpeggio = [](const ConvertedModule& converted) {
    for (const std::string& d : converted.design_differences) {
      if (d.starts_with("arpeggio:")) return true;
    }
    return false;
  };
  // The image carries the Amiga tracker's arpeggio and vibrato: no arpeggio a tick early in --info.
  EXPECT_EQ(c.image[player::MODULE_PREFIX_BYTES + player::body::FLAGS], player::flag::MOD_EFFECTS);
  Warnings wa;
  EXPECT_FALSE(names_arpeggio(convert_module(read_song(mod_fixture::write(with({{0, 0, 0, 428, 1, 0x0, 0x47}})), wa), wa)));
}

// MOD samples are small and at low rates: stored at the multiple that plays
// their notes within a cent where the image has the room, else as an S3M's
// (within 5 cents), no sample lowered for the others.
TEST(ModRead, StoresSamplesInTuneWithinACentWhereThereIsRoom) {
  std::vector<Entry> entries;
  const std::vector<unsigned> periods = {428, 226, 190, 285};
  for (unsigned r = 0; r < periods.size(); ++r) entries.push_back({0, r, 0, periods[r], 1, 0, 0});
  Warnings w;
  const Module m = read_song(mod_fixture::write(with(entries)), w);
  Module usual = m;
  usual.pitch_tolerance_cents = PITCH_TOLERANCE_CENTS;
  const ConvertedModule loose = convert_module(usual, w);
  ASSERT_GT(std::fabs(loose.instruments[0].worst_cents), 1.0) << "the case needs it";

  const ConvertedModule tight = convert_module(m, w);
  EXPECT_LE(std::fabs(tight.instruments[0].worst_cents), 1.0);
  EXPECT_GT(tight.instruments[0].resample_factor, loose.instruments[0].resample_factor);

  ConvertOptions room;
  room.image_room = tight.image.size() - 1;
  EXPECT_EQ(convert_module(m, w, room).image, loose.image);
}

TEST(ModRead, RefusesBadFilesNamingThePart) {
  const Song good = with({{0, 0, 0, 428, 1, 0, 0}});
  const auto from = [&](std::function<void(Bytes&)> change) {
    Bytes b = mod_fixture::write(good);
    change(b);
    return b;
  };
  const std::size_t samples_at = mod_fixture::cell_offset(good, 1, 0, 0);
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"pattern cut short", from([&](Bytes& b) { b.resize(samples_at - 100); }), "pattern 0: needs bytes"},
      {"sample data past the end", from([&](Bytes& b) { b.resize(samples_at); }),
       "sample 1: its 32 bytes start past the end of the file"},
      {"song length 0", from([](Bytes& b) { b[950] = 0; }), "header: song length 0, not 1..128"},
      {"song length past 128", from([](Bytes& b) { b[950] = 200; }), "header: song length 200"},
      {"order names a pattern not stored (the samples read as its rows)",
       from([&](Bytes& b) {
         b[950] = 2;
         b[953] = 1;
       }),
       "pattern 1: needs bytes"},
  };
  for (const Case& c : cases) {
    const std::string said = fixture::conversion_refusal(c.file);
    EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
  }
  // A last sample the file's end cuts short is taken as far as it goes.
  Warnings w;
  const Module m = read(from([&](Bytes& b) { b.resize(b.size() - 4); }), &w);
  EXPECT_EQ(m.instruments[1].data.size(), 12u);
  ASSERT_FALSE(w.items.empty());
  EXPECT_NE(w.items.back().find("sample 2: the file ends 4 bytes into its data"), std::string::npos);
}

}  // namespace
}  // namespace s3m
