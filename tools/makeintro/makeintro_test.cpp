// make-intro's parts: the caption rule, fitting and reducing a picture, the
// release texts, the archive and the release folder's upkeep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "caption_rule.h"
#include "picture_fit.h"
#include "picture_reduce.h"
#include "poster_moment.h"
#include "preview.h"
#include "release_content.h"
#include "release_folder.h"
#include "release_length.h"
#include "release_text.h"
#include "release_zip.h"
#include "s3m_model.h"
#include "tools/fileio/files.h"

using namespace makeintro;

namespace {

// The sheet is read on the first call and kept in a function-local static, so later tests share
// one copy. It is const: a test that wants to damage the sheet has to copy it first, as
// SheetWithoutMarkersIsRefused does.
const std::vector<std::uint8_t>& our_glyph_sheet() {
  static const std::vector<std::uint8_t> sheet = fileio::read_file(KESTO_SOURCE_DIR "/assets/glyphs.hsi");
  return sheet;
}

// Gives a picture of a single colour for tests to paint over. It is returned by value, so changing
// the result through pixel() touches no other test's picture. A pixel is three consecutive bytes
// in the order red, green, blue.
RgbImage filled(int w, int h, picture::Rgb c) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.pixel(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  return image;
}

}  // namespace

TEST(CaptionRule, TakesLettersDigitsAndPunctuationAndNamesTheFirstOtherCharacter) {
  // A caption that passes comes back unchanged, so the check does not alter case or spacing.
  const std::string every = "Tasmir GUNEC at 0123456789 . , ! ? ' - : & / ( ) +";
  EXPECT_EQ(check_caption_text(every), every);
  // Positions count from 1: in ab"c the quote is character 3. A printable character is quoted as
  // it is, others are given by code point. The two bytes C3 A9 are therefore reported as the one
  // character U+00E9, not as two bad bytes. An empty caption has a message of its own because it
  // has no character to point at.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"ab\"c", "character 3, '\"',"},          {"a_b", "character 2, '_',"}, {"caf\xc3\xa9 x", "character 4, U+00E9,"},
      {"tab\there", "character 4, U+0009,"}, {"50%", "character 3, '%',"}, {"", "the caption is empty"},
  };
  // ADD_FAILURE is reached only when check_caption_text returns, so a missing exception fails the
  // test as surely as a wrong message. The message is searched rather than compared, which leaves
  // the wording around the position free to change.
  for (const auto& c : refused) {
    try {
      check_caption_text(c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(CaptionRule, CaptionsFileHasOneALine) {
  // CR LF and LF both end a line, blank lines are dropped, and the spaces around a caption are
  // trimmed before it is kept. The last line counts without a line end.
  EXPECT_EQ(caption_lines("One\r\n\n  Two  \nThree"), (std::vector<std::string>{"One", "Two", "Three"}));
  // A file of nothing but white space gives an empty list, not a list of empty captions, which
  // check_caption_text would refuse one by one.
  EXPECT_TRUE(caption_lines(" \n\r\n").empty());
}

TEST(CaptionRule, WidthAtTheWidestSpacingFromOurSheet) {
  const GlyphWidths widths = glyph_widths(our_glyph_sheet());
  // The table is indexed by the character itself. A width above 2 shows that a glyph was really
  // found for the letter, since a missing glyph gives 0, as for 'A' below.
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_GT(widths[c], 2) << c;
  // Our sheet has a to z alone: no other glyph, a space of 10.
  EXPECT_EQ(widths['A'], 0);
  EXPECT_EQ(widths[' '], 10);
  // Letters count their glyph and 12 columns, spaces 10.
  EXPECT_EQ(caption_width("a", widths), widths['a'] + 12);
  EXPECT_EQ(caption_width("ab a", widths), 2 * widths['a'] + widths['b'] + 3 * 12 + 10);
  // The pair brackets the limit: an ordinary name of twelve characters fits, sixteen of a wide
  // letter do not. A change to the spacing or to CAPTION_ROOM that moves either across the limit
  // shows here.
  EXPECT_LE(caption_width("tasmir gunec", widths), CAPTION_ROOM);
  EXPECT_GT(caption_width("mmmmmmmmmmmmmmmm", widths), CAPTION_ROOM);
}

TEST(CaptionRule, SheetWithoutMarkersIsRefused) {
  std::vector<std::uint8_t> sheet = our_glyph_sheet();
  // Works on a copy and blanks the 0x20 bytes in one row of 320, the one at offsets 10400 to 10719
  // (800 + 30 * 320 onwards). The rest of the sheet stays as it was, so the exception can come
  // from nothing but this row. Both values are spelt as std::uint8_t because std::replace takes
  // them as one type.
  std::replace(sheet.begin() + 800 + 30 * 320, sheet.begin() + 800 + 31 * 320, std::uint8_t{0x20}, std::uint8_t{0});
  EXPECT_THROW(glyph_widths(sheet), std::runtime_error);
}

TEST(PictureFit, RefusesPicturesThatWouldBeEnlargedMoreThanTwice) {
  // The scale to 320 x 200 decides, and the limit of 2 is inclusive: 160 x 100 needs exactly 2 and
  // passes, while 159 x 99 needs 320 / 159 = 2.01 even letterboxed and fails. Crop takes the
  // larger of the two ratios and letterbox the smaller, so 1000 x 10 needs 200 / 10 = 20 to be
  // cropped but only 320 / 1000 = 0.32 to be letterboxed.
  const struct {
    int w, h;
    Fit fit;
    bool ok;
  } cases[] = {
      {16, 16, Fit::crop, false},       {16, 16, Fit::letterbox, false}, {160, 100, Fit::crop, true},
      {159, 99, Fit::letterbox, false}, {1000, 10, Fit::crop, false},    {1000, 10, Fit::letterbox, true},
      {4000, 3000, Fit::crop, true},
  };
  for (const auto& c : cases) {
    const std::string problem = check_fit(RgbImage(c.w, c.h), c.fit);
    EXPECT_EQ(problem.empty(), c.ok) << c.w << " x " << c.h << ": " << problem;
    if (!c.ok) {
      // A refusal has to quote the picture's own size, so that the user can see which picture is
      // too small and by how much.
      EXPECT_NE(problem.find(std::to_string(c.w) + " x " + std::to_string(c.h)), std::string::npos);
    }
  }
}

TEST(PictureFit, CropFillsAndLetterboxLeavesBarsOfTheBackground) {
  // 640 x 200: left half red, right half blue.
  RgbImage wide = filled(640, 200, {255, 0, 0});
  for (int y = 0; y < 200; ++y) {
    // Green is 0 in both halves already, so swapping red for blue is enough to turn the right half
    // blue.
    for (int x = 320; x < 640; ++x) wide.pixel(x, y)[0] = 0, wide.pixel(x, y)[2] = 255;
  }
  const picture::Rgb bars{1, 2, 3};
  // Crop scales by the larger of 320 / 640 and 200 / 200, which is 1, and cuts 160 columns from
  // each side. Source column 320, where blue starts, therefore lands on column 160.
  const RgbImage crop = fit_picture(wide, Fit::crop, bars);
  ASSERT_EQ(crop.width, 320);
  ASSERT_EQ(crop.height, 200);
  // Cropped to the middle 320 columns at full scale: red up to 159, blue from 160.
  EXPECT_EQ(crop.pixel(159, 100)[0], 255);
  EXPECT_EQ(crop.pixel(160, 100)[2], 255);
  EXPECT_EQ(crop.pixel(0, 0)[1], 0);
  // Letterbox scales by the smaller ratio, 0.5, giving 320 x 100. The 100 rows left over are split
  // evenly, so the picture fills rows 50 to 149. The checks sit on both sides of each boundary to
  // catch a bar that is one row off.
  const RgbImage box = fit_picture(wide, Fit::letterbox, bars);
  // Halved to 320 x 100, centred: bars in rows 0-49 and 150-199.
  for (int y : {0, 49, 150, 199}) EXPECT_EQ(box.pixel(10, y)[2], 3) << "row " << y;
  EXPECT_EQ(box.pixel(10, 50)[0], 255);
  EXPECT_EQ(box.pixel(310, 149)[2], 255);
  // Downscaling averages: the column pair straddling the halves is one of each.
  const RgbImage half = fit_picture(filled(640, 400, {200, 100, 0}), Fit::crop, bars);
  EXPECT_EQ(half.pixel(100, 100)[0], 200);
}

TEST(PictureFit, BorderColourIsTheCommonestAlongTheEdgesDespiteNoise) {
  RgbImage image = filled(64, 40, {30, 200, 40});
  for (int x = 0; x < 64; x += 2) image.pixel(x, 0)[0] = 33;  // noise within one bucket
  // The edge has 204 pixels: 20 get this other colour, 32 the noise above, and 152 keep the plain
  // one. Noise and plain colour have to be counted together as one.
  for (int y = 10; y < 30; ++y) image.pixel(0, y)[2] = 250;   // another colour on part of the edge
  for (int y = 1; y < 39; ++y) {
    // The 2356 inside pixels far outnumber the 204 on the edge, so counting the whole picture by
    // mistake would give a red of 255.
    for (int x = 1; x < 63; ++x) image.pixel(x, y)[0] = 255;  // the inside does not count
  }
  const picture::Rgb c = border_colour(image);
  // Red may come out as 30, 31 or 32, because averaging the 152 plain pixels with the 32 noisy
  // ones gives about 30.5. Green and blue are exact: the noise changes neither of them.
  EXPECT_NEAR(c.r, 31, 1);
  EXPECT_EQ(c.g, 200);
  EXPECT_EQ(c.b, 40);
}

TEST(PictureFit, ParsesColours) {
  EXPECT_EQ(parse_colour("#FF8000"), (picture::Rgb{255, 128, 0}));
  EXPECT_EQ(parse_colour("ff8000"), (picture::Rgb{255, 128, 0}));
  EXPECT_EQ(parse_colour("1,2,3"), (picture::Rgb{1, 2, 3}));
  // Bad input gives an empty optional, not an exception. The cases cover too few digits, a part
  // above 255, too few and too many parts, a colour's name, and letters that are not hexadecimal.
  for (const char* bad : {"", "#FF80", "256,0,0", "1,2", "red", "#GG0000", "1,2,3,4"}) {
    EXPECT_FALSE(parse_colour(bad).has_value()) << bad;
  }
}

TEST(PictureReduce, BackgroundBecomesColourZeroAndTheRestAtMostTwelveColours) {
  // A smooth two-way gradient (many colours) on a grey frame 20 pixels wide.
  const picture::Rgb grey{128, 128, 128};
  RgbImage image = filled(320, 200, grey);
  for (int y = 20; y < 180; ++y) {
    for (int x = 20; x < 300; ++x) {
      std::uint8_t* p = image.pixel(x, y);
      // Blue stays at 20, which is 108 away from the grey's 128. Even where red and green pass
      // through 128, no gradient pixel comes within the tolerance of 8 used below, so none may be
      // taken for background.
      p[0] = static_cast<std::uint8_t>(x * 255 / 320), p[1] = static_cast<std::uint8_t>(y * 255 / 200), p[2] = 20;
    }
  }
  for (const bool dither : {false, true}) {
    // The 8 is how near a colour must be to the grey to count as background, and the 12 is how
    // many colours the rest may use. Both dithering modes have to keep the same promises, since
    // dithering spreads error between neighbours and could otherwise carry colour 0 into the
    // gradient or specks into the frame.
    const ReducedPicture r = reduce_picture(image, {grey, 8, dither, 12, std::nullopt});
    EXPECT_EQ(r.picture.palette[0], grey) << "colour 0 keeps the background's own colour";
    EXPECT_TRUE(check_picture(r.picture, {picture::PICTURE_COLOURS, false}).empty());
    EXPECT_EQ(r.drawing_colours, 12);
    std::set<int> inside;
    std::size_t zeros = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Pixels are stored row by row, 320 to a row, one palette index each.
        const int v = r.picture.pixels[y * 320 + x];
        const bool frame = x < 20 || x >= 300 || y < 20 || y >= 180;
        if (frame) {
          EXPECT_EQ(v, 0) << x << "," << y;
        }
        if (!frame) inside.insert(v);
        zeros += v == 0;
      }
    }
    // The frame alone is colour 0, so both counts should be 64000 - 280 * 160 = 19200. The
    // reported number has to agree with the pixels actually written.
    EXPECT_EQ(zeros, r.background_pixels);
    EXPECT_EQ(inside.count(0), 0u) << "no gradient pixel is near grey within 8";
    // Two fewer than the 12 allowed, so the reduction may leave a colour or two unused but may not
    // collapse the gradient to a handful.
    EXPECT_GE(inside.size(), 10u);
    // Each drawn colour is near what it stands for: the top left of the gradient is dark red-ish.
    const picture::Rgb c = r.picture.palette[r.picture.pixels[25 * 320 + 25]];
    EXPECT_LT(c.r, 80);
    EXPECT_LT(c.g, 80);
  }
}

// Our content with a picture whose colour 0 is the columns from `left` to
// `right` alone, and the running length `end_tick` (with `fade` after it).
contentblock::Content content_with(int left, int right, std::uint32_t end_tick, std::uint32_t fade = 0) {
  contentblock::Content c;
  c.picture = fileio::read_file(KESTO_SOURCE_DIR "/assets/background.bin");
  c.blob_sprite = fileio::read_file(KESTO_SOURCE_DIR "/assets/blob.bin");
  c.captions = {"ab"};
  picture::IndexedPicture p;
  p.palette[0] = picture::WHITE;
  p.palette[1] = picture::BLACK;
  // The whole picture starts as colour 1, black, and the loop then cuts the band of colour 0
  // through the full height. Blobs can then show most clearly in a place the test has chosen.
  p.pixels.assign(picture::PIXEL_COUNT, 1);
  for (int y = 0; y < picture::HEIGHT; ++y) {
    for (int x = left; x < right; ++x) p.pixels[static_cast<std::size_t>(y * picture::WIDTH + x)] = 0;
  }
  c.picture = picture::store_picture(p);
  c.settings.end_tick = end_tick;
  c.settings.fade_out_ticks = fade;
  return c;
}

// Where the spiral's outer blob is at `tick`: its centre's column.
int outer_blob_column(std::uint32_t tick) {
  // A step lasts 64 ticks and turns the angle by half a radian; the centre swings up to 75 columns
  // around 176. At tick 0x6000 the step is 384, the angle (384 + 25) / 2 = 204.5, its cosine about
  // -0.956, and the column 176 - 72 = 104. Dividing by 2.0 rather than 2 keeps the half steps. The
  // formula is worked out here independently, so it must follow any change to the spiral's motion.
  return 160 + 16 + static_cast<int>(std::lround(std::cos(((tick >> 6) + 25) / 2.0) * 75));
}

TEST(PosterMoment, TheSpiralWhereItShowsMostBeforeTheEnd) {
  const struct {
    int left, right;
    std::uint32_t end_tick;
    bool outer_blob_right;  // where the colour 0 is, for a spiral shown
  } cases[] = {
      {200, 320, 0xCA80, true},
      {0, 130, 0xCA80, false},
      {200, 320, 0x30000, true},  // a two-minute song
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    const std::uint32_t tick = poster_tick(content_with(c.left, c.right, c.end_tick));
    // The lower bound is where the spiral begins. The exact tick is left open, as several steps
    // may show the spiral equally well; what counts is that it falls in the spiral and before the
    // end.
    EXPECT_GE(tick, 0x6000u);
    EXPECT_LT(tick, c.end_tick);
    // 176 is the middle of the outer blob's swing, so this asks whether the chosen moment has the
    // blob on the side where colour 0 lies. A choice that ignored the picture would miss one of
    // the two sides.
    EXPECT_EQ(outer_blob_column(tick) > 176, c.outer_blob_right) << std::hex << tick;
  }
  // The last steps before the end when there are only a few.
  EXPECT_LT(poster_tick(content_with(200, 320, 0x60C0)), 0x60C0u);
  // No spiral before the end: the first picture.
  EXPECT_EQ(poster_tick(content_with(200, 320, 0x5000, 0x2000)), 0u);
}

TEST(PreviewMoments, EachPhaseAndCaptionBeforeTheEnd) {
  // A single caption gets no moment of its own; with three, each one does. "fade-out" appears only
  // with a fade, and a short running time drops the phases it never reaches.
  const struct {
    std::uint32_t end_tick, fade;
    int captions;
    std::set<std::string> moments;
  } cases[] = {
      {0xCA80, 0, 1, {"full picture", "fade-in", "full picture again", "blob spiral"}},
      {0x30000, 0x1333, 1, {"full picture", "fade-in", "full picture again", "blob spiral", "fade-out"}},
      {0x30000, 0x1333, 3,
       {"full picture", "fade-in", "full picture again", "blob spiral", "caption 1", "caption 2", "caption 3",
        "fade-out"}},
      {0x3000, 0x1333, 1, {"full picture", "fade-out"}},  // 10 s: no fade-in, no spiral
  };
  for (const auto& c : cases) {
    contentblock::Content content = content_with(100, 220, c.end_tick, c.fade);
    content.captions.assign(static_cast<std::size_t>(c.captions), "ab");
    const std::vector<Moment> moments = preview_moments(content);
    std::set<std::string> got;
    for (const Moment& m : moments) {
      // The spiral's most visible moment may fall on a caption's.
      std::istringstream names(m.what);
      // One moment can carry several names separated by commas, so they are split and collected in
      // a set. std::ws eats the space after a comma; without it the second name would start with a
      // blank and match nothing.
      for (std::string name; std::getline(names >> std::ws, name, ',');) got.insert(name);
    }
    EXPECT_EQ(got, c.moments);
    // With a fade the last moment has to be the fade-out. Without one the value is compared with
    // itself, so this line asks nothing of those cases.
    EXPECT_EQ(moments.back().what, c.fade != 0 ? "fade-out" : moments.back().what);
    for (std::size_t k = 0; k < moments.size(); ++k) {
      // The bound includes the fade, because the fade-out moment lies after end_tick.
      EXPECT_LT(moments[k].tick, c.end_tick + c.fade);
      if (k > 0) {
        // Moments lie at least one step of 64 ticks apart, which also proves that they are in
        // ascending order and that none is listed twice.
        EXPECT_GE(moments[k].tick, moments[k - 1].tick + 64) << moments[k].what;
      }
    }
  }
}

TEST(ReleaseLength, TheSongsEndForASongOfOnesOwnAndOurTimelineForOurs) {
  using intro::block::LengthKind;
  const auto module = fileio::read_file(KESTO_SOURCE_DIR "/assets/module.bin");  // 35 s at tempo 128
  // An empty length means the default, which depends on whose song it is; a given one wins over
  // that, as "intro" does with a song of one's own. Times are rounded to the nearest second with
  // halves going up: 31.6 reads 0:32, 90.5 reads 1:31 and 93.5 reads 1:34. At 90.5 seconds the
  // 35-second song has to start again, so the words say so.
  const struct {
    const char* length;
    bool own_song;
    LengthKind kind;
    double running;  // what running_seconds gives
    const char* words;
  } cases[] = {
      {"", false, LengthKind::intro, 31.6, "our timeline, 0:32 with this song"},
      {"", true, LengthKind::song, 38.1, "to the song's end (0:35), then a 3 s fade-out: 0:38 in all"},
      {"intro", true, LengthKind::intro, 31.6, "our timeline, 0:32 with this song"},
      {"20", true, LengthKind::seconds, 23, "0:20 of the song, then a 3 s fade-out: 0:23 in all"},
      {"90.5", false, LengthKind::seconds, 93.5,
       "1:31 of the song (played again from its start), then a 3 s fade-out: 1:34 in all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const intro::block::Settings s = running_length(c.length, c.own_song, intro::block::OUR_SETTINGS, module);
    EXPECT_EQ(s.length_kind, c.kind);
    EXPECT_EQ(length_words(s, 35.2, c.running), c.words);
  }
  // The whole settings are compared, not just the kind, so that no other field changes when
  // nothing was asked for.
  EXPECT_EQ(running_length("", false, intro::block::OUR_SETTINGS, module), intro::block::OUR_SETTINGS)
      << "our release keeps its timeline";
  // Just outside the range on both sides, a trailing space that must not be trimmed, and a time
  // with a colon that a lenient parser would read as 1. "nan" matters because number parsers
  // accept it and it fails every ordered comparison, so it can slip past a check written as "too
  // small or too large".
  for (const char* bad : {"0", "601", "song ", "1:30", "nan", "-3"}) {
    EXPECT_THROW(running_length(bad, true, intro::block::OUR_SETTINGS, module), std::invalid_argument) << bad;
  }
}

// The conventions hold and the memory is stated as it is: with or without
// extended memory, or, for a song too big for conventional memory, only with.
TEST(ReleaseText, FileIdDizAndReadmeKeepTheirConventions) {
  // Kilobytes are 1024 bytes and are rounded up, so the text never promises that less memory will
  // do: 354000 / 1024 = 345.7 gives 346, and 550000 / 1024 = 537.1 gives 538 where rounding to the
  // nearest would give 537.
  const struct {
    bool extended_only;
    const char* diz_lines;
    const char* readme;
    const char* not_said;
  } cases[] = {
      {false, "Needs VGA and 346 KB free conventional\r\nmemory (538 KB without extended memory);",
       "346 KB (354000 bytes) of free conventional memory with at least 192 KB of extended memory, or 538 KB "
       "(550000 bytes) without any",
       "does not play"},
      {true, "Needs VGA, 346 KB free conventional memory\r\nand 192 KB of extended memory;",
       "346 KB (354000 bytes) of free conventional memory with at least 192 KB of extended memory: its song is too "
       "big for conventional memory, so it does not play without extended memory.",
       "without any"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extended_only);
    ReleaseFacts f;
    f.title = "A title that is much longer than forty-five characters, really";
    // An accented letter, a double space and a control byte at once. The expected "cafe song"
    // below shows the accent dropped and the run of blanks and control byte reduced to one space.
    f.song_title = "caf\xc3\xa9  \x01song";
    f.memory_bytes = 354000;
    f.memory_alone_bytes = 550000;
    f.extended_only = c.extended_only;
    f.card_kb = 512;
    f.song_seconds = 125.4;
    f.exe_bytes = 250000;
    f.cycles_without_extended = 17500;
    const std::string diz = file_id_diz(f);
    const std::string readme = readme_txt(f);
    for (const std::string* text : {&diz, &readme}) {
      std::size_t lines = 0;
      for (std::size_t at = 0; at < text->size();) {
        const std::size_t end = text->find("\r\n", at);
        // ASSERT leaves the test here, which matters: past this point `end` is used for substr and
        // to move on, and npos would give neither a line nor an end to the loop.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        const std::string line = text->substr(at, end - at);
        EXPECT_LE(line.size(), text == &diz ? 45u : 80u) << line;
        // Bytes above 0x7F fail whether char is signed or not: they are negative in the one case
        // and too large in the other.
        for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
        ++lines;
        at = end + 2;
      }
      if (text == &diz) {
        EXPECT_LE(lines, 10u);
      }
    }
    EXPECT_NE(diz.find("Song: cafe song"), std::string::npos) << diz;
    EXPECT_NE(diz.find(c.diz_lines), std::string::npos) << diz;
    std::string readme_words = readme;  // its lines joined, as wrapping breaks them anywhere
    // Replacing two characters by a space leaves no new CR LF behind, so searching from the start
    // each time still comes to an end.
    for (std::size_t at; (at = readme_words.find("\r\n")) != std::string::npos;) readme_words.replace(at, 2, " ");
    EXPECT_NE(readme_words.find(c.readme), std::string::npos) << readme;
    EXPECT_EQ(readme_words.find(c.not_said), std::string::npos) << readme;
    // Without extended memory there is no run of it to set DOSBox's cycles for.
    EXPECT_EQ(readme_words.find("17500 without extended memory") == std::string::npos, c.extended_only) << readme;
    EXPECT_NE(readme.find("SET ULTRASND=240,3,3,5,5"), std::string::npos);
    EXPECT_NE(readme.find("2:05"), std::string::npos);
  }
}

TEST(ReleaseText, TheTextsStateTheRunningTime) {
  // The running time is separate from the song's 2:00. 123 seconds is the song and its 3-second
  // fade, 31.6 rounds to 0:32, and 48 stops the song early with the fade inside that time.
  const struct {
    bool to_song_end, fades_out;
    double running;
    const char* diz;
    const char* readme;
  } cases[] = {
      {true, true, 123.0, "Length 2:03,", "plays \"s\" (2:00) to its end, fades out and ends: 2:03 in all. ESC ends"},
      {false, false, 31.6, "Length 0:32,", "plays \"s\" (2:00) and ends after 0:32, or at once on ESC."},
      {false, true, 48.0, "Length 0:48,", "and ends after 0:48, fading out over its last 3 seconds, or at once on ESC."},
  };
  for (const auto& c : cases) {
    ReleaseFacts f;
    f.title = "t";
    f.song_title = std::string(1, 's');  // not = "s": GCC 12 warns of a bogus overlap there
    f.song_seconds = 120;
    f.running_seconds = c.running;
    f.to_song_end = c.to_song_end;
    f.fades_out = c.fades_out;
    std::string words;  // the lines joined, as wrapping breaks them anywhere
    for (const char ch : readme_txt(f)) {
      if (ch != '\r') words += ch == '\n' ? ' ' : ch;
    }
    EXPECT_NE(file_id_diz(f).find(c.diz), std::string::npos) << file_id_diz(f);
    EXPECT_NE(words.find(c.readme), std::string::npos) << words;
  }
}

TEST(ReleaseText, ReadmeNamesTheCyclesTheContentNeeds) {
  // 10000 is the least the readme asks for, so 5000 and 9000 both disappear into it. A second
  // figure appears only where running without extended memory needs more than the first, as with
  // 17500 but not with two equal values of 12500. The 646418 bytes set below are 631.3 KB, rounded
  // up to 632.
  const struct {
    int cycles, without;
    const char* says;
  } cases[] = {
      {5000, 9000, "cycles=fixed 10000 or more for a new frame"},
      {12500, 12500, "cycles=fixed 12500 or more for a new frame"},
      {5000, 17500, "cycles=fixed 10000 or more (17500 without extended memory and with less than 632 KB of free "
                    "conventional memory, where it decodes its picture every frame) for a new frame"},
  };
  for (const auto& c : cases) {
    ReleaseFacts f;
    f.title = "t";
    f.cycles = c.cycles;
    f.cycles_without_extended = c.without;
    f.memory_with_copies_bytes = 646'418;
    std::string words;  // the lines joined, as wrapping breaks them anywhere
    for (const char ch : readme_txt(f)) {
      if (ch != '\r') words += ch == '\n' ? ' ' : ch;
    }
    EXPECT_NE(words.find(c.says), std::string::npos) << words;
  }
}

TEST(ReleaseText, ArchiveNameIsEightThree) {
  // Letters and digits are kept in upper case, the rest is dropped, and the stem is cut to eight:
  // TASMIRGUNEC becomes TASMIRGU. A title with nothing left falls back to INTRO.
  EXPECT_EQ(archive_name("tasmir gunec"), "TASMIRGU.ZIP");
  EXPECT_EQ(archive_name("A-1 b"), "A1B.ZIP");
  EXPECT_EQ(archive_name("!!!"), "INTRO.ZIP");
  // DOS devices, whatever the extension: never a file name.
  for (const char* device : {"con", "NUL", "Aux", "prn", "COM1", "com9", "LPT1", "lpt 9", "c o n"}) {
    std::string stem = archive_name(device);
    // Takes off the four characters of ".ZIP", leaving the stem whose last character is the added
    // underscore.
    stem.resize(stem.size() - 4);
    EXPECT_EQ(stem.back(), '_') << device << " gave " << archive_name(device);
  }
  // DOS reserves COM1 to COM9, and CON only as a whole stem, so neither a longer number nor a word
  // that merely starts with a device name gets the underscore.
  EXPECT_EQ(archive_name("COM10"), "COM10.ZIP");
  EXPECT_EQ(archive_name("console"), "CONSOLE.ZIP");
}

TEST(ReleaseZip, WritesTheEntriesAndReadsThemBack) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("makeintro_test_" + std::to_string(::getpid()) + ".zip")).string();
  std::vector<std::uint8_t> big(100000);
  // The pattern repeats every 1280 bytes (1280 * 7 / 5 = 1792 = 7 * 256), so it takes many values
  // and still compresses well. That is what makes the size check below meaningful.
  for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<std::uint8_t>(k * 7 / 5);
  write_zip(path, {{"INTRO.EXE", big}, {"FILE_ID.DIZ", {'a', '\r', '\n'}}});
  const std::vector<ZipEntry> back = read_zip(path);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "INTRO.EXE");
  EXPECT_EQ(back[0].bytes, big);
  EXPECT_EQ(back[1].name, "FILE_ID.DIZ");
  EXPECT_LT(std::filesystem::file_size(path), big.size()) << "deflated";
  std::filesystem::remove(path);
  // A folder that does not exist has to surface as an exception, so a release can't appear written
  // when its archive is not there.
  EXPECT_THROW(write_zip("/nonexistent/folder/X.ZIP", {{"A", {}}}), fileio::FileError);
}

namespace fs = std::filesystem;

// Gives the release folder tests a scratch folder, in which "stage" holds the sources and the
// tests choose "release" as the destination. The destination is not created here, so write_release
// has to make it. GoogleTest builds a new fixture for each test, so the tests share no files and
// the counter starts at 0 again; the process id keeps parallel runs apart, and SetUp clears what
// an interrupted run may have left.
class ReleaseFolder : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("makeintro_release_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "stage");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A staged file of the release with `text` in it.
  ReleaseFile staged(const std::string& path, const std::string& text) {
    const fs::path source = root_ / "stage" / std::to_string(staged_count_++);
    fileio::write_text_file(source.string(), text);
    return {path, source};
  }
  // Every file under `folder`, as paths inside it.
  static std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      // The link test comes first because is_directory follows links: a link to a folder would
      // otherwise be left out. The iterator does not descend into such links, so they appear as
      // one entry. Empty folders are not listed. lexically_relative compares the paths as text and
      // therefore does not resolve links either.
      if (e.is_symlink() || !e.is_directory()) files.insert(e.path().lexically_relative(folder).generic_string());
    }
    return files;
  }

  fs::path root_;
  int staged_count_ = 0;
};

TEST_F(ReleaseFolder, RemovesWhatOnlyTheEarlierReleaseWroteAndNothingElse) {
  const fs::path out = root_ / "release", elsewhere = root_ / "elsewhere";
  // A first release is written against an empty record: nothing in the folder is make-intro's yet,
  // so there is nothing to replace or remove.
  write_release(out,
                {staged("INTRO.EXE", "old exe"), staged("OLDNAME.ZIP", "old zip"), staged("intro.mp4", "video"),
                 staged("web/index.html", "page"), staged("web/js/page.js", "script"), staged("linked/x", "x")},
                {});
  // What the user did since: files of their own (one in web/), an edited
  // video, and a folder of ours replaced by a link to files elsewhere.
  fileio::write_text_file((out / "notes.txt").string(), "mine");
  fileio::write_text_file((out / "web/mine.html").string(), "mine");
  fileio::write_text_file((out / "intro.mp4").string(), "edited video");
  fs::create_directories(elsewhere);
  fileio::write_text_file((elsewhere / "x").string(), "x");
  fs::remove_all(out / "linked");
  fs::create_directory_symlink(elsewhere, out / "linked");

  const ReleaseUpdate update =
      write_release(out, {staged("INTRO.EXE", "new exe"), staged("NEWNAME.ZIP", "new zip")}, read_release_record(out));
  // INTRO.EXE is replaced, so it is not counted as removed. intro.mp4 was ours but has been edited
  // since, so it is kept and reported. linked/x appears in neither list, as its folder is now a
  // link.
  EXPECT_EQ(update.removed, (std::vector<std::string>{"OLDNAME.ZIP", "web/index.html", "web/js/page.js"}));
  EXPECT_EQ(update.kept, std::vector<std::string>{"intro.mp4"});
  EXPECT_EQ(files_in(out), (std::set<std::string>{RECORD_NAME, "INTRO.EXE", "NEWNAME.ZIP", "intro.mp4", "linked",
                                                   "notes.txt", "web/mine.html"}));
  EXPECT_FALSE(fs::exists(out / "web/js")) << "the folder it left empty goes too";
  EXPECT_TRUE(fs::exists(elsewhere / "x")) << "nothing is removed through a link";
  EXPECT_EQ(fileio::read_text_file((out / "INTRO.EXE").string()), "new exe");
  std::vector<std::string> recorded;
  for (const RecordedFile& f : read_release_record(out)) recorded.push_back(f.path);
  // intro.mp4 is kept on disk but leaves the record. From then on it counts as the user's file,
  // and the next release below does not touch it.
  EXPECT_EQ(recorded, (std::vector<std::string>{"INTRO.EXE", "NEWNAME.ZIP"})) << "only this release is recorded";

  // The next release without its folder's last file of ours: web/ keeps the user's file.
  fs::remove(out / "web/mine.html");
  write_release(out, {staged("INTRO.EXE", "new exe")}, read_release_record(out));
  // NEWNAME.ZIP goes, since it was recorded and is not part of this release. files_in does not
  // list empty folders, so this comparison says nothing about whether web/ itself is still there.
  EXPECT_EQ(files_in(out), (std::set<std::string>{RECORD_NAME, "INTRO.EXE", "intro.mp4", "linked", "notes.txt"}));
}

// Everything under `folder` with its bytes, to see that nothing changed.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string path = e.path().lexically_relative(folder).generic_string();
    contents[path] = e.is_regular_file() ? fileio::read_text_file(e.path().string()) : "(folder)";
  }
  return contents;
}

TEST_F(ReleaseFolder, ReplacesOnlyItsOwnFilesAndOtherwiseWritesNothing) {
  const fs::path out = root_ / "release";
  write_release(out, {staged("INTRO.EXE", "exe"), staged("README.TXT", "readme")}, {});
  fileio::write_text_file((out / "README.TXT").string(), "edited by the user");
  fileio::write_text_file((out / "FILE_ID.DIZ").string(), "the user's own");
  fs::create_directories(out / "web");
  // The link's target is never created, so a write through it would have nowhere to go; the
  // release must refuse because of the link itself.
  fs::create_symlink(root_ / "elsewhere", out / "linked");
  // Taken after the user's changes, so the comparisons below protect those changes and not just
  // the release as first written.
  const auto before = contents_of(out);
  // A file changed since, one never written by make-intro, something of the
  // user's above a file of the release.
  for (const char* path : {"README.TXT", "FILE_ID.DIZ", "linked/x", "web"}) {
    // INTRO.EXE could rightly be replaced and comes first in the list. If files were checked and
    // written one at a time, it would already be new when the second one is refused. The unchanged
    // folder shows that the checks cover the whole list before anything is replaced.
    const std::vector<ReleaseFile> files = {staged("INTRO.EXE", "new exe"), staged(path, "new")};
    try {
      write_release(out, files, read_release_record(out));
      ADD_FAILURE() << path << " was replaced";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find((out / path).string() + ": not written by make-intro"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(contents_of(out), before) << path;
  }
}

TEST_F(ReleaseFolder, AFailedWriteLeavesTheFolderAsItWas) {
  const fs::path out = root_ / "release";
  write_release(out, {staged("INTRO.EXE", "old exe"), staged("OLD.ZIP", "old zip")}, {});
  const auto before = contents_of(out);
  // The last file cannot be read (as a full disk fails a copy): nothing of
  // the new release shows, and the record still names the old one.
  const std::vector<ReleaseFile> files = {staged("INTRO.EXE", "new exe"), staged("web/index.html", "page"),
                                          {"NEW.ZIP", root_ / "stage" / "missing"}};
  EXPECT_THROW(write_release(out, files, read_release_record(out)), std::runtime_error);
  EXPECT_EQ(contents_of(out), before);
  // Nor when the run is stopped once everything is staged.
  const auto stop = [] { throw std::runtime_error("stopped"); };
  EXPECT_THROW(write_release(out, {staged("INTRO.EXE", "new exe")}, read_release_record(out), stop),
               std::runtime_error);
  EXPECT_EQ(contents_of(out), before);
}

TEST_F(ReleaseFolder, ADamagedRecordIsRefusedNamingItsLine) {
  // A record line is a fingerprint of 16 hexadecimal digits, one space and the path inside the
  // folder.
  const std::string good = "00000000000000ff INTRO.EXE\n";
  // Files are removed on the word of the record, so a path that leads out of the folder could cost
  // the user files elsewhere; web/../../outside shows that the start of a path is not enough to
  // judge it by. A path must also name a file, hence no trailing slash, and must not be one of
  // make-intro's own working names. Line numbers count from 1.
  const std::pair<std::string, std::string> cases[] = {
      {good + "INTRO.EXE\n", "line 2: not a fingerprint"},
      {good + "00000000000000zz web/index.html\n", "line 2: not a fingerprint"},
      {"00000000000000ff ../outside\n", "line 1: \"../outside\" is not a path inside the folder"},
      {"00000000000000ff web/../../outside\n", "is not a path inside the folder"},
      {"00000000000000ff /etc/hosts\n", "is not a path inside the folder"},
      {"00000000000000ff web/\n", "is not a path inside the folder"},
      {"00000000000000ff .make-intro-files\n", "is not a path inside the folder"},
      {"00000000000000ff .make-intro-new/INTRO.EXE\n", "is not a path inside the folder"},
  };
  for (const auto& [record, reason] : cases) {
    fileio::write_text_file((root_ / RECORD_NAME).string(), record);
    try {
      read_release_record(root_);
      ADD_FAILURE() << record << " was accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the very start, so this checks that the message
      // begins with the record's full path.
      EXPECT_EQ(message.rfind((root_ / RECORD_NAME).string() + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
  }
  fileio::write_text_file((root_ / RECORD_NAME).string(), good);
  // ASSERT, because the next line indexes the first entry and must not run on an empty list.
  ASSERT_EQ(read_release_record(root_).size(), 1u);
  EXPECT_EQ(read_release_record(root_)[0].fingerprint, 0xffu);
  // A folder without a record gives an empty list, not an error, so a first release can call this
  // in the same way as a later one.
  EXPECT_TRUE(read_release_record(root_ / "none").empty());
}

TEST(ReleaseText, DosTextKeepsLatinLettersPlainAndNamesWhatItLeavesOut) {
  struct Case {
    const char* given;
    const char* dos;
    std::vector<std::string> dropped;
  };
  // Some literals are split, as in "\x9f" "e", because a hexadecimal escape takes in every hex
  // digit that follows and would swallow the e. One character may become several: sharp s gives
  // ss, the ellipsis three dots. What has no plain form is reported as a whole UTF-8 character, or
  // as the single byte where the text is damaged, and the spaces around the gap close up to one,
  // or to none at the start.
  const Case cases[] = {
      {"Caf\xc3\xa9 Nuit", "Cafe Nuit", {}},
      {"Stra\xc3\x9f" "e", "Strasse", {}},
      {"\xc3\x86r\xc3\xb8sk\xc3\xb8" "bing", "AEroskobing", {}},
      {"\xc5\x81\xc3\xb3" "d\xc5\xba \xc5\x92uvre", "Lodz OEuvre", {}},
      {"\xe2\x80\x9cHafen\xe2\x80\x9d \xe2\x80\x93 Nacht\xe2\x80\xa6", "\"Hafen\" - Nacht...", {}},
      {"\xe6\x9d\xb1\xe4\xba\xac Night", "Night", {"\xe6\x9d\xb1", "\xe4\xba\xac"}},
      {"a \xf0\x9f\x8e\xb5 b", "a b", {"\xf0\x9f\x8e\xb5"}},
      {"bad \xff byte", "bad byte", {"\xff"}},
  };
  for (const Case& c : cases) {
    const DosText d = dos_text(c.given);
    EXPECT_EQ(d.text, c.dos) << c.given;
    EXPECT_EQ(d.dropped, c.dropped) << c.given;
  }
}

// Titles as song files hold them, in the code page of the tracker's machine.
TEST(ReleaseText, SongTitlesInAnyEightBitTextAreReadAndMadePlain) {
  // Nothing in a song file says which code page it uses, so the bytes have to decide. Valid UTF-8
  // is left alone. 0xE1 is a letter in both pages, and 437 wins; 0xDF inside a word is a block in
  // 437, and Latin-1 wins; 0xDB standing outside the word stays a 437 block. Control bytes become
  // one space each here and are merged into one by dos_text.
  const struct {
    const char* bytes;
    const char* utf8;
    const char* dos;
  } cases[] = {
      {"Caf\x82 Nuit", "Caf\xc3\xa9 Nuit", "Cafe Nuit"},                        // code page 437
      {"Caf\xe9 Nuit", "Caf\xc3\xa9 Nuit", "Cafe Nuit"},                        // Latin-1
      {"M\x94t\x94rhead \x9a" "ber", "M\xc3\xb6t\xc3\xb6rhead \xc3\x9c" "ber", "Motorhead Uber"},
      {"Stra\xdf" "e", "Stra\xc3\x9f" "e", "Strasse"},                          // Latin-1's sharp s, 437's block
      {"Stra\xe1" "e", "Stra\xc3\x9f" "e", "Strasse"},                          // 437's sharp s, Latin-1's a acute
      {"\xdb\xdb SONG \xdb\xdb", "\xe2\x96\x88\xe2\x96\x88 SONG \xe2\x96\x88\xe2\x96\x88", "SONG"},  // blocks
      {"Caf\xc3\xa9 Nuit", "Caf\xc3\xa9 Nuit", "Cafe Nuit"},                   // UTF-8 already
      {"night\x01\x7f" "drive", "night  drive", "night drive"},
      {"\xb0\xb1\xb2", "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93", ""},       // nothing DOS's letters show
  };
  for (const auto& c : cases) {
    EXPECT_EQ(song_text(c.bytes), c.utf8) << c.bytes;
    EXPECT_EQ(dos_text(song_text(c.bytes)).text, c.dos) << c.bytes;
  }
}

TEST(ReleaseText, Utf8IsCheckedForControlCharactersAndDamage) {
  // The number is the byte offset at which the first bad character starts, not a count of
  // characters; npos means there is none. For "ok\xe2\x80" it is 2, the lead byte, not the end
  // where the rest is missing. C2 85 is well formed and still refused, because it encodes a
  // control character.
  const std::pair<const char*, std::size_t> cases[] = {
      {"Caf\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x8e\xb5", std::string::npos},
      {"caf\xe9", 3},                // Latin-1, not UTF-8
      {"a\nb", 1},                   // a control character
      {"ab\x7f", 2},                 // DEL
      {"x\xc2\x85", 1},              // C1's NEL
      {"\xc0\xaf", 0},               // overlong
      {"\xed\xa0\x80", 0},           // a surrogate
      {"ok\xe2\x80", 2},             // cut short
  };
  for (const auto& [text, at] : cases) EXPECT_EQ(bad_utf8_at(text), at) << text;
  // Counts characters, not bytes: this text has 9 bytes, as its accented letter takes two and the
  // last character three.
  EXPECT_EQ(utf8_length("Caf\xc3\xa9 \xe6\x9d\xb1"), 6u);
}

// The texts of releases of one's own, each through the path make-intro takes:
// names in UTF-8, their DOS forms in the texts.
TEST(ReleaseText, ReleasesOfOnesOwnCreditTheirMakersInEveryText) {
  struct Case {
    const char* title;
    const char* author;
    const char* group;
    int year;
    std::vector<std::string> credit;  // FILE_ID.DIZ's lines under the title
    const char* archive;
    const char* carried;  // the credits INTRO.EXE carries
    const char* banner;   // the line it starts with, in the 39 columns of our runtime's banner
  };
  // The banner gives up parts until it fits 39 columns: first the title, then the group as well,
  // then it tries title and year, and last the year alone. "Cafe Nuit (c) 2027 Jurgen Weiss /
  // Nachtschicht" has 46 characters, and without the title 36. For "Long Names" even the author
  // alone makes 48, so title and year remain. The credit wraps at 45 columns: "by ... Dddddd," has
  // 43, so its year goes to the next line. A year of 0 means none.
  const Case cases[] = {
      {"Caf\xc3\xa9 Nuit", "J\xc3\xbcrgen Wei\xc3\x9f", "Nachtschicht", 2027,
       {"by Jurgen Weiss / Nachtschicht, 2027"}, "CAFENUIT.ZIP", "Cafe Nuit (c) 2027 Jurgen Weiss / Nachtschicht",
       "(c) 2027 Jurgen Weiss / Nachtschicht"},
      {"Con", "", "Nul Crew", 1994, {"by Nul Crew, 1994"}, "CON_.ZIP", "Con (c) 1994 Nul Crew", "Con (c) 1994 Nul Crew"},
      {"LPT1 \xe2\x80\x93 \xc3\x86r\xc3\xb8", "A", "", 2027, {"by A, 2027"}, "LPT1AERO.ZIP", "LPT1 - AEro (c) 2027 A",
       "LPT1 - AEro (c) 2027 A"},
      {"lpt1", "", "", 2030, {"2030"}, "LPT1_.ZIP", "lpt1 (c) 2030", "lpt1 (c) 2030"},
      {"\xc3\x89t\xc3\xa9", "", "", 0, {}, "ETE.ZIP", "Ete", "Ete"},
      {"Long Names", "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd", "Eeeeeeeeee Ffffffffff Gggggggggg Hhhhhh", 2027,
       {"by Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd /", "Eeeeeeeeee Ffffffffff Gggggggggg Hhhhhh, 2027"},
       "LONGNAME.ZIP",
       "Long Names (c) 2027 Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd / Eeeeeeeeee Ffffffffff Gggggggggg Hhhhhh",
       "Long Names (c) 2027"},
      {"Harbour Lights", "Jo", "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd", 2027,
       {"by Jo / Aaaaaaaaaa Bbbbbbbbbb Cccccccccc", "Dddddd, 2027"}, "HARBOURL.ZIP",
       "Harbour Lights (c) 2027 Jo / Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd", "(c) 2027 Jo"},
      {"The Longest Night Of The Harbour Lights", "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd", "", 2027,
       {"by Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd,", "2027"}, "THELONGE.ZIP",
       "The Longest Night Of The Harbour Lights (c) 2027 Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddd", "(c) 2027"},
  };
  const std::string zip =
      (std::filesystem::temp_directory_path() / ("makeintro_credit_" + std::to_string(::getpid()) + ".zip")).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ReleaseFacts f;
    f.title = dos_text(c.title).text;
    f.author = dos_text(c.author).text;
    f.group = dos_text(c.group).text;
    f.year = c.year;
    f.song_title = "nightdrive";
    f.memory_bytes = 170000;
    f.memory_alone_bytes = 430000;
    f.card_kb = 256;
    f.song_seconds = f.running_seconds = 138;
    f.to_song_end = true;
    f.exe_bytes = 350000;
    const std::string diz = file_id_diz(f), readme = readme_txt(f);
    std::vector<std::string> diz_lines, readme_lines;
    // Both texts go through the same checks, differing only in width. The first tuple is spelt out
    // because it fixes the type that the braces after it are turned into.
    for (const auto& [text, lines, columns] : {std::tuple{&diz, &diz_lines, 45u}, {&readme, &readme_lines, 80u}}) {
      for (std::size_t at = 0; at < text->size();) {
        const std::size_t end = text->find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF:\n" << *text;
        const std::string line = text->substr(at, end - at);
        EXPECT_LE(line.size(), columns) << line;
        for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
        lines->push_back(line);
        at = end + 2;
      }
    }
    EXPECT_LE(diz_lines.size(), 10u) << diz;
    EXPECT_EQ(diz_lines.at(0), f.title);
    // Starts after the title and takes as many lines as the credit should have, so a case without
    // author, group and year compares two empty lists.
    EXPECT_EQ(std::vector<std::string>(diz_lines.begin() + 1, diz_lines.begin() + 1 + c.credit.size()), c.credit);
    EXPECT_NE(diz.find("Song: nightdrive"), std::string::npos) << diz;
    EXPECT_NE(diz.find("Length 2:18"), std::string::npos) << diz;
    EXPECT_EQ(readme_lines.at(0), f.title);
    // The credit under the title, in as many lines as 80 columns need.
    std::string credit, under_title;
    for (const std::string& l : c.credit) credit += (credit.empty() ? "" : " ") + l;
    for (std::size_t k = 2; k < readme_lines.size() && !readme_lines[k].empty(); ++k) {
      under_title += (under_title.empty() ? "" : " ") + readme_lines[k];
    }
    EXPECT_EQ(under_title, credit) << readme;
    EXPECT_EQ(readme_lines.back(), "made with realmode");
    EXPECT_EQ(archive_name(f.title), c.archive);
    EXPECT_EQ(credits_text(f), c.carried);
    EXPECT_EQ(banner_text(f, 39), c.banner);
    // The same text goes in twice, as the entry FILE_ID.DIZ and as the archive's own comment,
    // which is read back below.
    write_zip(zip, {{"FILE_ID.DIZ", {diz.begin(), diz.end()}}}, diz);
    EXPECT_EQ(read_zip_comment(zip), diz);
  }
  // Written over the last case's archive, so the empty comment also shows that the old file is
  // replaced and nothing of it carried over.
  write_zip(zip, {{"A", {}}});
  EXPECT_EQ(read_zip_comment(zip), "") << "no comment unless one is given";
  std::filesystem::remove(zip);
}

TEST(ReleaseText, ThePageOfOnesOwnReleaseTakesTheirWordsAsGiven) {
  // A cut-down page holding the places that get filled in: the charset line, the title, the
  // heading and the end of main.
  const std::string ours =
      "<head>\n<meta charset=\"utf-8\">\n<title>realmode</title>\n</head>\n<body>\n<main>\n  <h1>realmode</h1>\n"
      "  <p id=\"about\">...</p>\n</main>\n</body>\n";
  const std::string page =
      release_page_html(ours, {"Caf\xc3\xa9 <Nuit> & \"Co\"", "by J\xc3\xbcrgen, 2027", "night drive"});
  // Characters that mean something in HTML are escaped, while the accented letter stays in UTF-8:
  // the page, unlike the DOS texts, takes the name as given. The ampersands that belong to the
  // escapes must not be escaped again.
  const std::string title = "Caf\xc3\xa9 &lt;Nuit&gt; &amp; &quot;Co&quot;";
  for (const std::string& needed :
       {"<title>" + title + "</title>", "<h1>" + title + "</h1>", "<meta name=\"intro-title\" content=\"" + title + "\">",
        std::string("<p id=\"credit\">by J\xc3\xbcrgen, 2027</p>"), std::string("<meta name=\"intro-song\" content=\"night drive\">"),
        std::string("<footer class=\"hint\">made with realmode</footer>\n</main>")}) {
    EXPECT_NE(page.find(needed), std::string::npos) << needed << "\n" << page;
  }
  for (const char* ours_only : {"<title>realmode", "<h1>realmode"}) EXPECT_EQ(page.find(ours_only), std::string::npos);
  // Without a song name the tag is left out altogether, not written with empty content.
  EXPECT_EQ(release_page_html(ours, {"T", "", ""}).find("intro-song"), std::string::npos);
  // A page that lacks the places to fill in is an error, so a changed template can't quietly
  // produce a page without the maker's words.
  EXPECT_THROW(release_page_html("<title>x</title></main>", {"T", "", ""}), std::runtime_error);
}

// The note of a picture that misses retraces when decoded every frame speaks
// of a run without extended memory: a song converted for extended memory has
// none.
TEST(FrameNote, OnlyWhereTheReleasePlaysWithoutExtendedMemory) {
  CheckedContent c;
  c.frame.cycles_decoding = 17500;
  c.memory_with_copies = 600000;
  const ContentInputs in;
  const contentblock::Content ours;
  EXPECT_NE(frame_note(in, c, ours).find("it needs cycles=fixed 17500 there"), std::string::npos);
  // Nothing but this flag changes, so the cycles still exceed the usual ones and the note has to
  // disappear on account of the flag alone.
  c.song.extended_only = true;
  EXPECT_EQ(frame_note(in, c, ours), "");
  // The flag is put back first, so the empty note below can come only from the cycles. Exactly
  // USUAL_CYCLES is not yet worth a note.
  c.song.extended_only = false;
  c.frame.cycles_decoding = USUAL_CYCLES;
  EXPECT_EQ(frame_note(in, c, ours), "");
}
