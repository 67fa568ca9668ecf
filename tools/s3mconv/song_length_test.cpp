// A converted song's play time over the effects that move the position or
// stretch a row, on small modules converted as every tool converts them.
#include <gtest/gtest.h>

#include <vector>

#include "convert.h"
#include "s3m_fixture.h"
#include "song_length.h"

namespace {

using s3m::fixture::two_patterns;

// The fixture's row: speed 3 at tempo 130.
constexpr double ROW = 3 * 2.5 / 130;
constexpr std::uint8_t END = s3m::ORDER_END, SKIP = s3m::ORDER_SKIP;

struct LengthCase {
  const char* what;
  std::vector<s3m::fixture::Effect> effects;
  std::vector<std::uint8_t> orders;
  double rows;  // the play time in rows of the initial speed and tempo
};

TEST(SongLength, FollowsTheEffectsThatMoveThePositionAndStopsWhereItComesBack) {
  const std::vector<std::uint8_t> plain = {0, 1, END};
  const LengthCase cases[] = {
      {"every row of both patterns", {}, plain, 128},
      {"a skip marker is stepped over", {}, {0, SKIP, 1, END}, 128},
      {"A06 from row 32 doubles the rest", {{0, 32, 0, 'A', 6}}, plain, 32 + 2 * 96},
      {"T41h (65) doubles every row from row 0", {{0, 0, 1, 'T', 65}}, plain, 2 * 128},
      {"C10 at row 9 goes on at row 10 of the next", {{0, 9, 0, 'C', 0x10}}, plain, 10 + 54},
      {"B00 at the end of the last pattern repeats: the song ends", {{1, 63, 0, 'B', 0}}, plain, 128},
      {"B01 at row 0 skips the rest of the first pattern", {{0, 0, 0, 'B', 1}}, plain, 1 + 64},
      {"SE3 makes its row four rows long", {{1, 5, 1, 'S', 0xE3}}, plain, 128 + 3},
      {"B00 at row 20 of the second pattern: its row 0 again ends the song", {{1, 20, 0, 'B', 0}}, plain, 64 + 21},
      // The speed carries on into the next order; a pattern at another order
      // plays again; without an end marker the list's end ends the song.
      {"A06 and C00 in a pattern listed twice, then the first again",
       {{1, 0, 0, 'A', 6}, {1, 31, 1, 'C', 0}},
       {0, 1, 1, SKIP, 0},
       64 + 2 * 32 + 2 * 32 + 2 * 64},
      // The player has no pattern loop: the converter drops SBx, and the rows
      // between SB0 and SB2 play once.
      {"SB0 ... SB2 plays its rows once", {{0, 10, 0, 'S', 0xB0}, {0, 20, 0, 'S', 0xB2}}, plain, 128},
  };
  for (const LengthCase& c : cases) {
    s3m::Warnings warnings;
    const s3m::ConvertedModule converted = s3m::convert_module(two_patterns(c.effects, c.orders), warnings);
    EXPECT_NEAR(s3m::song_seconds(converted.image), c.rows * ROW, 1e-9) << c.what;
  }
}

}  // namespace
