// Tests of the song source reader, the sample generators and the S3M that
// songbuild writes (read back through the converter's reader).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "convert.h"
#include "s3m_read.h"
#include "s3m_write.h"
#include "song_build.h"
#include "song_source.h"
#include "synth.h"

namespace songbuild {
namespace {

// Later checks depend on exact spots here. The range 04-12/4 fills rows 4, 8 and 12 of track a,
// and track b holds only a volume on row 12, so channel 1 (a, then b) must show both tracks merged
// there. Channel 2 plays b alone, which puts the note cut of row 20 there.
constexpr const char* SMALL_SONG = R"(title "small"
speed 4
tempo 128
stereo yes
channel 1 left 3
channel 2 right 12
instrument 1 "kick" kick length=0.05 volume=50
instrument 2 "tone" tone loop=0.1 attack=0.02
track a
  00 C-4 01 .. ...
  04-12/4 C#5 02 40 G08   # a range of rows
end
track b
  12 ... .. 20 ...
  20 ^^^ .. .. ...
end
pattern p
  1 a b
  2 b
end
order p skip p
)";

// A song of one pattern p whose order line (line 10) is `order ORDER`.
std::string song_with_order(const std::string& order) {
  return "channel 1 left 7\ninstrument 1 \"t\" kick length=0.01\ntrack a\n  00 C-4 01 .. ...\nend\n"
         "pattern p\n  1 a\nend\n\norder " + order + "\n";
}

// Puts nothing between the copies, so the text must bring its own separator, as "p " does.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Patterns p0, p1, ... of track a.
std::string numbered_patterns(int count) {
  std::string out;
  // Each pattern names track a, so the caller's text must define that track first.
  for (int i = 0; i < count; ++i) out += "pattern p" + std::to_string(i) + "\n  1 a\nend\n";
  return out;
}

// Returns the SourceError message, or an empty string when the text parses. Any other exception
// type escapes and fails the test.
std::string error_of(const std::string& text) {
  try {
    parse_song(text, "t.song");
  } catch (const SourceError& e) {
    return e.what();
  }
  return "";
}

TEST(SongSource, CellsInTrackerNotation) {
  struct Case {
    const char* note;
    const char* instrument;
    const char* volume;
    const char* effect;
    s3m::Cell expected;
  };
  // A note byte holds the octave in its high four bits and the semitone in its low four: G#2 is
  // octave 2, semitone 8, so 0x28. Effect letters count from A = 1, so S is 19, and the two digits
  // after the letter are hexadecimal.
  const std::vector<Case> cases = {
      {"C-4", "01", "..", "...", {.has_note = true, .note = 0x40, .instrument = 1}},
      {"B-7", "..", "64", "...", {.has_note = true, .note = 0x7B, .has_volume = true, .volume = 64}},
      {"G#2", "12", "..", "SC3", {.has_note = true, .note = 0x28, .instrument = 12, .has_effect = true, .command = 19, .info = 0xC3}},
      {"^^^", "..", "..", "...", {.has_note = true, .note = s3m::NOTE_CUT}},
      {"...", "..", "..", "D0F", {.has_effect = true, .command = 4, .info = 0x0F}},
  };
  // Fields an entry doesn't set keep the Cell defaults, so these comparisons also show that a
  // dotted field leaves its part of the cell untouched.
  for (const Case& c : cases) {
    const s3m::Cell cell = parse_cell(c.note, c.instrument, c.volume, c.effect);
    EXPECT_EQ(cell.has_note, c.expected.has_note) << c.note;
    EXPECT_EQ(cell.note, c.expected.note) << c.note;
    EXPECT_EQ(cell.instrument, c.expected.instrument) << c.note;
    EXPECT_EQ(cell.has_volume, c.expected.has_volume) << c.note;
    EXPECT_EQ(cell.volume, c.expected.volume) << c.note;
    EXPECT_EQ(cell.has_effect, c.expected.has_effect) << c.note;
    EXPECT_EQ(cell.command, c.expected.command) << c.note;
    EXPECT_EQ(cell.info, c.expected.info) << c.note;
  }
}

TEST(SongSource, ErrorsNameTheFileLineAndProblem) {
  const std::string head = "channel 1 left 7\ninstrument 1 \"t\" tone\n";
  struct Case {
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"tempo fast\n", "t.song:1: tempo 'fast' is not a number"},
      {"bogus 1\n", "t.song:1: unknown keyword 'bogus'"},
      {head + "track a\n  00 H-4 01 .. ...\nend\n", "t.song:4: note 'H-4'"},
      {head + "track a\n  00 C-4 01 80 ...\nend\n", "t.song:4: volume '80'"},
      {head + "track a\n  00 C-4 01 .. D4\nend\n", "t.song:4: effect 'D4'"},
      {head + "track a\n  00 C-4 01 .. ...\n  00-08/4 C-4 01 .. ...\nend\n", "t.song:5: row 0 of track 'a' is given twice"},
      {head + "track a\n  00 C-4 01 .. ...\n", "the track opened at line 3 has no 'end'"},
      {head + "pattern p\n  1 nothing\nend\norder p\n", "t.song:3: pattern 'p' names unknown track 'nothing'"},
      {head + "track a\n  00 C-4 01 .. ...\nend\npattern p\n  2 a\nend\norder p\n", "pattern 'p' uses channel 2"},
      {head + "track a\n  00 C-4 02 .. ...\nend\npattern p\n  1 a\nend\norder p\n", "uses instrument 2, but 1 are defined"},
      {head + "order q\n", "t.song:3: order names unknown pattern 'q'"},
      {"channel 2 left 7\n", "t.song:1: channel 2 out of sequence"},
      // Order lists the module or the converter cannot take.
      {song_with_order("end p"), "t.song:10: order entry 1 is 'end', before any pattern"},
      {song_with_order("skip end p"), "order entry 2 is 'end', before any pattern"},
      {song_with_order("skip skip end"), "t.song:10: order names no pattern (only skip and end)"},
      {song_with_order(repeated("p ", 255)), "order has 255 entries; a module takes at most 254 before its end marker"},
      {song_with_order(repeated("p ", 254) + "end end"), ""},
      {song_with_order("skip p end p"), ""},
      {head + "track a\n  00 ^^^ .. .. ...\n  01 C-8 01 .. ...\n  02 ... 01 .. A06\nend\npattern p\n  1 a\nend\norder p\n",
       "t.song:11: order plays no note: its patterns hold none in octaves 0..7"},
      {head + "track a\nend\n" + numbered_patterns(254) + "pattern last\n",
       "pattern 'last' is the 255th; an S3M's order list names at most 254"},
  };
  for (const Case& c : cases) {
    const std::string message = error_of(c.text);
    // An empty expected message means the text must parse. It needs its own equality check because
    // find("") succeeds on every string and would let any error through.
    if (*c.message == '\0') {
      EXPECT_EQ(message, "") << c.text;
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << "got \"" << message << "\" for:\n" << c.text;
    }
  }
}

TEST(SongBuild, WritesAnS3mThatReadsBackAndConverts) {
  const s3m::Module built = build_module(parse_song(SMALL_SONG, "small.song"), "small.song");
  s3m::Warnings warnings;
  const s3m::Module m = s3m::read_s3m(s3m::write_s3m(built), warnings);
  EXPECT_TRUE(warnings.items.empty());
  EXPECT_EQ(m.title, "small");
  EXPECT_EQ(m.channel_settings[0], 0);  // left 1
  EXPECT_EQ(m.channel_settings[1], 8);  // right 1
  EXPECT_EQ(m.channel_settings[2], s3m::CHANNEL_UNUSED);
  ASSERT_TRUE(m.pan_table.has_value());
  // The low four bits hold the pan position and 0x20 marks the entry as set, so channel 2's pan of
  // 12 reads back as 0x2C.
  EXPECT_EQ((*m.pan_table)[1], 0x20 | 12);
  // Both uses of p refer to pattern index 0, and the end marker is there although the source order
  // has no end entry.
  EXPECT_EQ(m.orders, (std::vector<std::uint8_t>{0, s3m::ORDER_SKIP, 0, s3m::ORDER_END}));
  ASSERT_EQ(m.instruments.size(), 2u);
  EXPECT_EQ(m.instruments[0].volume, 50);
  EXPECT_FALSE(m.instruments[0].loop);
  EXPECT_TRUE(m.instruments[1].loop);
  // loop_end is exclusive, so equality means that no data follows the loop.
  EXPECT_EQ(m.instruments[1].loop_end, m.instruments[1].data.size());

  const auto& rows = m.patterns.at(0).rows;
  EXPECT_EQ(rows[0][0].note, 0x40);
  for (int r : {4, 8}) EXPECT_EQ(rows[r][0].note, 0x51) << r;
  EXPECT_EQ(rows[12][0].note, 0x51) << "track b's volume lies over track a's note";
  EXPECT_EQ(rows[12][0].volume, 20);
  EXPECT_EQ(rows[12][0].command, 7);
  EXPECT_EQ(rows[20][1].note, s3m::NOTE_CUT);
  // Row 16 would be the next step of 04-12/4, so an empty cell shows that the range stops at 12.
  EXPECT_TRUE(rows[16][0].empty());

  const s3m::ConvertedModule image = s3m::convert_module(m, warnings);
  EXPECT_EQ(image.channel_count, 2);
  EXPECT_EQ(image.orders.size(), 4u);
}

TEST(Synth, SamplesAreDeterministicScaledAndLoopSeamlessly) {
  for (const char* generator : {"kick", "snare", "hat", "tone"}) {
    // No seed is given, so both calls use the generator's default seed and the noise must repeat
    // exactly.
    const SynthResult a = synthesize(generator, {{"level", 0.5}});
    const SynthResult b = synthesize(generator, {{"level", 0.5}});
    EXPECT_EQ(a.samples, b.samples) << generator;
    float peak = 0;
    for (float v : a.samples) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-4) << generator;
  }
  // The default loop of 0.5 s gives 11025 samples holding 220 cycles, and the rate stays 22050. A
  // detune of 2 puts the other two voices at 222 and 218 cycles, still whole numbers, so the wave
  // meets itself at the seam.
  const SynthResult t = synthesize("tone", {{"voices", 3}, {"detune", 2}, {"pitch_hz", 440}, {"rate", 22050}});
  ASSERT_TRUE(t.loop);
  ASSERT_EQ(t.loop_end, t.samples.size());
  // Across the seam the wave moves no more than between neighbours inside the loop.
  float largest_step = 0;
  // Starts one past loop_begin so that the first difference doesn't reach back into the attack.
  for (std::size_t i = t.loop_begin + 1; i < t.loop_end; ++i) {
    largest_step = std::max(largest_step, std::abs(t.samples[i] - t.samples[i - 1]));
  }
  EXPECT_LE(std::abs(t.samples[t.loop_begin] - t.samples[t.loop_end - 1]), largest_step);
  // Whole cycles in the loop: the fundamental is within a cent of 440 Hz.
  const double cycles = std::round(440.0 * (t.loop_end - t.loop_begin) / t.rate_hz);
  // 1200 times the base-2 logarithm of a frequency ratio is its distance in cents. Here 220 *
  // 22050 / 11025 is exactly 440, so the result is 0.
  EXPECT_NEAR(1200 * std::log2(cycles * t.rate_hz / (t.loop_end - t.loop_begin) / 440.0), 0.0, 1.0);
  EXPECT_THROW(synthesize("tone", {{"colour", 1}}), std::invalid_argument);
  EXPECT_THROW(synthesize("organ", {}), std::invalid_argument);
}

}  // namespace
}  // namespace songbuild
