// The page's song conversion and label: the converter's words as s3mconv
// gives them, and the play time over the effects that move the position or
// stretch a row, on small modules converted as the page converts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_file.h"
#include "s3m_fixture.h"
#include "s3m_write.h"
#include "song_conversion.h"
#include "song_label.h"

namespace {

using s3m::Module;

struct Effect {
  int order_pattern, row, channel;
  char letter;
  std::uint8_t info;
};

// Patterns 0 and 1 (orders 0, 1, end) at speed 3, tempo 130: a row lasts
// 3 x 2.5 / 130 s; `effects` put into them.
Module two_patterns(const std::vector<Effect>& effects, std::vector<std::uint8_t> orders = {0, 1, s3m::ORDER_END}) {
  Module m = s3m::fixture::small_module();
  m.patterns.resize(2);
  m.orders = std::move(orders);
  for (const Effect& e : effects) {
    s3m::Cell& cell = m.patterns[e.order_pattern].rows[e.row][e.channel];
    cell.has_effect = true;
    cell.command = static_cast<std::uint8_t>(e.letter - 'A' + 1);
    cell.info = e.info;
  }
  return m;
}

web::SongConversion convert(const Module& m) { return web::convert_song(s3m::write_s3m(m)); }

constexpr double ROW = 3 * 2.5 / 130;

struct LengthCase {
  const char* what;
  std::vector<Effect> effects;
  std::vector<std::uint8_t> orders;
  double rows;  // the play time in rows of the initial speed and tempo
};

TEST(SongLabel, PlayTimeFollowsTheEffectsThatMoveThePosition) {
  const std::vector<std::uint8_t> plain = {0, 1, s3m::ORDER_END};
  const LengthCase cases[] = {
      {"every row of both patterns", {}, plain, 128},
      {"a skip marker is stepped over", {}, {0, s3m::ORDER_SKIP, 1, s3m::ORDER_END}, 128},
      {"A06 from row 32 doubles the rest", {{0, 32, 0, 'A', 6}}, plain, 32 + 2 * 96},
      {"T41h (65) doubles every row from row 0", {{0, 0, 1, 'T', 65}}, plain, 2 * 128},
      {"C10 at row 9 goes on at row 10 of the next", {{0, 9, 0, 'C', 0x10}}, plain, 10 + 54},
      {"B00 at the end of the last pattern repeats: the song ends", {{1, 63, 0, 'B', 0}}, plain, 128},
      {"B01 at row 0 skips the rest of the first pattern", {{0, 0, 0, 'B', 1}}, plain, 1 + 64},
      {"SE3 makes its row four rows long", {{1, 5, 1, 'S', 0xE3}}, plain, 128 + 3},
      {"B00 at row 20 of the second pattern: its row 0 again ends the song", {{1, 20, 0, 'B', 0}}, plain, 64 + 21},
  };
  for (const LengthCase& c : cases) {
    const web::SongConversion converted = convert(two_patterns(c.effects, c.orders));
    ASSERT_TRUE(converted.converted) << c.what;
    const web::SongLabel label = web::song_label(converted.image);
    EXPECT_NEAR(label.seconds, c.rows * ROW, 1e-9) << c.what;
    EXPECT_EQ(label.title, "fixture") << c.what;
  }
}

TEST(SongConversion, GivesTheConvertersWordsAndAnImageThatPassesTheChecks) {
  // Converted with a warning (an effect the player cannot carry).
  const web::SongConversion warned = convert(two_patterns({{0, 2, 0, 'M', 0x10}}));
  ASSERT_TRUE(warned.converted);
  ASSERT_EQ(warned.messages.size(), 1u);
  EXPECT_EQ(warned.messages[0].rfind("warning: effect M", 0), 0u) << warned.messages[0];
  EXPECT_NO_THROW(core::check_module_image(warned.image, "image"));

  // Refused: the refusal alone, no image.
  std::vector<std::uint8_t> not_s3m(400, 0x55);
  const web::SongConversion refused = web::convert_song(not_s3m);
  EXPECT_FALSE(refused.converted);
  EXPECT_TRUE(refused.image.empty());
  EXPECT_EQ(refused.messages, std::vector<std::string>{"header: no SCRM signature at offset 2Ch: not an S3M module"});
}

}  // namespace
