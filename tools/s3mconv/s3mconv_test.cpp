// Tests of the S3M reader and the converter into the player's module image,
// on small modules built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "card_memory.h"
#include "convert.h"
#include "intro_room.h"
#include "resample.h"
#include "player/module_format.h"
#include "s3m_bad_songs.h"
#include "song_read.h"
#include "s3m_fixture.h"
#include "s3m_layout.h"
#include "s3m_read.h"
#include "s3m_write.h"
#include "sample_records.h"

namespace s3m {
namespace {

using fixture::effect;
using fixture::entry;
using fixture::read_u16;
using fixture::read_u32;
namespace B = player::body;
namespace R = player::instrument;

// Holds the outcome of one conversion. One Warnings object is passed through both reading and
// converting, so a test that searches it sees the messages of both steps and cannot tell from this
// struct which step spoke.
struct Result {
  ConvertedModule module;
  Warnings warnings;
};

// Runs the two steps with problem collecting left off, so a module that is refused throws
// ConvertError out of here and the calling test ends at that point. Tests that expect a refusal go
// through error_of, which catches it.
Result convert_bytes(const std::vector<std::uint8_t>& bytes) {
  Result r;
  const Module m = read_s3m(bytes, r.warnings);
  r.module = convert_module(m, r.warnings);
  return r;
}

// Takes the long way over file bytes, so each test that uses it also checks that the reader
// understands what the writer wrote. Tests that need a field set by hand after reading, such as
// sixteen_bit, call convert_module directly.
Result convert(const Module& m) { return convert_bytes(write_s3m(m)); }

std::string all_warnings(const Warnings& w) {
  std::string out;
  for (const std::string& s : w.items) out += s + "\n";
  return out;
}

// The error message a conversion gives, or "" if it succeeds.
std::string error_of_options(const std::vector<std::uint8_t>& bytes, const ConvertOptions& options) {
  try {
    Warnings w;
    convert_module(read_song(bytes, w), w, options);  // as every taker reads a song
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}
std::string error_of(const std::vector<std::uint8_t>& bytes) { return error_of_options(bytes, {}); }

// Reads back the cells of one packed pattern of an image body.
std::vector<Row> unpack(const std::vector<std::uint8_t>& body, std::size_t offset) {
  // Starts from 64 empty rows, so a part that is not stored keeps the defaults of Cell, which
  // cell_text relies on when it compares whole cells. The body is read with at(), so a stream
  // without its closing zeros throws instead of reading past the end.
  std::vector<Row> rows(ROWS_PER_PATTERN);
  std::size_t pos = offset + 2;
  for (Row& row : rows) {
    // A zero flag byte closes the row, so an empty row takes exactly one byte. Otherwise the
    // masked bits name the channel and the other flags say which parts follow: note and
    // instrument, then volume, then command and info. The three tests below must stay in that
    // order, since each one moves pos.
    while (std::uint8_t flag = body.at(pos++)) {
      Cell& c = row[flag & ENTRY_CHANNEL_MASK];
      if (flag & ENTRY_NOTE) {
        c.has_note = true;
        c.note = body.at(pos++);
        c.instrument = body.at(pos++);
      }
      if (flag & ENTRY_VOLUME) {
        c.has_volume = true;
        c.volume = body.at(pos++);
      }
      if (flag & ENTRY_EFFECT) {
        c.has_effect = true;
        c.command = body.at(pos++);
        c.info = body.at(pos++);
      }
    }
  }
  // The image's length word counts the packed rows without its own two bytes, unlike the common
  // S3M form, which includes them. A plain EXPECT is used so that the rows are still returned, and
  // because ASSERT cannot return from a function that gives back a value.
  EXPECT_EQ(pos - offset - 2, read_u16(body, offset)) << "pattern length word";
  return rows;
}

// Drops the prefix, because the offsets kept in the image (order entries, sample offsets, pattern
// offsets) count from the start of the body. Using them on the whole image would miss by
// MODULE_PREFIX_BYTES.
std::vector<std::uint8_t> body_of(const ConvertedModule& m) {
  return {m.image.begin() + player::MODULE_PREFIX_BYTES, m.image.end()};
}

TEST(S3mConvert, SmallModuleGivesExpectedHeaderChannelsAndRecords) {
  const Result r = convert(fixture::small_module());
  const auto& image = r.module.image;
  const auto body = body_of(r.module);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 7), "fixture");
  EXPECT_EQ(image[7], 0);
  EXPECT_EQ(read_u32(image, 24), image.size() - player::MODULE_PREFIX_BYTES);

  EXPECT_EQ(body[B::DRAM_NEEDED], 1);
  EXPECT_EQ(body[B::CHANNEL_COUNT], 2);
  EXPECT_EQ(body[B::INSTRUMENT_COUNT], 2);
  EXPECT_EQ(body[B::ORDER_COUNT], 2);
  EXPECT_EQ(body[B::INITIAL_TEMPO], 130);
  EXPECT_EQ(body[B::INITIAL_SPEED], 3);
  EXPECT_EQ(body[B::INITIAL_GLOBAL_VOLUME], 50);
  EXPECT_EQ(body[B::FLAGS], 0);
  EXPECT_EQ(read_u16(body, B::CHANNEL_SETTINGS), 0x0002);      // record 0, pan 2
  EXPECT_EQ(read_u16(body, B::CHANNEL_SETTINGS + 2), 0x010D);  // record 1, pan 13
  for (std::size_t c = 2; c < CHANNEL_SLOTS; ++c) EXPECT_EQ(body[B::CHANNEL_SETTINGS + 2 * c + 1], 0xFF) << c;

  // Instrument 1: 32 bytes looping over 4..20 -> 20 bytes played + guard.
  const std::size_t rec1 = B::INSTRUMENTS;
  const std::size_t rec2 = B::INSTRUMENTS + R::RECORD_BYTES;
  const std::uint32_t start1 = read_u32(body, rec1 + R::SAMPLE_START);
  const std::uint32_t start2 = read_u32(body, rec2 + R::SAMPLE_START);
  EXPECT_EQ(start1 >> 9, 64u) << "the larger sample comes first, at 64";
  EXPECT_EQ((start2 >> 9) % 32, 0u);
  EXPECT_GE(start2 >> 9, 64u + 32u);
  EXPECT_EQ(read_u32(body, rec1 + R::LOOP_START), start1 + (4u << 9));
  EXPECT_EQ(read_u32(body, rec1 + R::LOOP_END) - read_u32(body, rec1 + R::LOOP_START), 16u << 9)
      << "loop length on the card (end - start) equals the S3M loop length";
  EXPECT_EQ(read_u16(body, rec1 + R::SAMPLE_LENGTH), 21);
  EXPECT_EQ(body[rec1 + R::VOLUME_AND_LOOP], 0x80 | 40);
  EXPECT_EQ(read_u32(body, rec1 + R::RATE_CONSTANT), 332451u);  // round(1024*1712*8363/44100)

  // Instrument 2: plays all 10 bytes and stops on the silent guard byte.
  EXPECT_EQ(read_u32(body, rec2 + R::LOOP_START), start2);
  EXPECT_EQ(read_u32(body, rec2 + R::LOOP_END), start2 + (10u << 9));
  EXPECT_EQ(read_u16(body, rec2 + R::SAMPLE_LENGTH), 11);
  EXPECT_EQ(body[rec2 + R::VOLUME_AND_LOOP], 64);
  EXPECT_EQ(read_u32(body, rec2 + R::RATE_CONSTANT), 876544u);  // 1024*1712*22050/44100
}

TEST(S3mConvert, StoredSamplesDecodeToTheCardBytesWithGuard) {
  // Checks the stored delta bytes by decoding them as the player would and comparing the result
  // with the module's own samples, each cut at its end and given its guard byte.
  const Module m = fixture::small_module();
  const Result r = convert(m);
  const auto body = body_of(r.module);
  // The player's upload: running sum from 80h; the card plays signed bytes.
  auto upload = [&](std::size_t record) {
    const std::size_t rec = B::INSTRUMENTS + R::RECORD_BYTES * record;
    const std::uint32_t offset = read_u32(body, rec + R::SAMPLE_OFFSET);
    std::vector<std::uint8_t> card;
    // Starting the sum at 80h instead of 0 turns the unsigned samples into signed ones on the way.
    // A silent first sample 80h is stored as delta 80h, and 80h + 80h wraps to 0, which is signed
    // silence.
    std::uint8_t sum = 0x80;
    for (std::size_t i = 0; i < read_u16(body, rec + R::SAMPLE_LENGTH); ++i) {
      sum = static_cast<std::uint8_t>(sum + body.at(offset + i));
      card.push_back(sum);
    }
    return card;
  };
  auto as_signed = [](std::vector<std::uint8_t> v) {
    // Flipping the top bit maps unsigned to signed bytes: 80h becomes 0, FFh becomes 7Fh (+127)
    // and 00h becomes 80h (-128).
    for (auto& b : v) b ^= 0x80;
    return v;
  };
  std::vector<std::uint8_t> looped(m.instruments[0].data.begin(), m.instruments[0].data.begin() + 20);
  // The guard behind a loop repeats the byte at the loop start, here index 4, because that is the
  // value that follows the last looped byte.
  looped.push_back(m.instruments[0].data[4]);
  EXPECT_EQ(upload(0), as_signed(looped));
  std::vector<std::uint8_t> once = m.instruments[1].data;
  // A sample that plays once gets 80h as its guard, the middle of the unsigned range and therefore
  // silence.
  once.push_back(0x80);
  EXPECT_EQ(upload(1), as_signed(once));
  // Each stored byte is the difference from the one before it, modulo 256, with the first taken
  // from 0: 80h, then 85h - 80h = 05h, then 80h - 85h = -5 = FBh.
  EXPECT_EQ(delta_code({0x80, 0x85, 0x80}), (std::vector<std::uint8_t>{0x80, 0x05, 0xFB}));
}

TEST(S3mConvert, OrderListMarkersAndSharedPatterns) {
  Module m = fixture::small_module();
  // The copy has the same rows as pattern 0, yet the two must get different offsets further down.
  // Sharing goes by pattern number, not by equal content.
  m.patterns.push_back(m.patterns[0]);
  m.orders = {ORDER_SKIP, 1, 0, 1, ORDER_END, ORDER_END};
  const Result r = convert(m);
  const auto body = body_of(r.module);
  // The order list follows directly on the instrument records, four bytes an entry, so entries 1,
  // 2, 3 and 4 are at +4, +8, +12 and +16. With another number of instruments this offset has to
  // move.
  const std::size_t orders = B::INSTRUMENTS + 2 * R::RECORD_BYTES;
  // The list is cut after its first end marker: skip, three patterns and one end marker make 5,
  // and the second end marker is gone. It is an ASSERT because the reads below would otherwise
  // look at other data.
  ASSERT_EQ(body[B::ORDER_COUNT], 5);
  EXPECT_EQ(read_u32(body, orders), player::ORDER_SKIP);
  EXPECT_EQ(read_u32(body, orders + 4), read_u32(body, orders + 12)) << "pattern 1 stored once";
  EXPECT_NE(read_u32(body, orders + 4), read_u32(body, orders + 8));
  EXPECT_EQ(read_u32(body, orders + 16), player::ORDER_END);
  EXPECT_EQ(r.module.patterns.size(), 2u);
  const auto rows = unpack(body, read_u32(body, orders + 4));
  EXPECT_EQ(rows[0][0].note, 0x40);
  EXPECT_EQ(rows[0][1].volume, 30);
}

TEST(S3mConvert, PatternEntriesAreNormalised) {
  Module m = fixture::small_module();
  // Each row carries one irregular entry, on a row of its own, so that the checks below can tell
  // the outcomes apart. Fields that an initializer leaves out keep the defaults of Cell.
  auto& rows = m.patterns[0].rows;
  rows[1][0] = {.has_volume = true, .volume = 80};                      // clamped to 64
  rows[2][0] = {.has_effect = true, .command = 24, .info = 0x40};      // X40: S87
  rows[3][1] = {.has_note = true, .note = NOTE_NONE, .instrument = 0};  // nothing: dropped
  // A note part without a note or instrument says nothing and is dropped, while one naming only an
  // instrument still sets the volume. Instrument 1 has default volume 40, so a volume entry of 40
  // takes its place.
  rows[4][1] = {.has_note = true, .note = NOTE_NONE, .instrument = 1};  // -> volume 40
  rows[5][0] = {.has_effect = true, .command = 19, .info = 0xB1};      // SB: dropped
  rows[6][0] = {.has_effect = true, .command = 3, .info = 0x70};       // C to row 70 -> C00
  rows[7][0] = {.has_effect = true, .command = 4, .info = 0x0F};       // D: kept
  rows[8][1] = {.has_note = true, .note = NOTE_CUT, .instrument = 2};  // note cut
  rows[9][5] = {.has_note = true, .note = 0x40, .instrument = 1};      // channel not played
  const Result r = convert(m);
  const auto body = body_of(r.module);
  const auto out = unpack(body, r.module.patterns[0].offset);
  EXPECT_TRUE(out[1][0].has_volume);
  EXPECT_EQ(out[1][0].volume, 64);
  EXPECT_EQ(out[2][0].command, 19);
  EXPECT_EQ(out[2][0].info, 0x87);
  EXPECT_TRUE(out[3][1].empty());
  EXPECT_FALSE(out[4][1].has_note);
  EXPECT_EQ(out[4][1].volume, 40);
  EXPECT_TRUE(out[5][0].empty());
  // The C has to survive even with a row number that does not exist, since it still ends the
  // pattern. Its parameter holds decimal digits, so 70h is row 70, past the last row 63, and the
  // player is given row 0.
  EXPECT_EQ(out[6][0].command, 3);
  EXPECT_EQ(out[6][0].info, 0);
  EXPECT_EQ(out[7][0].command, 4);
  EXPECT_EQ(out[7][0].info, 0x0F);
  EXPECT_EQ(out[8][1].note, NOTE_CUT);
  EXPECT_TRUE(out[9][5].empty());
  const std::string w = all_warnings(r.warnings);
  EXPECT_NE(w.find("volume above 64 clamped"), std::string::npos) << w;
  EXPECT_NE(w.find("SB (pattern loop)"), std::string::npos) << w;
  EXPECT_NE(w.find("C00"), std::string::npos) << w;
  EXPECT_NE(w.find("not played"), std::string::npos) << w;
  EXPECT_EQ(r.module.effects_used.at("C"), 1u);
  EXPECT_EQ(r.module.effects_used.at("D"), 1u);
  // Effects are counted in the form the player gets them: the X40 written above appears here as
  // S8.
  EXPECT_EQ(r.module.effects_used.at("S8"), 1u);
}

// The ways trackers store a pattern and the header's tables: each must read
// back the same rows (and pans) the module was written with.
TEST(S3mRead, ReadingConventionsOfTrackers) {
  // Fills an early row and the very last one. A reader that loses its place in the packed rows, or
  // stops a row too soon, then gives a difference in the comparison.
  Module m = fixture::small_module();
  m.patterns[0].rows[5][0] = {.has_note = true, .note = 0x47, .instrument = 1, .has_volume = true, .volume = 12};
  m.patterns[0].rows[63][1] = {.has_effect = true, .command = 4, .info = 0x0F};
  Module short_song = m;
  // The short forms leave out the end of the pattern, which can only read back the same if the
  // rows left out are empty. Row 63, filled just above, therefore has to be cleared for them.
  short_song.patterns[0].rows[63] = {};
  // Holds no zero byte, so if a reader took it for pattern data, nothing in it would close a row.
  const std::vector<std::uint8_t> junk = {0x2E, 0xFB, 0xB6, 0xBB, 0x21, 0x99};
  auto with = [](std::function<void(WriteOptions&)> change) {
    WriteOptions o;
    change(o);
    return o;
  };
  struct Case {
    const char* name;
    // A reference, so the module must outlive the table. Both m and short_song are locals of the
    // test; a module built inside a table row would be gone before the loop reads it.
    const Module& module;
    WriteOptions options;
    const char* warning;  // "" for none
  };
  const std::vector<Case> cases = {
      {"length counts the word and the rows", m, {}, ""},
      {"length counts the rows only", m, with([](WriteOptions& o) { o.length_counts_rows_only = true; }), ""},
      {"fewer than 64 rows stored", short_song, with([](WriteOptions& o) { o.stored_rows = 63; }), ""},
      {"fewer rows, then another object's bytes", short_song,
       with([&](WriteOptions& o) {
         // Only the stored length separates the 40 rows from the junk here. The reader has to stop
         // at that length and leave rows 40 to 63 empty, not go on until it has 64 rows.
         o.stored_rows = 40;
         o.after_length = junk;
       }),
       ""},
      {"junk after the 64th row, inside the length", m, with([&](WriteOptions& o) { o.after_rows = junk; }), ""},
      {"junk after the 64th row, outside the length", m, with([&](WriteOptions& o) { o.after_length = junk; }), ""},
      {"instrument header over the pan table", m,
       with([](WriteOptions& o) { o.first_instrument_over_pan_table = true; }),
       "pan table: instrument 1's header starts at offset 112, inside the table; channels 9..32"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = write_s3m(c.module, c.options);
    Warnings w;
    const Module read = read_s3m(bytes, w);
    for (int r = 0; r < ROWS_PER_PATTERN; ++r) {
      for (int ch = 0; ch < CHANNEL_SLOTS; ++ch) {
        const Cell& got = read.patterns[0].rows[r][ch];
        const Cell& want = c.module.patterns[0].rows[r][ch];
        // Compares the has_ flags and the values alike, so a value left behind in a part that is
        // marked absent also counts as a difference.
        EXPECT_TRUE(got.has_note == want.has_note && got.note == want.note && got.instrument == want.instrument &&
                    got.has_volume == want.has_volume && got.volume == want.volume &&
                    got.has_effect == want.has_effect && got.command == want.command && got.info == want.info)
            << c.name << ": row " << r << " channel " << ch + 1;
      }
    }
    EXPECT_EQ(read.instruments[0].data, m.instruments[0].data) << c.name;
    EXPECT_EQ(read.instruments[0].name, "looped") << c.name;
    // The table is optional in the read module, so its presence is asserted before the two
    // dereferences below.
    ASSERT_TRUE(read.pan_table) << c.name;
    // Bit 20h marks an entry that sets a pan, and the low digit is the pan. This holds for the
    // overlapping header as well: it begins at offset 112, where the entry of channel 9 lies, so
    // the entries of channels 1 and 2 are still intact.
    EXPECT_EQ((*read.pan_table)[0], 0x20 | 2) << c.name;
    EXPECT_EQ((*read.pan_table)[1], 0x20 | 13) << c.name;
    const std::string warnings = all_warnings(w);
    if (*c.warning == 0) {
      EXPECT_EQ(warnings, "") << c.name;
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.name << ": " << warnings;
    }
  }
}

// A row that runs past the stored length ends the pattern there; the bytes
// behind it are another object's and never become notes.
TEST(S3mRead, RowRunningPastTheStoredLengthEndsThePattern) {
  Module m = fixture::small_module();
  // Channel 2 has an entry on row 0 in the fixture. It is cleared so that row 0 is as long as the
  // others, because the cut below is worked out from a fixed row size of 3 bytes.
  m.patterns[0].rows[0][1] = {};
  for (int r = 0; r < ROWS_PER_PATTERN; ++r) m.patterns[0].rows[r][0] = {.has_volume = true, .volume = 10};
  std::vector<std::uint8_t> bytes = write_s3m(m);
  // The pattern pointers follow the two instrument pointers of 2 bytes each, hence + 4, and they
  // count in units of 16 bytes. The length written there is 153: the word itself (2), rows 0 to 49
  // (150) and the flag byte of row 50.
  const std::size_t at = read_u16(bytes, fixture::instrument_pointer_offset(m) + 4) * 16u;
  // Rows are 3 bytes (flag, volume, 0); cut the length in the middle of row 50.
  fixture::write_u16(bytes, at, 2 + 3 * 50 + 1);
  Warnings w;
  const Module read = read_s3m(bytes, w);
  // Row 49 is the last one that fits whole and must be kept. The volume byte of row 50 is still in
  // the file, but it lies behind the stored length, so that row has to come out empty.
  EXPECT_TRUE(read.patterns[0].rows[49][0].has_volume);
  for (int r = 50; r < ROWS_PER_PATTERN; ++r) EXPECT_TRUE(read.patterns[0].rows[r][0].empty()) << r;
  EXPECT_NE(all_warnings(w).find("runs past its pattern's stored length ends the pattern (its rows from there on are empty) (1 time, at "
                                 "pattern 0 row 50)"),
            std::string::npos)
      << all_warnings(w);
}

// Note bytes and X values: what reaches the image, and what is only warned about.
TEST(S3mConvert, NotesAndPanningThePlayerCannotCarry) {
  struct Case {
    Cell cell;
    bool kept;
    std::uint8_t command, info;  // expected effect when kept (0: the note is what is kept)
    const char* warning;          // "" for none
  };
  // X runs from 0 to 80h and the S8 pan from 0 to 15, so the expected values are X x 15 / 128,
  // rounded: 10h gives 1.875, so 2; 45h gives 8.09, so 8; 40h gives exactly 7.5 and goes down to
  // 7. A4h lies outside that range and is given the same 7 as the middle.
  const std::vector<Case> cases = {
      {{.has_note = true, .note = 0x7B, .instrument = 1}, true, 0, 0, ""},  // B-7: the top of the table
      {{.has_note = true, .note = 0x80, .instrument = 1}, false, 0, 0, "outside octaves 0..7"},
      {{.has_note = true, .note = 0x9B, .instrument = 1}, false, 0, 0, "outside octaves 0..7"},
      {{.has_note = true, .note = 0x4C, .instrument = 1}, false, 0, 0, "semitones 0..11"},
      {{.has_effect = true, .command = 24, .info = 0x00}, true, 19, 0x80, ""},
      {{.has_effect = true, .command = 24, .info = 0x10}, true, 19, 0x82, ""},
      {{.has_effect = true, .command = 24, .info = 0x40}, true, 19, 0x87, ""},  // tie: to the left
      {{.has_effect = true, .command = 24, .info = 0x45}, true, 19, 0x88, ""},
      {{.has_effect = true, .command = 24, .info = 0x80}, true, 19, 0x8F, ""},
      {{.has_effect = true, .command = 24, .info = 0xA4}, true, 19, 0x87, "XA4 (surround)"},
      {{.has_effect = true, .command = 24, .info = 0x81}, false, 0, 0, "X above 80h"},
  };
  for (const Case& c : cases) {
    Module m = fixture::small_module();
    m.patterns[0].rows[7][0] = c.cell;
    // The same cell stands on two rows, so that the warning has to be gathered into one message
    // with a count of 2 and the first place, not written twice.
    m.patterns[0].rows[9][0] = c.cell;
    const Result r = convert(m);
    const auto out = unpack(body_of(r.module), r.module.patterns[0].offset);
    const std::string where = "note " + std::to_string(c.cell.note) + " X " + std::to_string(c.cell.info);
    for (int row : {7, 9}) {
      const Cell& got = out[static_cast<std::size_t>(row)][0];
      EXPECT_EQ(got.empty(), !c.kept) << where;
      if (c.kept && c.command == 0) {
        EXPECT_EQ(got.note, c.cell.note) << where;
      } else if (c.kept) {
        // Joins command and parameter into one number so that a single check covers both: 19 and
        // 87h become 1387h.
        EXPECT_EQ(got.command * 256 + got.info, c.command * 256 + c.info) << where;
      }
    }
    const std::string w = all_warnings(r.warnings);
    if (*c.warning == 0) {
      // Looks only for the place of the cell and does not ask for an empty list, so a warning
      // about some other part of the module would not fail a cell that was carried over correctly.
      EXPECT_EQ(w.find("pattern 0 row 7"), std::string::npos) << where << ": " << w;
    } else {
      EXPECT_NE(w.find(c.warning), std::string::npos) << where << ": " << w;
      EXPECT_NE(w.find("(2 times, first at pattern 0 row 7 channel 1)"), std::string::npos) << where << ": " << w;
    }
  }
  // Only unplayable notes left: nothing to play, refused.
  Module m = fixture::small_module();
  // Puts both notes of row 0 outside the eight octaves. Single bad notes are dropped with a
  // warning, as in the cases above, but a song left with none at all is refused.
  m.patterns[0].rows[0][0].note = 0x80;
  m.patterns[0].rows[0][1].note = 0x9C;
  EXPECT_NE(error_of(write_s3m(m)).find("no playable note"), std::string::npos) << error_of(write_s3m(m));
}

std::string cell_text(const Cell& c) {
  // Turns a cell into one line so that a failed check shows both cells in full. A "-" marks an
  // absent part, but its value is printed all the same: a lone note 40h with instrument 2 reads
  // "40 02 -00 -00". A leftover value in an absent part therefore shows up as a mismatch.
  char text[32];
  std::snprintf(text, sizeof text, "%s%02X %02u %s%02u %c%02X", c.has_note ? "" : "-", c.note, c.instrument,
                c.has_volume ? "" : "-", c.volume, c.has_effect ? command_letter(c.command) : '-', c.info);
  return text;
}

// An enabled channel on which the order list's patterns play no note takes no
// voice of the card (it mixes more slowly the more voices it runs); one with
// only an effect keeps its place.
TEST(S3mConvert, EnabledChannelsLeftEmptyTakeNoVoice) {
  Module m = fixture::small_module();
  m.channel_settings[2] = 1;
  m.channel_settings[3] = 9;
  m.channel_settings[4] = 2;
  for (auto& pattern : m.patterns) {
    for (auto& row : pattern.rows) row[1] = Cell{};
  }
  m.patterns[0].rows[5][3] = effect('A', 4);
  m.patterns[0].rows[6][4] = entry(-1, 0, 0);  // volumes and a lone instrument never sound
  m.patterns[0].rows[8][4] = entry(NOTE_NONE, 1, 0);
  const Result r = convert(m);
  EXPECT_EQ(all_warnings(r.warnings).find("not played"), std::string::npos) << all_warnings(r.warnings);
  const auto body = body_of(r.module);
  EXPECT_EQ(body[B::CHANNEL_COUNT], 2);
  EXPECT_EQ(body[B::CHANNEL_SETTINGS + 1], 0);          // slot 1: record 0
  EXPECT_EQ(body[B::CHANNEL_SETTINGS + 2 * 3 + 1], 1);  // slot 4, its effect only: record 1
  for (std::size_t c : {1u, 2u, 4u}) EXPECT_EQ(body[B::CHANNEL_SETTINGS + 2 * c + 1], 0xFF) << c;
}

// What the tracker means, carried by the player's rules: the lone
// instrument, period steps at the sample's rate and the shared parameter memory. Channel 1 plays C-4
// with instrument 1 (C2Spd 8363, volume 40) on row 0 unless a case says else;
// instrument 2 has C2Spd 22050 and volume 64.
TEST(S3mConvert, TrackerMeaningCarriedByThePlayersRules) {
  struct Step {
    int row;
    Cell in, out;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::uint32_t c2spd_1 = 8363;
  };
  const Cell c4 = entry(0x40, 1);
  const std::vector<Case> cases = {
      {"instrument without note: volume now, instrument on the next note only",
       {{2, entry(NOTE_NONE, 2), entry(-1, 0, 64)},
        {4, entry(0x42), entry(0x42, 2)},
        {6, entry(0x44), entry(0x44)}}},
      {"its volume value goes to the next note",
       {{2, entry(NOTE_NONE, 2, 20), entry(-1, 0, 20)}, {4, entry(0x42), entry(0x42, 2, 20)}}},
      {"the channel's own instrument: only the volume",
       {{2, entry(NOTE_NONE, 1), entry(-1, 0, 40)}, {4, entry(0x42), entry(0x42)}}},
      {"first on its channel",
       {{0, entry(NOTE_NONE, 2), entry(-1, 0, 64)}, {1, entry(0x40), entry(0x40, 2)}}},
      {"first on its channel with a volume: the note at the instrument's default",
       {{0, entry(NOTE_NONE, 1, 20), entry(-1, 0, 20)}, {1, entry(0x40), entry(0x40, 1)}}},
      {"O at a sample stored at twice its rate: twice the bytes; an O back needs the instrument number",
       {{0, entry(0x40, 1, -1, 'O', 0x20), entry(0x40, 1, -1, 'O', 0x40)},
        {2, entry(0x40, 0, -1, 'O', 0x10), entry(0x40, 1, -1, 'O', 0x20)}},
       6000},
      {"O on a note without an instrument: set, not added to the start the last one left",
       {{0, entry(0x40, 1, -1, 'O', 0x20), entry(0x40, 1, -1, 'O', 0x20)},
        {2, entry(0x40, 0, -1, 'O', 0x00), entry(0x40)},
        {4, entry(0x40, 0, -1, 'O', 0x30), entry(0x40, 0, -1, 'O', 0x10)},
        {6, entry(0x40, 0, 30, 'O', 0x08), entry(0x40, 1, 30, 'O', 0x08)},
        {8, effect('O', 0x20), effect('O', 0x18)},
        {10, effect('O', 0x10), Cell{}}}},
      {"a glide does not take the sample; the next played note does",
       {{2, entry(NOTE_NONE, 2), entry(-1, 0, 64)},
        {4, entry(0x42, 0, -1, 'G', 4), entry(0x42, 0, -1, 'G', 4)},
        {6, entry(0x44), entry(0x44, 2)}}},
      {"after a note cut a note is silent in both; one with a volume gets its instrument back",
       {{2, entry(NOTE_CUT), entry(NOTE_CUT)},
        {4, entry(0x42), entry(0x42)},
        {6, entry(0x44, 0, 30), entry(0x44, 1, 30)}}},
      {"E/F at C2Spd 8363: 4 x p, and the nearest where that does not fit",
       {{2, effect('E', 0x08), effect('E', 0x20)},
        {3, effect('F', 0x37), effect('F', 0xDC)},
        {4, effect('E', 0x40), effect('E', 0xDF)},
        {5, effect('E', 0xF3), effect('E', 0xF3)},
        {6, effect('F', 0xE2), effect('F', 0xE2)}}},
      {"E/F at C2Spd 22050: steps scaled with the rate",
       {{0, entry(0x40, 2), entry(0x40, 2)},
        {2, effect('E', 0x08), effect('E', 0x54)},
        {3, effect('F', 0xE3), effect('F', 0xE8)},
        {4, effect('E', 0xF4), effect('E', 0xFB)}}},
      {"E at C2Spd 22050 where no whole step is the tracker's: the step varies row by row",
       {{0, entry(0x40, 2), entry(0x40, 2)},
        {1, effect('E', 0x01), effect('E', 0x0B)},
        {2, effect('E', 0x01), effect('E', 0x0A)},
        {3, effect('E', 0x00), effect('E', 0x0B)}}},
      {"E at C2Spd 1000: a row due less than one step a tick pauses",
       {{1, effect('E', 0x01), effect('E', 0xE0)},
        {2, effect('E', 0x01), effect('E', 0x01)},
        {3, effect('E', 0x00), effect('E', 0xE0)}},
       1000},
      {"G speed, H and U depth at C2Spd 22050, scaled, vibrato speed at speed 3; their own memories",
       {{0, entry(0x40, 2), entry(0x40, 2)},
        {2, effect('G', 0x08), effect('G', 0x15)},
        {3, effect('G', 0x00), effect('G', 0x00)},
        {4, effect('H', 0x48), effect('H', 0x5F)},
        {5, effect('H', 0x00), effect('H', 0x00)},
        {6, effect('U', 0x44), effect('U', 0x5B)},
        {8, entry(0x42, 1), entry(0x42, 1)},
        {9, effect('G', 0x00), effect('G', 0x08)}}},
      {"G at C2Spd 22050 where no whole speed is the tracker's: the speed varies row by row",
       {{0, entry(0x40, 2), entry(0x40, 2)},
        {1, entry(0x47, 0, -1, 'G', 0x01), entry(0x47, 0, -1, 'G', 0x03)},
        {2, effect('G', 0x00), effect('G', 0x02)},
        {3, effect('G', 0x00), effect('G', 0x03)},
        {4, effect('G', 0x00), effect('G', 0x00)}}},
      {"G at C2Spd 6279: a row due less than one step pauses",
       {{1, entry(0x47, 0, -1, 'G', 0x01), entry(0x47, 0, -1, 'G', 0x01)},
        {2, effect('G', 0x00), effect('G', 0x00)},
        {3, effect('G', 0x00), Cell{}},
        {4, effect('G', 0x00), effect('G', 0x00)}},
       6279},
      {"one memory in the tracker, one per effect in the player",
       {{2, effect('F', 0x08), effect('F', 0x20)},
        {3, effect('E', 0x00), effect('E', 0x20)},
        {4, effect('D', 0x04), effect('D', 0x04)},
        {5, effect('K', 0x00), effect('K', 0x04)},
        {6, effect('H', 0x02), effect('H', 0x02)},
        {7, effect('D', 0x00), effect('D', 0x02)},
        {8, effect('K', 0x00), effect('K', 0x02)},
        {9, effect('L', 0x00), effect('L', 0x00)},
        {10, effect('D', 0x00), effect('D', 0x00)},
        {11, effect('F', 0x00), effect('F', 0x08)},
        {12, effect('Q', 0x00), effect('Q', 0x02)},
        {13, effect('R', 0x00), effect('R', 0x02)},
        {14, effect('R', 0x48), effect('R', 0x58)}}},
      {"nothing remembered yet", {{2, effect('D', 0x00), effect('D', 0x00)}}},
  };
  for (const Case& c : cases) {
    Module m = fixture::small_module();
    m.instruments[0].c2spd = c.c2spd_1;
    auto& rows = m.patterns[0].rows;
    rows[0][0] = c4;
    for (const Step& s : c.steps) rows[static_cast<std::size_t>(s.row)][0] = s.in;
    const Result r = convert(m);
    const auto out = unpack(body_of(r.module), r.module.patterns[0].offset);
    for (const Step& s : c.steps) {
      EXPECT_EQ(cell_text(out[static_cast<std::size_t>(s.row)][0]), cell_text(s.out)) << c.name << ", row " << s.row;
    }
  }
}

// The pending instrument crosses into the next pattern of the order list; the
// slides faster than the player steps are counted per channel and warned once.
TEST(S3mConvert, LoneInstrumentReachesTheNextPatternAndInexactSlidesAreCounted) {
  Module m = fixture::small_module();
  m.patterns[0].rows[0][0] = entry(0x40, 1);
  // Names instrument 2 without a note near the end of pattern 0. It stays pending until the next
  // played note, which comes in pattern 1 and names no instrument itself.
  m.patterns[0].rows[60][0] = entry(NOTE_NONE, 2);
  // The channel still sounds instrument 1 here, so E40 needs 64 x 4 = 256 a tick. The largest
  // normal step is DFh = 223, because parameters from E0h on mean fine slides, so the slide falls
  // short and is counted.
  m.patterns[0].rows[61][0] = effect('E', 0x40);
  m.patterns.push_back({});
  m.patterns[1].rows[3][0] = entry(0x40);
  // By now the channel plays instrument 2 at C2Spd 22050. EF4 is no exact step there either, but
  // its rounding can be made up over the following rows, so it must not add to the count.
  m.patterns[1].rows[4][0] = effect('E', 0xF4);
  m.orders = {0, 1, ORDER_END};
  const Result r = convert(m);
  const auto body = body_of(r.module);
  EXPECT_EQ(cell_text(unpack(body, r.module.patterns[1].offset)[3][0]), cell_text(entry(0x40, 2)));
  EXPECT_EQ(r.module.slides_inexact[0], 1u) << "E40 at 8363; EF4 at 22050 is carried over the rows";
  EXPECT_EQ(r.module.slides_inexact[1], 0u);
  const std::string w = all_warnings(r.warnings);
  EXPECT_NE(w.find("E/F slides faster than the player's largest step: at its largest (1 time, "
                   "at pattern 0 row 61 channel 1)"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("instrument without note: its volume at once"), std::string::npos) << w;
}

// The walk plays the song as the tracker does: rows after a C, the rows a C
// starts past and an entry a B leaves out change no memory.
TEST(S3mConvert, RowsTheSongNeverPlaysChangeNoMemory) {
  Module m = fixture::small_module();
  m.patterns.resize(4);
  m.patterns[0].rows[1][0] = effect('E', 0x04);  // E10 for the player at C2Spd 8363
  m.patterns[0].rows[2][0] = effect('C', 0x05);  // on at row 5 of the next entry
  m.patterns[0].rows[3][0] = effect('F', 0x08);  // never played
  m.patterns[1].rows[2][0] = effect('F', 0x08);  // never played
  m.patterns[1].rows[5][0] = effect('E', 0x00);  // E04 in the tracker: the player recalls the same
  m.patterns[1].rows[6][0] = effect('B', 0x03);
  m.patterns[2].rows[0][0] = effect('F', 0x08);  // never played
  m.patterns[3].rows[0][0] = effect('E', 0x00);
  // The song plays pattern 0 rows 0 to 2, pattern 1 rows 5 and 6, then pattern 3, and the memory
  // stays at 04 throughout. Should one of the unplayed F08 rows count, the later E00 would mean
  // E08 and have to be written out as E20 for the player, and the checks below would fail.
  m.orders = {0, 1, 2, 3, ORDER_END};
  const Result r = convert(m);
  const auto body = body_of(r.module);
  EXPECT_EQ(cell_text(unpack(body, r.module.patterns[0].offset)[1][0]), cell_text(effect('E', 0x10)));
  EXPECT_EQ(cell_text(unpack(body, r.module.patterns[1].offset)[5][0]), cell_text(effect('E', 0x00)));
  EXPECT_EQ(cell_text(unpack(body, r.module.patterns[3].offset)[0][0]), cell_text(effect('E', 0x00)));
}

// A pattern reached again where the tracker's memory holds another value
// is stored again for that play, and says so; without room for it, that
// play keeps what the first one needed.
TEST(S3mConvert, PatternPlayedAgainWithOtherMemoriesIsStoredAgain) {
  Module m = fixture::small_module();
  m.patterns[0].rows[1][0] = effect('E', 0x00);  // first play: nothing remembered
  m.patterns.push_back({});
  m.patterns[1].rows[10][0] = effect('D', 0x08);  // then E00 means E08 (D writes the memory too)
  m.orders = {0, 1, 0, ORDER_END};
  const Result r = convert(m);
  const auto body = body_of(r.module);
  // An order entry of the image holds the body offset of its pattern, so it can be given to unpack
  // directly. That is how the two plays of pattern 0 are told apart here.
  EXPECT_EQ(cell_text(unpack(body, r.module.orders[0].value)[1][0]), cell_text(effect('E', 0x00)));
  EXPECT_EQ(cell_text(unpack(body, r.module.orders[2].value)[1][0]), cell_text(effect('E', 0x20)));
  EXPECT_EQ(cell_text(unpack(body, r.module.orders[2].value)[0][1]), cell_text(unpack(body, r.module.orders[0].value)[0][1]))
      << "its other rows as first played";
  EXPECT_NE(all_warnings(r.warnings).find("pattern played again after other rows, where the tracker's memories or "
                                          "instruments differ: stored again for that play (1 time, at pattern 0)"),
            std::string::npos)
      << all_warnings(r.warnings);

  ConvertOptions tight;
  Warnings w;
  // One byte less than the image with both versions needs. The module still fits without the
  // second version, so the converter has to give that up instead of refusing the song.
  tight.image_room = r.module.image.size() - 1;
  const ConvertedModule kept = convert_module(read_s3m(write_s3m(m), w), w, tight);
  // Equal offsets show that both plays now share the one stored pattern.
  EXPECT_EQ(kept.orders[2].value, kept.orders[0].value);
  EXPECT_NE(all_warnings(w).find("played as the first time (no room for another version) (1 time, at pattern 0)"),
            std::string::npos)
      << all_warnings(w);
}

// INTRO.EXE's room for the image, as the DOS build measured it: an image of
// exactly that size converts for conventional memory; one byte more cannot
// fit there at all, so it is converted for extended memory instead.
TEST(S3mConvert, ImageSizeLimitAtItsExactEdge) {
  const IntroRoom room = intro_room();
  Module m = fixture::small_module();
  Warnings w;
  const std::size_t base = convert_module(m, w).image.size();
  // Each further instrument adds its 23-byte record and its bytes plus a guard byte.
  const std::size_t need = room.conventional - base;
  const std::size_t count = need / 60000 + 1;
  for (std::size_t k = 0; k < count; ++k) {
    Instrument ins = m.instruments[1];
    const std::size_t share = need / count - 24 + (k + 1 == count ? need % count : 0);
    ins.data = fixture::ramp(share);
    m.instruments.push_back(ins);
  }
  const IntroConversion fits = convert_for_intro(read_s3m(write_s3m(m), w), w, room);
  EXPECT_EQ(fits.module.image.size(), room.conventional);
  EXPECT_FALSE(fits.extended_only);
  m.instruments.back().data.push_back(0x80);
  ConvertOptions conventional;
  conventional.image_room = room.conventional;
  conventional.room_detail = room.detail;
  const std::string message = error_of_options(write_s3m(m), conventional);
  EXPECT_NE(message.find("image: " + std::to_string(room.conventional + 1) + " bytes, but there is room for " +
                         std::to_string(room.conventional) + " in INTRO.EXE"),
            std::string::npos)
      << message;
  const IntroConversion bigger = convert_for_intro(read_s3m(write_s3m(m), w), w, room);
  EXPECT_EQ(bigger.module.image.size(), room.conventional + 1);
  EXPECT_TRUE(bigger.extended_only);
}

// Which room a song is converted for: conventional memory's wherever the
// multiples its samples are stored at can come down far enough, with the
// very bytes of a conversion for that room; else extended memory's, with
// the bytes of a conversion for that one.
TEST(S3mConvert, IntroConversionTakesConventionalMemoryWhereverTheSongFits) {
  Module low = fixture::small_module();  // a bass sample stored at a multiple of its rate where there is room
  low.instruments[0].c2spd = 4000;
  low.patterns[0].rows[0][0].note = 0x29;
  Warnings w;
  const std::size_t lowest = convert_module(fixture::small_module(), w).image.size();
  const std::size_t highest = convert_module(low, w).image.size();
  ASSERT_GT(highest, lowest);
  struct Case {
    const char* name;
    std::size_t room;
    bool extended_only;
    std::size_t image_room;  // the room a plain conversion gives the same bytes for
  };
  const Case cases[] = {
      {"room for every multiple", highest, false, highest},
      {"the multiples brought down", lowest, false, lowest},
      {"too small even then", lowest - 1, true, EXTENDED_IMAGE_ROOM},
  };
  for (const Case& c : cases) {
    Warnings plain_w, intro_w;
    ConvertOptions plain;
    plain.image_room = c.image_room;
    const ConvertedModule expected = convert_module(read_s3m(write_s3m(low), plain_w), plain_w, plain);
    const IntroConversion got = convert_for_intro(read_s3m(write_s3m(low), intro_w), intro_w, {c.room, " here"});
    EXPECT_EQ(got.extended_only, c.extended_only) << c.name;
    EXPECT_EQ(got.module.image, expected.image) << c.name;
    EXPECT_EQ(intro_w.items, plain_w.items) << c.name << ": the warnings of that conversion, once";
  }
}

// Samples past the card's 1 MB are refused for INTRO.EXE naming both rooms.
TEST(S3mConvert, SongTooBigForExtendedMemoryNamesBothRooms) {
  Module m = fixture::small_module();
  for (int k = 0; k < 18; ++k) {
    Instrument ins = m.instruments[1];
    ins.data = fixture::ramp(60000);
    m.instruments.push_back(ins);
  }
  std::string message;
  try {
    Warnings w;
    convert_for_intro(read_s3m(write_s3m(m), w), w, {300000, " in the test's program"});
  } catch (const ConvertError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("do not fit into the card's 1 MB"), std::string::npos) << message;
  EXPECT_NE(message.find(std::to_string(EXTENDED_IMAGE_ROOM) + " in INTRO.EXE with extended memory, and for 300000 in "
                                                               "the test's program without it"),
            std::string::npos)
      << message;
}

// What --info does with a refused module: every problem listed, and the
// rest read and converted as far as it can be.
TEST(S3mConvert, AllProblemsAreGatheredWhenAsked) {
  Module m = fixture::small_module();
  // The same missing instrument is named on two rows and must come out as one problem with a count
  // of 2.
  m.patterns[0].rows[3][0] = {.has_note = true, .note = 0x40, .instrument = 7};
  m.patterns[0].rows[4][0] = {.has_note = true, .note = 0x40, .instrument = 7};
  m.patterns[0].rows[5][1] = {.has_effect = true, .command = 2, .info = 9};
  m.orders = {0, 4, ORDER_END};
  std::vector<std::uint8_t> bytes = write_s3m(m);
  // The second entry of the instrument pointers, in units of 16 bytes. The packing byte is patched
  // in the file because the fault has to be met by the reader.
  const std::size_t header = read_u16(bytes, fixture::instrument_pointer_offset(m) + 2) * 16u;
  bytes[header + layout::INS_PACK] = 1;
  Warnings w;
  // Must be set before reading, since the reader and the converter share this object and the
  // packed sample is already found while reading.
  w.collect_problems = true;
  const ConvertedModule cm = convert_module(read_s3m(bytes, w), w);
  // Compared by position, so the order counts too: the packed sample, found by the reader, comes
  // first.
  const std::vector<std::string> expected = {
      "instrument 2: packed sample data",
      "order list: entry 1 names pattern 4, but the module has 1 patterns",
      "instrument 7, but the module has 2 instruments (2 times, first at pattern 0 row 3 channel 1)",
      "order jump B09 names order 9, but the order list has 3 entries (1 time, at pattern 0 row 5 channel 2)",
  };
  // The lambda builds its text only when the check fails. It is an ASSERT because the loop below
  // uses the indices of expected on w.problems.
  ASSERT_EQ(w.problems.size(), expected.size()) << [&] {
    std::string all;
    for (const std::string& p : w.problems) all += p + "\n";
    return all;
  }();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NE(w.problems[i].find(expected[i]), std::string::npos) << w.problems[i];
  }
  EXPECT_EQ(cm.channel_count, 2);
  EXPECT_EQ(cm.instruments.size(), 2u);
  EXPECT_EQ(cm.instruments[0].stored.size(), 21u) << "the readable instrument is converted";
  // The instrument with the packed sample stays in the list with no data, so the numbers of the
  // others do not shift.
  EXPECT_TRUE(cm.instruments[1].stored.empty());
  // Without collecting, the first problem refuses the module.
  EXPECT_NE(error_of(bytes).find("instrument 2: packed sample data"), std::string::npos);
}

TEST(S3mConvert, SixteenBitAndStereoSamplesBecomeEightBitMono) {
  struct Case {
    std::uint8_t flags;
    std::vector<std::uint8_t> stored;  // as in the file, unsigned
    std::vector<std::uint8_t> expected;
    const char* warning;
  };
  // A 16-bit sample is stored low byte first and keeps its high byte: 1234h becomes 12h, FF90h
  // becomes FFh. A stereo sample has its left half first and then the right, and the halves are
  // averaged: (10h + 30h) / 2 = 20h and (20h + 50h) / 2 = 38h.
  const std::vector<Case> cases = {
      {layout::INS_FLAG_16BIT, {0x34, 0x12, 0x90, 0xFF}, {0x12, 0xFF}, "16-bit sample converted"},
      {layout::INS_FLAG_STEREO, {0x10, 0x20, 0x30, 0x50}, {0x20, 0x38}, "stereo sample mixed down"},
  };
  for (const Case& c : cases) {
    Module m = fixture::small_module();
    m.instruments[1].data = c.stored;
    auto bytes = write_s3m(m);
    const std::size_t header = read_u16(bytes, fixture::instrument_pointer_offset(m) + 2) * 16u;
    // The writer knows only 8-bit mono and gave the length as 4. The field counts samples, not
    // bytes, so the same four bytes are two samples once the flag below is set.
    fixture::write_u32(bytes, header + layout::INS_LENGTH, 2);
    // Replaces the whole flag byte, a loop flag included. That does no harm here because
    // instrument 2 does not loop.
    bytes[header + layout::INS_FLAGS] = c.flags;
    Warnings w;
    const Module read = read_s3m(bytes, w);
    EXPECT_EQ(read.instruments[1].data, c.expected) << c.warning;
    EXPECT_NE(all_warnings(w).find(c.warning), std::string::npos) << all_warnings(w);
    EXPECT_EQ(read.instruments[1].sixteen_bit, c.flags == layout::INS_FLAG_16BIT) << c.warning;
  }
}

// --info's list of what plays differently by design names the module's own
// tempos (the initial one and every T the order list plays), 16-bit samples
// and S3M's arpeggio.
TEST(S3mConvert, DesignDifferencesNameTheModulesTemposAndWideSamples) {
  Module m = fixture::small_module();
  m.initial_tempo = 125;
  m.patterns[0].rows[5][0] = {.has_effect = true, .command = 20, .info = 0xFF};
  m.instruments[1].sixteen_bit = true;
  Warnings w;
  std::string all;
  for (const std::string& d : convert_module(m, w).design_differences) all += d + "\n";
  EXPECT_NE(all.find("tempo 125 at 125.12 (+0.10 %), 255 at 255.39 (+0.15 %)\n"), std::string::npos) << all;
  EXPECT_NE(all.find("16-bit samples stored as 8-bit (the card's 8-bit voices): instruments 2\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find("volume 1 is silent"), std::string::npos) << all;
  EXPECT_EQ(all.find("mixing:"), std::string::npos) << "2 channels mix at the card's fastest rate";
  EXPECT_EQ(all.find("arpeggio:"), std::string::npos) << "no J in the song";

  // S3M's J plays note + x on the row's first tick (the MOD and XM meanings do not).
  m.patterns[0].rows[7][0] = effect('J', 0x47);
  all.clear();
  for (const std::string& d : convert_module(m, w).design_differences) all += d + "\n";
  EXPECT_NE(all.find("arpeggio: J plays the note + x on the row's first tick"), std::string::npos) << all;

  // 16 channels with entries: the card mixes its 16 voices more slowly.
  for (std::size_t c = 0; c < 16; ++c) {
    m.channel_settings[c] = static_cast<std::uint8_t>(c);
    m.patterns[0].rows[6][c] = entry(0x40, 1);
  }
  all.clear();
  for (const std::string& d : convert_module(m, w).design_differences) all += d + "\n";
  EXPECT_NE(all.find("each of the 16 channels and mixes them at 38587 Hz"), std::string::npos) << all;
}

// The bad songs of the shared table, refused in this build with their
// message; the same file padded to the largest size taken converts.
TEST(S3mConvert, MalformedOrUncarriableModulesAreRefusedWithTheirPart) {
  for (const fixture::BadSong& song : fixture::bad_songs()) {
    const std::string message = error_of(song.file);
    EXPECT_NE(message.find(song.message), std::string::npos) << song.name << ": got \"" << message << "\"";
  }
  std::vector<std::uint8_t> largest = write_s3m(fixture::small_module());
  largest.resize(SONG_FILE_BYTES);
  EXPECT_EQ(error_of(largest), "");
}

TEST(S3mConvert, DropsHeaderValuesAndEffectsThatS3mPlayersIgnore) {
  struct Case {
    Cell cell;
    const char* warning;
  };
  const std::vector<Case> cases = {
      {{.has_effect = true, .command = 1, .info = 0}, "A00 is ignored"},
      {{.has_effect = true, .command = 20, .info = 0x10}, "T below 20h"},
      {{.has_effect = true, .command = 22, .info = 0x50}, "V above 40h"},
      {{.has_effect = true, .command = 13, .info = 0x20}, "M (channel volume) has no action"},
      {{.has_effect = true, .command = 26, .info = 0x01}, "Z (MIDI macro) cannot be carried"},
      {{.has_effect = true, .command = 30, .info = 0x01}, "command 30 cannot be carried"},
  };
  for (const Case& c : cases) {
    Module m = fixture::small_module();
    m.patterns[0].rows[10][1] = c.cell;
    const Result r = convert(m);
    // The cell held nothing but the effect, so dropping it must leave no entry at all for that
    // channel on the row.
    EXPECT_TRUE(unpack(body_of(r.module), r.module.patterns[0].offset)[10][1].empty()) << c.warning;
    EXPECT_NE(all_warnings(r.warnings).find(c.warning), std::string::npos) << all_warnings(r.warnings);
  }
}

// Each warning a musician sees says what will sound different, where as a
// tracker shows it (order, row, channel, instrument) and what to change;
// what sounds the same is told by --info's precise words only.
TEST(S3mConvert, WarningsSayWhatSoundsDifferentWhereAndWhatToChange) {
  struct Case {
    const char* name;
    std::function<void(Module&)> change;
    const char* plain;    // the whole line; "" for none
    const char* precise;  // words of --info's line
  };
  const std::vector<Case> cases = {
      {"pattern loop, in the pattern order 2 plays", [](Module& m) { m.patterns[1].rows[10][1] = effect('S', 0xB1); },
       "effect SB (pattern loop) is not played: the rows it repeats play once, at order 2 (pattern 1), row 10, "
       "channel 2. Write the repeated rows out, or repeat them with the order list.",
       "effect SB (pattern loop) has no action in the player; dropped (1 time, at pattern 1 row 10 channel 2)"},
      {"surround twice",
       [](Module& m) {
         m.patterns[0].rows[7][0] = effect('X', 0xA4);
         m.patterns[0].rows[9][0] = effect('X', 0xA4);
       },
       "surround (XA4) plays in the centre, at order 0 (pattern 0), row 7, channel 1, and 1 more. Pan the channel "
       "with X00 to X80 or S80 to S8F instead.",
       "XA4 (surround) has no card equivalent; played at the centre (S87) (2 times, first at pattern 0 row 7 channel 1)"},
      {"a slide beyond the player's largest step", [](Module& m) { m.patterns[0].rows[3][0] = effect('E', 0x40); },
       "a pitch slide (E/F) is slower than in the tracker, as fast as the player slides at this sample's rate, at "
       "order 0 (pattern 0), row 3, channel 1, instrument 1. Slide with a smaller value over more rows, or reach the "
       "note with G.",
       "E/F slides faster than the player's largest step: at its largest (1 time, at pattern 0 row 3 channel 1)"},
      {"a 16-bit sample", [](Module& m) { m.instruments[1].sixteen_bit = true; },
       "instrument 2 \"once\" plays as an 8-bit sample: its quietest parts hiss a little. Nothing needs changing; "
       "an 8-bit sample you made yourself (normalised, dithered) can sound cleaner.",
       "instrument 2: 16-bit sample converted to 8 bits"},
      {"A00, which trackers ignore too", [](Module& m) { m.patterns[0].rows[4][0] = effect('A', 0); }, "",
       "A00 is ignored by S3M players; dropped (1 time, at pattern 0 row 4 channel 1)"},
      {"an instrument without a note, carried as the tracker means it",
       [](Module& m) { m.patterns[0].rows[4][0] = entry(NOTE_NONE, 2); }, "",
       "instrument without note: its volume at once, its sample from the channel's next note"},
  };
  for (const Case& c : cases) {
    Module m = fixture::small_module();
    m.patterns.resize(2);
    m.orders = {0, ORDER_SKIP, 1, ORDER_END};
    c.change(m);
    auto bytes = write_s3m(m);
    if (m.instruments[1].sixteen_bit) {  // as a file stores it: the flag, and two bytes a point
      const std::size_t header = read_u16(bytes, fixture::instrument_pointer_offset(m) + 2) * 16u;
      bytes[header + layout::INS_FLAGS] = layout::INS_FLAG_16BIT;
      fixture::write_u32(bytes, header + layout::INS_LENGTH, 5);
    }
    const Result r = convert_bytes(bytes);
    std::string plain;
    for (const std::string& line : r.warnings.plain) plain += line + "\n";
    EXPECT_EQ(plain, *c.plain ? std::string(c.plain) + "\n" : "") << c.name;
    EXPECT_NE(all_warnings(r.warnings).find(c.precise), std::string::npos) << c.name << ": " << all_warnings(r.warnings);
  }
}

// Every truncation and every single-byte corruption of a valid file either
// converts or is refused with ConvertError (or, gathering problems, with at
// least one problem); nothing else escapes.
TEST(S3mConvert, DamagedFilesAreRefusedCleanly) {
  const auto good = write_s3m(fixture::small_module());
  // Gives 1 for a refusal, be it by exception or by gathered problems, and 0 for a clean
  // conversion. Other exceptions are not caught here, so they reach the checks below and fail
  // them.
  auto outcome = [](const std::vector<std::uint8_t>& bytes, bool gather) {
    try {
      Warnings w;
      w.collect_problems = gather;
      convert_module(read_s3m(bytes, w), w);
      return w.problems.empty() ? 0 : 1;
    } catch (const ConvertError&) {
      return 1;
    }
  };
  for (bool gather : {false, true}) {
    for (std::size_t length = 0; length < good.size(); ++length) {
      // Each shorter length must be refused, because the good file ends with sample data that is
      // needed to its last byte. The full length is left out of the loop, since that file
      // converts.
      EXPECT_EQ(outcome({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)}, gather), 1) << length;
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (int value : {0x00, 0x7F, 0xFF}) {
        auto bytes = good;
        bytes[at] = static_cast<std::uint8_t>(value);
        // The result is not looked at: a changed byte may be harmless, for instance in a sample,
        // or equal to the one it replaces. What counts is that nothing but ConvertError is thrown.
        EXPECT_NO_THROW(outcome(bytes, gather)) << "byte " << at << " = " << value;
      }
    }
  }
}

TEST(CardMemory, PlacementKeepsAlignmentAndBankBoundaries) {
  struct Case {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> addresses;
    unsigned banks;
  };
  // Addresses come back in the order of the sizes given, though the largest sample is placed
  // first. In the first case 33 goes to 64 and fills two units of 32, so 10 follows at 128 and 1
  // at 160. The last two cases mark the edge: bank 0 has 262144 - 64 bytes to give, as its first
  // 64 are not used, and one byte more moves the sample to bank 1.
  const std::vector<Case> cases = {
      {{10, 33, 1}, {64 + 64, 64, 64 + 64 + 32}, 1},
      // 200000 + 100000 would cross 256 KB: the second opens bank 1, the
      // third still fits behind the first.
      {{200000, 100000, 60000}, {64, 262144, 200064}, 2},
      {{262144 - 64}, {64}, 1},
      {{262144 - 63}, {262144}, 2},
  };
  for (const Case& c : cases) {
    const card::Placement p = card::place_samples(c.sizes);
    EXPECT_EQ(p.addresses, c.addresses);
    EXPECT_EQ(p.banks, c.banks);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(p.addresses[i] % 32, 0u);
      // Compares the bank of the first byte with that of the last, so a sample that ends exactly
      // at a bank's end still passes.
      EXPECT_EQ(p.addresses[i] / card::BANK_SIZE, (p.addresses[i] + c.sizes[i] - 1) / card::BANK_SIZE);
    }
  }
  EXPECT_TRUE(card::place_samples({262144, 262144, 262144, 262144, 32}).addresses.empty()) << "over 1 MB";
}

TEST(CardMemory, RateConstantUsesTheMixingRateOfTheVoiceCount) {
  struct Case {
    std::uint32_t c2spd;
    unsigned channels;
    std::uint32_t expected;
  };
  // The constant is 1024 x 1712 x C2Spd / rate, rounded. Up to 14 voices the rate stays at 44100
  // Hz, which is why 6 and 14 channels give the same value. Beyond that it falls as 44100 x 14 /
  // voices: 20 voices give 30870 Hz and 474930.
  const std::vector<Case> cases = {
      {8363, 6, 332451},   // 14 voices: 44100 Hz
      {8363, 14, 332451},
      {8363, 20, 474930},  // 30870 Hz
      {8363, 32, 759917},  // 19293 Hz
      {22050, 1, 876544},
  };
  for (const Case& c : cases) EXPECT_EQ(card::rate_constant(c.c2spd, c.channels), c.expected) << c.channels;
}

TEST(CardMemory, PitchErrorBeforeAndAfterResampling) {
  struct Case {
    std::uint32_t c2spd;
    unsigned voices;
    unsigned note;          // octave x 12 + semitone
    double before_cents;    // what the card plays at the sample's own rate
  };
  // The error comes from the whole-number division on the card. In the first case 40.90 is cut to
  // 40, and 1200 x log2(40 / 40.90) is about -38.6 cents. Small quotients suffer most, so the low
  // notes and low sample rates are the hard cases.
  const std::vector<Case> cases = {
      {8363, 6, 21, -38.6},     // A-1 at 44,100 Hz: quotient 40.90 -> 40
      {1414, 16, 33, -210.2},   // A-2 at 38,587 Hz: 15.81 -> 15, bit 0 dropped -> 14
      {8363, 14, 48, -1.7},     // C-4: 194.19 -> 194
      {8363, 32, 12, -47.0},    // C-1 at 19,293 Hz: 55.49 -> 55 -> 54
      {4129, 20, 0, -117.2},    // C-0 at 30,870 Hz: 8.56 -> 8
      {22050, 6, 57, -1.5},     // 862.74 -> 862
  };
  for (const Case& c : cases) {
    NoteSet notes;
    notes.set(c.note);
    const PitchPlan before = pitch_at(c.c2spd, c.voices, notes, 1);
    EXPECT_NEAR(before.worst_cents, c.before_cents, 0.1) << c.c2spd << " " << c.note;
    const PitchPlan after = choose_factor(c.c2spd, c.voices, notes, MAX_RESAMPLE_FACTOR);
    EXPECT_LE(std::fabs(after.worst_cents), PITCH_TOLERANCE_CENTS) << c.c2spd << " " << c.note;
    // The plan chosen must report the same error that pitch_at finds for its factor, so the two
    // ways of working it out cannot drift apart.
    EXPECT_EQ(after.worst_cents, pitch_at(c.c2spd, c.voices, notes, after.factor).worst_cents);
    // A sample already in tune has to stay at factor 1, since a higher factor would only take more
    // memory.
    if (std::fabs(c.before_cents) <= PITCH_TOLERANCE_CENTS) {
      EXPECT_EQ(after.factor, 1u);
    }
  }
}

// A bass sample at a low rate, played low: stored at a multiple of its rate
// (same pitch), its loop scaled with it; without the memory for that, kept at
// its rate with a warning naming the error.
TEST(S3mConvert, LowRateSampleIsStoredAtAMultipleOfItsRate) {
  Module m = fixture::small_module();
  m.instruments[0].c2spd = 4000;
  // 29h is A-2, number 2 x 12 + 9 = 33, the note that the checks with pitch_error_cents below use.
  // If one changes, the other must follow.
  m.patterns[0].rows[0][0].note = 0x29;
  const Result r = convert(m);
  const InstrumentRecord& rec = r.module.instruments[0];
  ASSERT_GT(rec.resample_factor, 1u);
  const unsigned k = rec.resample_factor;
  EXPECT_EQ(rec.c2spd, 4000u * k);
  // Only the 20 bytes up to the loop end are multiplied, not the 32 in the file, and the guard is
  // added once at the end.
  EXPECT_EQ(rec.stored.size(), 20u * k + 1) << "20 bytes played, then the guard";
  EXPECT_EQ(rec.end_offset - rec.loop_offset, 16u * k);
  EXPECT_LE(std::fabs(rec.worst_cents), PITCH_TOLERANCE_CENTS);
  EXPECT_EQ(rec.worst_note, 2 * 12 + 9);
  EXPECT_LT(card::pitch_error_cents(4000, 2, 33), -PITCH_TOLERANCE_CENTS) << "the case needs it";
  // The card's bytes: the original ones at every k-th place, straight lines between.
  std::vector<std::uint8_t> card;
  // Starts at 0, unlike the player's upload, so the decoded bytes stay unsigned and can be
  // compared with the module's data as they are.
  std::uint8_t sum = 0;
  for (std::uint8_t d : rec.stored) card.push_back(sum = static_cast<std::uint8_t>(sum + d));
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(card[i * k], m.instruments[0].data[i]) << i;
  EXPECT_EQ(card.back(), m.instruments[0].data[4]) << "guard: where the loop resumes";

  ConvertOptions tight;
  Warnings w;
  // Just the room that the fixture needs with its samples at their own rate. This module differs
  // only in a rate and a note, so it fits at factor 1, while the longer resampled data does not.
  tight.image_room = convert_module(fixture::small_module(), w).image.size();
  const ConvertedModule kept = convert_module(read_s3m(write_s3m(m), w), w, tight);
  EXPECT_EQ(kept.instruments[0].resample_factor, 1u);
  EXPECT_GT(std::fabs(kept.instruments[0].worst_cents), PITCH_TOLERANCE_CENTS);
  // Compares with the error of the plain rate constant. Without memory for a higher factor, the
  // converter can still shift the constant so that the error becomes smaller.
  EXPECT_LT(std::fabs(kept.instruments[0].worst_cents), std::fabs(card::pitch_error_cents(4000, 2, 33)))
      << "its dividend tuned to spread the error";
  // The form with four arguments takes the constant that was really stored, so this ties the
  // reported error to the value the player will use.
  EXPECT_NEAR(card::pitch_error_cents(kept.instruments[0].rate_constant, 4000, 2, 33), kept.instruments[0].worst_cents,
              1e-9);
  EXPECT_NE(all_warnings(w).find("instrument 1: the card plays its notes up to"), std::string::npos)
      << all_warnings(w);
}

// A note in tune at the sample's rate, slid to one that is not: the note
// the slide ends on counts in the tuning, so the sample is stored at a
// multiple of its rate; without the slide it is not.
TEST(S3mConvert, WhereASlideEndsCountsInTheTuning) {
  // Notes are numbered octave x 12 + semitone, so 60 is C-5, which the song plays, and 49 is C#4,
  // where the slide arrives. The two checks below make sure that only the second is out of tune at
  // this rate; otherwise the test would prove nothing.
  NoteSet c5, c_sharp4;
  c5.set(60);
  c_sharp4.set(49);
  ASSERT_LE(std::fabs(pitch_at(4350, 2, c5, 1).worst_cents), PITCH_TOLERANCE_CENTS) << "the case needs it";
  ASSERT_GT(std::fabs(pitch_at(4350, 2, c_sharp4, 1).worst_cents), PITCH_TOLERANCE_CENTS) << "the case needs it";
  Module m = fixture::small_module();
  m.instruments[0].c2spd = 4350;
  m.patterns[0].rows[0][0] = entry(0x50, 1);  // C-5
  // Converted before the slide is put in, as the control: C-5 alone must leave the sample at
  // factor 1, so the higher factor found afterwards can only come from the slide.
  const Result plain = convert(m);
  // E20 at C2Spd 4350: 66.6 periods a tick, two ticks a row; six rows take
  // C-5's 856 to 1655, nearest C#4 (1616).
  for (int row = 1; row <= 6; ++row) m.patterns[0].rows[row][0] = effect('E', 0x20);
  const Result slid = convert(m);
  EXPECT_EQ(plain.module.instruments[0].resample_factor, 1u);
  EXPECT_GT(slid.module.instruments[0].resample_factor, 1u);
  EXPECT_LE(std::fabs(slid.module.instruments[0].worst_cents), PITCH_TOLERANCE_CENTS);
}

}  // namespace
}  // namespace s3m
