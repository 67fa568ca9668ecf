// The background picture and the palette fade: fade levels at the timeline's
// thresholds, the pixel codes' edge cases, the stored picture's layout, and
// the scaled palette as the DAC sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/picture.h"
#include "intro_test_support.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"

namespace intro {
namespace {

TEST(intro_fade, LevelsAtTheThresholds) {
  const struct {
    std::uint32_t tick;
    int level;
  } cases[] = {{0x0000, 255}, {0x3FFF, 255}, {0x4000, 0},   {0x400F, 0},   {0x4010, 1},          {0x47FF, 127},
               {0x4FF0, 255}, {0x4FFF, 255}, {0x5000, 255}, {0x6000, 255}, {0xFFFFFFFF, 255}};
  for (const auto& c : cases) EXPECT_EQ(compute_fade_level(c.tick), c.level) << std::hex << "tick " << c.tick;
}

// The frame plus a guard that no decode may touch.
constexpr std::uint8_t GUARD = 0xEE;
struct DecodeResult {
  std::vector<std::uint8_t> frame;
  std::uint32_t consumed;
};
DecodeResult decode(const std::vector<std::uint8_t>& codes) {
  DecodeResult r{std::vector<std::uint8_t>(SCREEN_PIXELS + 64, GUARD), 0};
  r.consumed = decode_picture_codes(codes.data(), static_cast<std::uint32_t>(codes.size()), r.frame.data());
  return r;
}

// Codes that fill the first `pixels` pixels with value 1, in runs of 63.
std::vector<std::uint8_t> fill_codes(std::uint32_t pixels) {
  std::vector<std::uint8_t> codes;
  for (; pixels >= 63; pixels -= 63) codes.insert(codes.end(), {0xFF, 0x01});
  if (pixels) codes.insert(codes.end(), {static_cast<std::uint8_t>(0xC0 | pixels), 0x01});
  return codes;
}

TEST(intro_decode, ShortCodes) {
  // Each case's codes start the picture and a fill of value 01h completes it,
  // so the case's pixels are exactly what its codes produce.
  const struct {
    const char* what;
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> first_pixels;
  } cases[] = {
      {"bytes below C0h are single pixels", {0x00, 0x05, 0xBF}, {0x00, 0x05, 0xBF}},
      {"C1h C5h is one pixel of C5h", {0xC1, 0xC5}, {0xC5}},
      {"a run of any value", {0xC3, 0xFF, 0x07}, {0xFF, 0xFF, 0xFF, 0x07}},
      {"C0h and its value byte write nothing", {0xC0, 0x2A, 0x09}, {0x09}},
      {"C0h followed by a run code still takes it as the value", {0xC0, 0xC2, 0x04}, {0x04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> codes = c.codes;
    const std::vector<std::uint8_t> rest = fill_codes(SCREEN_PIXELS - static_cast<std::uint32_t>(c.first_pixels.size()));
    codes.insert(codes.end(), rest.begin(), rest.end());
    const DecodeResult r = decode(codes);
    EXPECT_EQ(r.consumed, codes.size());
    for (std::size_t k = 0; k < c.first_pixels.size(); ++k) EXPECT_EQ(r.frame[k], c.first_pixels[k]) << "pixel " << k;
    EXPECT_EQ(r.frame[c.first_pixels.size()], 0x01);
    EXPECT_EQ(r.frame[SCREEN_PIXELS - 1], 0x01);
    EXPECT_EQ(r.frame[SCREEN_PIXELS], GUARD);
  }
}

TEST(intro_decode, RunCodeWithoutItsValueEndsTheCodes) {
  const DecodeResult r = decode({0x03, 0xC4});
  EXPECT_EQ(r.consumed, 2u);
  EXPECT_EQ(r.frame[0], 0x03);
  EXPECT_EQ(r.frame[1], GUARD) << "the unfinished run writes nothing";
}

TEST(intro_decode, StopsAfterTheCodeThatCompletesTheFrame) {
  std::vector<std::uint8_t> codes = fill_codes(SCREEN_PIXELS - 1);
  codes.push_back(0x02);                       // the last pixel
  const std::uint32_t expected = static_cast<std::uint32_t>(codes.size());
  codes.insert(codes.end(), {0x0C, 0x33, 0x44});  // marker and palette: not codes
  const DecodeResult r = decode(codes);
  EXPECT_EQ(r.consumed, expected);
  EXPECT_EQ(r.frame[SCREEN_PIXELS - 2], 0x01);
  EXPECT_EQ(r.frame[SCREEN_PIXELS - 1], 0x02);
  EXPECT_EQ(r.frame[SCREEN_PIXELS], GUARD);
}

TEST(intro_decode, RunCrossingTheLastPixelIsCut) {
  for (std::uint32_t left : {1u, 10u, 62u}) {
    SCOPED_TRACE(left);
    std::vector<std::uint8_t> codes = fill_codes(SCREEN_PIXELS - left);
    codes.insert(codes.end(), {0xFF, 0x09, 0x05, 0x05});  // 63 pixels of 9, then codes past the end
    const DecodeResult r = decode(codes);
    EXPECT_EQ(r.consumed, codes.size() - 2);
    EXPECT_EQ(r.frame[SCREEN_PIXELS - left], 0x09);
    EXPECT_EQ(r.frame[SCREEN_PIXELS - 1], 0x09);
    EXPECT_TRUE(std::all_of(r.frame.begin() + SCREEN_PIXELS, r.frame.end(), [](std::uint8_t b) { return b == GUARD; }))
        << "written past the frame";
  }
}

TEST(intro_decode, StoredPictureEndsAtItsMarkerAndPalette) {
  const std::uint32_t size = assets::background_picture_size;
  if (size == 0) GTEST_SKIP() << "assets/background.bin is not there yet";
  const DecodeResult r = decode({assets::background_picture, assets::background_picture + size});
  ASSERT_LT(r.consumed, size);
  EXPECT_EQ(assets::background_picture[r.consumed], PICTURE_MARKER);
  EXPECT_EQ(r.consumed + 1 + PICTURE_PALETTE_BYTES, size) << "the palette follows the marker and ends the picture";
  EXPECT_EQ(r.frame[SCREEN_PIXELS], GUARD);
  // What the caption and blobs rely on: values 0 to 12, colour 0 white.
  EXPECT_LE(*std::max_element(r.frame.begin(), r.frame.begin() + SCREEN_PIXELS), 12);
  const std::uint8_t* palette = assets::background_picture + size - PICTURE_PALETTE_BYTES;
  EXPECT_EQ(palette[0], 255);
  EXPECT_EQ(palette[1], 255);
  EXPECT_EQ(palette[2], 255);
}

// load_palette_from on an emulated PC, seen as the port writes it makes.
class intro_palette : public testing::Test {
 protected:
  std::vector<intro_test::PortAccess> load(const std::vector<std::uint8_t>& stored, std::uint8_t fade_level) {
    std::ostringstream trace;
    machine.set_trace(&trace);
    {
      platform::host::MachineBinding binding(machine);
      load_palette_from(stored.data(), fade_level);
    }
    machine.set_trace(nullptr);
    return intro_test::parse_trace(trace.str());
  }
  // The 384 components written to 3C9h, after checking the index write.
  std::vector<std::uint32_t> components(const std::vector<intro_test::PortAccess>& accesses) {
    EXPECT_EQ(accesses.size(), 1u + 3 * PALETTE_ENTRIES);
    EXPECT_TRUE(accesses[0].out && accesses[0].port == 0x3C8 && accesses[0].value == 0) << "index 0 first";
    std::vector<std::uint32_t> values;
    for (std::size_t k = 1; k < accesses.size(); ++k) {
      EXPECT_TRUE(accesses[k].out && accesses[k].port == 0x3C9) << "access " << k;
      values.push_back(accesses[k].value);
    }
    return values;
  }
  pc::Machine machine;
};

std::vector<std::uint8_t> stored_palette(std::uint8_t first, std::uint8_t rest) {
  std::vector<std::uint8_t> p(PICTURE_PALETTE_BYTES, rest);
  p[0] = p[1] = p[2] = first;
  return p;
}

TEST_F(intro_palette, ScalingOfStoredAndGeneratedEntries) {
  const struct {
    std::uint8_t fade_level;
    std::uint8_t stored;  // colour 0's components; the rest 128
    std::uint32_t colour0, colour1, caption0_rg, caption_b, blob0, blob63_b;
  } cases[] = {
      // 63 x 255 / 256 = 62: one less than unscaled; 32 x 255 / 256 = 31.
      {255, 255, 62, 31, 62, 39, 62, 62},
      // Stored 255 is 63 in 6 bits, 63 x 128 / 256 = 31.
      {128, 255, 31, 16, 31, 20, 31, 31},
      {0, 255, 0, 0, 0, 0, 0, 0},
      // 3 / 4 = 0: the low two bits are dropped; the blob ramp starts at colour 0.
      {255, 3, 0, 31, 62, 39, 0, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fade " << int{c.fade_level} << ", stored " << int{c.stored});
    const std::vector<std::uint32_t> v = components(load(stored_palette(c.stored, 128), c.fade_level));
    ASSERT_EQ(v.size(), 384u);
    EXPECT_EQ(v[0], c.colour0);
    EXPECT_EQ(v[2], c.colour0);
    EXPECT_EQ(v[3], c.colour1);
    EXPECT_EQ(v[96], c.caption0_rg);  // entry 32: (63, 63, 40) before scaling
    EXPECT_EQ(v[97], c.caption0_rg);
    EXPECT_EQ(v[98], c.caption_b);
    EXPECT_EQ(v[189], 0u);  // entry 63: (1, 1, 40), and 1 x f / 256 is 0
    EXPECT_EQ(v[191], c.caption_b);
    EXPECT_EQ(v[192], c.blob0);  // entry 64: colour 0
    EXPECT_EQ(v[381], 0u);       // entry 127: (0, 0, 63)
    EXPECT_EQ(v[383], c.blob63_b);
  }
}

TEST_F(intro_palette, AtFadeZeroAllEntriesAreBlackAndTheRestKeepTheBiosColours) {
  machine.vga().set_mode(0x13);
  components(load(stored_palette(255, 255), 0));
  const pc::Palette& dac = machine.vga().palette();
  for (int e = 0; e < PALETTE_ENTRIES; ++e) EXPECT_EQ(dac[e], (pc::DacEntry{0, 0, 0})) << "entry " << e;
  const pc::Palette bios = pc::default_vga_palette();
  for (int e = PALETTE_ENTRIES; e < 256; ++e) EXPECT_EQ(dac[e], bios[e]) << "entry " << e;
}

TEST_F(intro_palette, RampsAtFullBrightness) {
  // Ours: colour 0 white, so the blob ramp runs white to pure blue.
  components(load(stored_palette(255, 0), 255));
  const pc::Palette& dac = machine.vga().palette();
  for (int k = 0; k < 32; ++k) {
    const auto rg = static_cast<std::uint8_t>((63 - 2 * k) * 255 / 256);
    EXPECT_EQ(dac[32 + k], (pc::DacEntry{rg, rg, 39})) << "caption entry " << k;
  }
  for (int k = 0; k < 64; ++k) {
    const auto rg = static_cast<std::uint8_t>((63 - k) * 255 / 256);
    EXPECT_EQ(dac[64 + k], (pc::DacEntry{rg, rg, 62})) << "blob entry " << k;
  }
}

// The blob ramp from colour 0 (the stored one, or the one the release
// gives) to the release's far end, at full brightness (x 255 / 256).
TEST_F(intro_palette, BlobRampRunsFromColour0ToTheBlobColour) {
  const struct {
    const char* what;
    std::uint8_t stored_0;
    PaletteColours colours;
    pc::DacEntry entry_0, ramp_0, ramp_32, ramp_63;
  } cases[] = {
      {"a dark picture's colour 0, to pure blue", 0, OUR_PALETTE_COLOURS, {0, 0, 0}, {0, 0, 0}, {0, 0, 31}, {0, 0, 62}},
      {"a given navy colour 0 (stored white), to orange", 255, {true, {0, 0, 128}, {255, 128, 0}}, {0, 0, 31},
       {0, 0, 31}, {31, 15, 15}, {62, 31, 0}},
      {"white to white: no ramp at all", 255, {false, {0, 0, 0}, {255, 255, 255}}, {62, 62, 62}, {62, 62, 62},
       {62, 62, 62}, {62, 62, 62}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      platform::host::MachineBinding binding(machine);
      load_palette_from(stored_palette(c.stored_0, 128).data(), 255, c.colours);
    }
    const pc::Palette& dac = machine.vga().palette();
    EXPECT_EQ(dac[0], c.entry_0);
    EXPECT_EQ(dac[1], (pc::DacEntry{31, 31, 31})) << "the other stored colours stay";
    EXPECT_EQ(dac[64], c.ramp_0);
    EXPECT_EQ(dac[64 + 32], c.ramp_32);
    EXPECT_EQ(dac[127], c.ramp_63);
  }
}

}  // namespace
}  // namespace intro
