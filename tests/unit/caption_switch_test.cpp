// Several captions: each an equal share of the timeline, one whole caption a
// frame, at the row the release's settings give.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/caption.h"
#include "intro/content.h"
#include "intro/frame_buffers.h"
#include "intro/program_main.h"
#include "intro_test_support.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

namespace intro {
namespace {

TEST(CaptionSwitch, EachCaptionHasAnEqualShare) {
  const struct {
    std::uint32_t tick;
    int count;
    std::uint32_t end;
    int index;
  } cases[] = {
      {0, 1, 0xCA80, 0},        {0xFFFFFFFF, 1, 0xCA80, 0}, {0, 3, 0x3000, 0},      {0x0FFF, 3, 0x3000, 0},
      {0x1000, 3, 0x3000, 1},   {0x1FFF, 3, 0x3000, 1},     {0x2000, 3, 0x3000, 2}, {0x9000, 3, 0x3000, 2},
      {0x100, 8, 0x7, 7},  // a share of no ticks: the last caption
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caption_index(c.tick, c.count, c.end), c.index) << std::hex << c.tick << " of " << c.count;
  }
}

// The whole program with three captions at the bottom: every frame shows at
// column 20 the first letter of the caption its tick's share names, and the
// top rows hold none.
TEST(CaptionSwitch, FramesShowTheCaptionOfTheirShareAtTheBottom) {
  const std::vector<std::uint8_t> module = intro_test::silent_module_image();
  Content c = *builtin_content();
  c.module = module.data();
  c.module_bytes = static_cast<std::uint32_t>(module.size());
  c.captions[0] = "ab";
  c.captions[1] = "cd";
  c.captions[2] = "ef";
  c.caption_count = 3;
  c.settings.end_tick = 0x3000;
  c.settings.caption_row = block::CaptionRow::bottom;
  give_content(&c);
  const GlyphBox firsts[3] = {find_glyph(c.glyph_sheet, 'a'), find_glyph(c.glyph_sheet, 'c'),
                              find_glyph(c.glyph_sheet, 'e')};
  pc::Machine machine;
  std::uint32_t start_tick = 0;
  int frames = 0, seen[3] = {0, 0, 0};
  machine.vga().on_palette_start = [&](pc::Clocks) { start_tick = player::tick_count; };
  machine.on_video_copy = [&] {
    ++frames;
    const std::uint8_t* screen = machine.vga().screen();
    const auto shows = [&](int row, const GlyphBox& glyph) {
      for (int r = 0; r < GLYPH_ROWS; ++r) {
        for (int j = 0; j < glyph.width; ++j) {
          const auto drawn = static_cast<std::uint8_t>(glyph.first_pixel[r * GLYPH_SHEET_WIDTH + j] + 0x20);
          if (screen[(row + r) * 320 + CAPTION_COLUMN + j] != drawn) return false;
        }
      }
      return true;
    };
    const int want = caption_index(start_tick, 3, 0x3000);
    // A frame begun a tick or two before a switch may read the next share.
    const int later = caption_index(start_tick + 2, 3, 0x3000);
    const bool first = shows(CAPTION_ROW_BOTTOM, firsts[want]);
    const bool next = later != want && shows(CAPTION_ROW_BOTTOM, firsts[later]);
    EXPECT_TRUE(first || next) << "frame at tick " << std::hex << start_tick;
    EXPECT_FALSE(shows(CAPTION_ROW, firsts[want])) << "a caption at the top too";
    ++seen[first ? want : later];
  };
  const int code = platform::host::run_program(machine, program_main);
  // The built-in content again for the tests that follow (they draw without a run).
  give_content(nullptr);
  {
    pc::Machine settle;
    platform::host::MachineBinding binding(settle);
    load_content();
  }
  EXPECT_EQ(code, 0);
  EXPECT_GT(frames, 500);
  for (int k = 0; k < 3; ++k) EXPECT_GT(seen[k], 150) << "caption " << k;
}

// The letters style as a release draws it (from its glyph images, made once
// per caption) against drawing every glyph pixel, at each caption and row.
TEST(CaptionSwitch, LettersFromTheirImagesEqualTheGlyphsDrawnPixelByPixel) {
  Content c = *builtin_content();
  c.captions[0] = "tasmir gunec";
  c.captions[1] = "harbour lights";
  c.caption_count = 2;
  c.settings.caption_style = block::CaptionStyle::letters;
  for (const block::CaptionRow row : {block::CaptionRow::top, block::CaptionRow::middle, block::CaptionRow::bottom}) {
    c.settings.caption_row = row;
    give_content(&c);
    pc::Machine machine;
    platform::host::MachineBinding binding(machine);
    load_content();
    ASSERT_NE(letter_images, nullptr);
    const int row_of[] = {CAPTION_ROW, CAPTION_ROW_MIDDLE, CAPTION_ROW_BOTTOM};
    for (const std::uint32_t tick : {0x0u, 0x1234u, 0x7000u, 0xC000u}) {
      SCOPED_TRACE(testing::Message() << "row " << int(row) << " tick " << std::hex << tick);
      const auto fill = [] {
        for (int k = 0; k < SCREEN_PIXELS; ++k) frame_buffer[k] = static_cast<std::uint8_t>(k % 7);
      };
      player::tick_count = tick;
      fill();
      draw_caption();
      ASSERT_TRUE(caption_letters_from_images());
      const std::vector<std::uint8_t> drawn(frame_buffer, frame_buffer + SCREEN_PIXELS);
      fill();
      draw_caption_letters_with(c.glyph_sheet, c.captions[caption_index(tick, 2, c.settings.end_tick)],
                                row_of[static_cast<int>(row)]);
      EXPECT_EQ(drawn, std::vector<std::uint8_t>(frame_buffer, frame_buffer + SCREEN_PIXELS));
    }
  }
  give_content(nullptr);
  pc::Machine settle;
  platform::host::MachineBinding binding(settle);
  load_content();
}

}  // namespace
}  // namespace intro
