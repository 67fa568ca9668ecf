// The background picture's stored form: pixel codes, the colour rules of the
// encoder, the PNG round trip, and the committed asset itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "background_picture.h"
#include "colour_mapping.h"
#include "picture_error.h"
#include "pixel_codes.h"
#include "png_file.h"
#include "tools/fileio/files.h"

namespace {

using picture::Rgb;
using Bytes = std::vector<std::uint8_t>;

// A white picture with a few ink strokes: long white runs, short runs and
// single pixels, and all 13 values.
picture::IndexedPicture small_fixture() {
  picture::IndexedPicture pic;
  pic.pixels.assign(picture::PIXEL_COUNT, 0);
  // Gives 11, 12, 1, 2 and so on from x = 10, so neighbours differ and the row is stored as single
  // codes.
  for (int x = 10; x < 300; ++x) pic.pixels[50 * picture::WIDTH + x] = static_cast<std::uint8_t>(1 + x % 12);
  // Drawn after the row, so it wins where they cross: pixel (160, 50) is 12, not 1 + 160 % 12 = 5.
  for (int y = 0; y < picture::HEIGHT; ++y) pic.pixels[y * picture::WIDTH + 160] = 12;
  // Puts a single pixel code directly before the marker.
  pic.pixels.back() = 7;
  pic.palette[0] = picture::WHITE;
  // Entries 13..31 stay black, as storing makes them; otherwise the palette comparison after a
  // round trip would fail.
  for (std::uint8_t i = 1; i < picture::PICTURE_COLOURS; ++i) pic.palette[i] = Rgb{i, static_cast<std::uint8_t>(i * 2), 90};
  return pic;
}

// The test's name is part of the file name, so different tests do not share a file in the common
// directory. Call it only inside a running test: current_test_info() returns null elsewhere.
std::filesystem::path temp_path(const std::string& name) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::temp_directory_path() / (std::string("picenc_test_") + test->name() + "_" + name);
}

// Follows the path of the encoder and then the loader, comparing pixels after each half so that a
// failure shows which side lost them.
TEST(PicencRoundTrip, PngToStoredFormAndBack) {
  const picture::IndexedPicture pic = small_fixture();
  const std::string png_path = temp_path("fixture.png").string();
  picture::write_indexed_png(png_path, picture::WIDTH, picture::HEIGHT, pic.pixels, pic.palette);

  const picture::IndexedPicture read = picture::map_png_colours(picture::read_png(png_path));
  EXPECT_EQ(read.pixels, pic.pixels);
  const Bytes stored = picture::store_picture(read);
  const picture::StoredPicture back = picture::load_stored_picture(stored);
  EXPECT_EQ(back.picture.pixels, pic.pixels);
  EXPECT_EQ(back.picture.palette, pic.palette);
  EXPECT_EQ(back.empty_runs, 0u);
  std::filesystem::remove(png_path);
}

TEST(PicencRoundTrip, RgbColoursAreNumberedWhiteFirstThenByFirstAppearance) {
  // Not indexed, so only rgb is read; the three empty braces are the indices, the palette and rgb,
  // which is filled next.
  picture::PngImage image{picture::WIDTH, picture::HEIGHT, false, {}, {}, {}};
  image.rgb.assign(picture::PIXEL_COUNT, picture::WHITE);
  const Rgb brown{90, 60, 30}, tan{200, 170, 120};
  image.rgb[0] = brown;  // appears before white, still gets 1
  image.rgb[5] = tan;
  // A colour seen before must reuse its number and not take 3.
  image.rgb[6] = brown;
  const picture::IndexedPicture pic = picture::map_png_colours(image);
  EXPECT_EQ(pic.pixels[0], 1);
  EXPECT_EQ(pic.pixels[1], 0);
  EXPECT_EQ(pic.pixels[5], 2);
  EXPECT_EQ(pic.pixels[6], 1);
  EXPECT_EQ(pic.palette[0], picture::WHITE);
  EXPECT_EQ(pic.palette[1], brown);
  EXPECT_EQ(pic.palette[2], tan);
  // Only three colours occur, so the next entry keeps the default black.
  EXPECT_EQ(pic.palette[3], picture::BLACK);
}

// One image that breaks a rule, with a piece of the message expected for it. Matching the text
// makes sure the image fails for the intended reason and not for another.
struct Rejection {
  const char* name;
  picture::PngImage image;
  const char* message_part;
};

picture::PngImage indexed_image(int width, int height) {
  picture::PngImage image{width, height, true, {}, {}, {}};
  image.indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // Sixteen entries, so that indices 13..15 lie inside the palette and meet the 0..12 rule, not
  // the one about indices beyond the palette.
  image.palette.assign(16, Rgb{10, 20, 30});
  image.palette[0] = picture::WHITE;
  return image;
}

std::vector<Rejection> rejections() {
  std::vector<Rejection> cases;
  cases.push_back({"wrong_size", indexed_image(320, 199), "is 320 x 199 pixels, expected 320 x 200"});

  picture::PngImage fourteen_rgb{picture::WIDTH, picture::HEIGHT, false, {}, {}, {}};
  fourteen_rgb.rgb.assign(picture::PIXEL_COUNT, picture::WHITE);
  // Thirteen greys, (1, 1, 1) to (13, 13, 13), and the white around them make 14 colours.
  for (std::uint8_t i = 1; i < 14; ++i) fourteen_rgb.rgb[i * 100] = Rgb{i, i, i};
  cases.push_back({"fourteen_rgb_colours", fourteen_rgb, "uses 14 colours, at most 13"});

  picture::PngImage fourteen_indexed = indexed_image(picture::WIDTH, picture::HEIGHT);
  // Index 13 is also out of range here, but the number of colours is checked first and decides the
  // message.
  for (std::uint8_t i = 1; i < 14; ++i) fourteen_indexed.indices[i] = i;
  cases.push_back({"fourteen_indexed_colours", fourteen_indexed, "uses 14 colours, at most 13"});

  picture::PngImage high_index = indexed_image(picture::WIDTH, picture::HEIGHT);
  // 321 = 1 x 320 + 1, hence pixel (1, 1). Just two indices are used, so the colour count passes.
  high_index.indices[321] = 13;
  cases.push_back({"index_above_12", high_index, "pixel (1, 1) uses palette index 13"});

  picture::PngImage dark_zero = indexed_image(picture::WIDTH, picture::HEIGHT);
  // Every pixel has the valid index 0, so the image gets as far as the final check_picture.
  dark_zero.palette[0] = Rgb{250, 250, 250};
  cases.push_back({"indexed_colour_0_not_white", dark_zero, "colour 0 is (250, 250, 250), it must be white"});

  picture::PngImage no_white{picture::WIDTH, picture::HEIGHT, false, {}, {}, {}};
  // A single colour keeps the count within 13, leaving the absent white as the only broken rule.
  no_white.rgb.assign(picture::PIXEL_COUNT, Rgb{240, 230, 200});
  cases.push_back({"rgb_without_white", no_white, "has no white (255, 255, 255) pixel"});
  return cases;
}

TEST(PicencRejects, ImagesThatBreakTheColourAndSizeRules) {
  for (const Rejection& c : rejections()) {
    SCOPED_TRACE(c.name);
    try {
      picture::map_png_colours(c.image);
      // Reached only if nothing was thrown. It records the failure without ending the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const picture::PictureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

TEST(PicencRejects, FileThatIsNotAPng) {
  const std::string path = temp_path("not.png").string();
  // These bytes start like a GIF, so the PNG signature does not match. The error comes from the
  // file reader and is a FileError, which already names the file.
  const Bytes junk{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  fileio::write_file(path, junk);
  EXPECT_THROW(picture::read_png(path), fileio::FileError);
  std::filesystem::remove(path);
}

// A stretch of equal pixels and the exact codes it must become.
struct RunCase {
  const char* name;
  std::uint8_t value;
  std::size_t length;
  Bytes codes;
};

TEST(PixelCodes, RunsSplitAtSixtyThreeAndHighValuesAlwaysRun) {
  // The lengths sit around the limit of 63: 64 = 63 + 1 leaves one plain pixel, and 130 = 63 + 63
  // + 4 ends in a run coded C4h. Values from C0h up would read as run codes if written plainly, so
  // even one of them takes a run of length 1, C1h.
  const RunCase cases[] = {
      {"single", 4, 1, {0x04}},
      {"pair_as_literals", 4, 2, {0x04, 0x04}},
      {"three", 4, 3, {0xC3, 0x04}},
      {"exactly_63", 0, 63, {0xFF, 0x00}},
      {"64_leaves_a_single", 0, 64, {0xFF, 0x00, 0x00}},
      {"126_two_full_runs", 9, 126, {0xFF, 0x09, 0xFF, 0x09}},
      {"130_two_full_runs_and_four", 9, 130, {0xFF, 0x09, 0xFF, 0x09, 0xC4, 0x09}},
      {"high_value_single", 0xC5, 1, {0xC1, 0xC5}},
      {"high_value_64", 0xFF, 64, {0xFF, 0xFF, 0xC1, 0xFF}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Parentheses give length copies of value; braces would ask for a list of two elements.
    const Bytes pixels(c.length, c.value);
    const Bytes codes = picture::encode_pixels(pixels);
    EXPECT_EQ(codes, c.codes);
    const picture::DecodedPixels back = picture::decode_pixels(codes, c.length);
    EXPECT_EQ(back.pixels, pixels);
    EXPECT_EQ(back.code_bytes, codes.size());
    EXPECT_EQ(back.empty_runs, 0u);
  }
}

TEST(PixelCodes, DecoderHandlesEmptyRunsAndRefusesOverrunsAndShortData) {
  // C0h 33h is a run of no pixels: its value byte must be skipped, and the one pixel comes from
  // 05h.
  const Bytes empty_run_then_pixel{0xC0, 0x33, 0x05};
  EXPECT_EQ(picture::decode_pixels(empty_run_then_pixel, 1).pixels, Bytes{0x05});
  EXPECT_EQ(picture::decode_pixels(empty_run_then_pixel, 1).empty_runs, 1u);
  EXPECT_THROW(picture::decode_pixels(Bytes{0xC5, 0x01}, 4), picture::PictureError);  // run crosses the end
  EXPECT_THROW(picture::decode_pixels(Bytes{0x01, 0x02}, 3), picture::PictureError);  // codes end early
  EXPECT_THROW(picture::decode_pixels(Bytes{0xC2}, 2), picture::PictureError);        // run without value
}

TEST(PicencStoredForm, RejectsMissingMarkerAndWrongPaletteLength) {
  Bytes stored = picture::store_picture(small_fixture());
  Bytes no_marker = stored;
  // Counting from the end, the marker lies just before the 96 palette bytes. The pixel codes
  // before it are untouched, so the marker check alone can fail.
  no_marker[no_marker.size() - picture::PALETTE_BYTES - 1] = 0x0D;
  EXPECT_THROW(picture::load_stored_picture(no_marker), picture::PictureError);
  // Leaves 95 palette bytes behind a correct marker.
  Bytes short_palette(stored.begin(), stored.end() - 1);
  EXPECT_THROW(picture::load_stored_picture(short_palette), picture::PictureError);
}

TEST(CommittedBackground, DecodesToAValidPictureEndingAtTheMarker) {
  const Bytes bytes = fileio::read_file(BACKGROUND_ASSET);
  // The parts are first taken by hand, so a damaged asset fails at the part concerned before the
  // loader rejects it as a whole.
  const picture::DecodedPixels codes = picture::decode_pixels(bytes, picture::PIXEL_COUNT);
  ASSERT_EQ(codes.pixels.size(), picture::PIXEL_COUNT);
  // Guards the index in the next line, so it must stop the test.
  ASSERT_LT(codes.code_bytes, bytes.size());
  EXPECT_EQ(bytes[codes.code_bytes], picture::MARKER);
  EXPECT_EQ(bytes.size() - codes.code_bytes - 1, picture::PALETTE_BYTES);
  EXPECT_EQ(codes.empty_runs, 0u);
  EXPECT_LE(codes.longest_run, picture::MAX_RUN);

  const picture::StoredPicture stored = picture::load_stored_picture(bytes);
  std::size_t white = 0;
  for (std::uint8_t v : stored.picture.pixels) {
    // Stops at the first bad value; otherwise a broken asset could print up to 64000 failures.
    ASSERT_LE(v, 12);
    white += v == 0;
  }
  EXPECT_GT(white, picture::PIXEL_COUNT / 2) << "colour 0 should be most of the picture";
  EXPECT_EQ(stored.picture.palette[0], picture::WHITE);
  for (std::size_t i = picture::PICTURE_COLOURS; i < picture::PALETTE_COLOURS; ++i) {
    EXPECT_EQ(stored.picture.palette[i], picture::BLACK) << "entry " << i;
  }
}

}  // namespace
