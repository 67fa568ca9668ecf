// The card's forward run as this build mixes it (SSE2 on x86-64) against the
// portable loop: the same sums and the same end position for every kind of
// step, gain and pan, on memory that holds the extreme bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pc/gus_forward_run.h"

namespace {

TEST(gus_forward_run, FastLoopGivesThePortableSums) {
  std::mt19937 engine(26);
  const auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  std::vector<std::uint8_t> memory(1 << 16);
  for (std::uint8_t& byte : memory) byte = static_cast<std::uint8_t>(random());
  // Neighbours as far apart as bytes go, both ways, for the interpolation's
  // largest products.
  for (std::size_t i = 0; i < 256; ++i) memory[i] = i % 2 ? 0x7F : 0x80;

  // Gains: the least, odd ones, either side of 32768, the largest; pans:
  // silent, quiet, half, the card's near-centre levels, either side of full.
  const std::int32_t gains[] = {1, 2, 257, 511, 32767, 32768, 32896, 65408};
  const std::int32_t pans[] = {0, 1, 16384, 30583, 32767, 32768};
  const std::uint32_t steps[] = {0, 1, 255, 511, 512, 513, 1000, 4096, 32767};
  const int lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 100};
  int cases = 0;
  for (const std::int32_t gain : gains) {
    for (const std::int32_t left : pans) {
      for (const std::uint32_t step : steps) {
        for (const int frames : lengths) {
          const std::int32_t right = pans[(cases + 2) % std::size(pans)];
          // The start: in the extreme bytes or anywhere, with any fraction,
          // so that the run stays inside memory.
          const std::uint32_t span = step * static_cast<std::uint32_t>(frames) / 512 + 2;
          const std::uint32_t byte = cases % 3 == 0 ? random() % 64 : random() % static_cast<std::uint32_t>(memory.size() - span);
          const pc::ForwardRun run{memory.data(), byte * 512 + random() % 512, step, gain, left, right};
          std::vector<std::int32_t> start(2 * static_cast<std::size_t>(frames));
          for (std::int32_t& s : start) s = static_cast<std::int32_t>(random() % 200'001) - 100'000;
          std::vector<std::int32_t> fast = start, portable = start;
          const std::uint32_t fast_end = pc::mix_forward(run, fast.data(), frames);
          const std::uint32_t portable_end = pc::mix_forward_portable(run, portable.data(), frames);
          ASSERT_EQ(fast, portable) << "gain " << gain << " pan " << left << "/" << right << " step " << step
                                    << " frames " << frames << " position " << run.position;
          ASSERT_EQ(fast_end, portable_end);
          ++cases;
        }
      }
    }
  }
  // The sums really moved (not a pass over nothing).
  std::vector<std::int32_t> mix(32, 0);
  pc::mix_forward({memory.data(), 0, 300, 65408, 32768, 16384}, mix.data(), 16);
  EXPECT_NE(mix, std::vector<std::int32_t>(32, 0));
}

}  // namespace
