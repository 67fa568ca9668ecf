// The DOS build's assembly frame steps (intro/*_i386.asm) against the C++
// steps the host build runs, in a 32-bit host program that links the very
// objects of the DOS build: decode_runs and decode_runs_over on the table of
// code cases and on the stored picture (over several layers), every output
// byte and the code position where they stop; shade_sum_runs on sums of
// every size under runs of every placing, every sum, pixel and run after,
// and add_sprite_sums of a sprite with empty rows at every column.
//   frame_steps_check PATH/TO/background.bin
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "intro/blob_sums.h"
#include "intro/blob_sums_reference.h"
#include "intro/picture_runs.h"
#include "intro/picture_runs_reference.h"
#include "picture_code_cases.h"

namespace {

constexpr std::uint32_t FRAME = picture_cases::FRAME;
constexpr std::uint32_t LAST_STOP = FRAME - 64;  // every run the fast steps fill starts here or before

// Output positions where the fast steps may stop: the end of the last run
// ending at or before LAST_STOP, and of the first run past the middle.
std::vector<std::uint32_t> stops_of(const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint32_t> stops;
  std::uint32_t last = 0;
  bool found = false;
  bool middle = false;
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  while (out < FRAME && in + 1 < codes.size()) {
    const std::uint8_t code = codes[in++];
    if (code < 0xC0) {
      ++out;
      continue;
    }
    ++in;
    out += code & 0x3F;
    if (out > LAST_STOP) break;
    last = out;
    found = true;
    if (!middle && out >= FRAME / 2) {
      stops.push_back(out);
      middle = true;
    }
  }
  if (found) stops.push_back(last);
  return stops;
}

struct Layer {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<Layer> layers() {
  std::vector<Layer> all;
  std::vector<std::uint8_t> blobs(FRAME, 0x40);
  for (std::uint32_t k = 0; k < FRAME; ++k) blobs[k] = static_cast<std::uint8_t>(0x40 + (k * 37) % 64 + k / 997);
  all.push_back({"a ramp of blob values", blobs});
  std::vector<std::uint8_t> noise(FRAME);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : noise) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 23);
  }
  all.push_back({"every byte value", noise});
  return all;
}

int failures = 0;
int checks = 0;

void check(const char* what, const char* layer_name, const std::vector<std::uint8_t>& codes, std::uint32_t stop,
           const std::uint8_t* layer) {
  std::vector<std::uint8_t> fast(FRAME, 0x99);
  std::vector<std::uint8_t> reference(FRAME, 0x99);
  const std::uint8_t* fast_end;
  const std::uint8_t* reference_end;
  if (layer == nullptr) {
    fast_end = decode_runs(codes.data(), fast.data(), fast.data() + stop);
    reference_end = intro::reference::decode_runs<false>(codes.data(), reference.data(), reference.data() + stop, nullptr);
  } else {
    fast_end = decode_runs_over(codes.data(), fast.data(), fast.data() + stop, layer);
    reference_end =
        intro::reference::decode_runs<true>(codes.data(), reference.data(), reference.data() + stop, layer);
  }
  ++checks;
  if (fast_end - codes.data() != reference_end - codes.data()) {
    std::printf("FAIL %s (%s, stop %u): stops after code %ld, the C++ after %ld\n", what, layer_name, stop,
                static_cast<long>(fast_end - codes.data()), static_cast<long>(reference_end - codes.data()));
    ++failures;
    return;
  }
  for (std::uint32_t k = 0; k < FRAME; ++k) {
    if (fast[k] != reference[k]) {
      std::printf("FAIL %s (%s, stop %u): byte %u is %02X, the C++ gives %02X\n", what, layer_name, stop, k, fast[k],
                  reference[k]);
      ++failures;
      return;
    }
  }
}

// Sums below `limit` (noise), runs of every kind: none, short, moved back
// from the row's end, the whole row and one column more.
void check_sum_runs(const char* what, std::uint32_t limit, std::uint32_t seed) {
  using intro::SUM_ROW_BYTES;
  using intro::SUM_ROWS;
  constexpr int PIXEL_BYTES = (SUM_ROWS - 1) * intro::SUM_PIXEL_ROW_BYTES + SUM_ROW_BYTES;
  std::vector<std::uint8_t> sums(SUM_ROWS * SUM_ROW_BYTES + 2);
  std::vector<std::uint8_t> pixels(PIXEL_BYTES);
  std::vector<intro::SumRun> runs(SUM_ROWS);
  std::uint32_t x = seed;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  for (std::uint8_t& s : sums) s = static_cast<std::uint8_t>(next() % limit);
  for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(0x40 + 8 * (next() % 24));
  const int placings[][2] = {{SUM_ROW_BYTES, -1}, {0, 0},   {5, 40},  {100, 181}, {179, 181},
                             {151, 181},          {0, 181}, {1, 180}, {2, 179},   {181, 181}};
  for (int row = 0; row < SUM_ROWS; ++row) {
    const int* placing = placings[(row + seed) % (sizeof placings / sizeof placings[0])];
    runs[row] = {static_cast<std::int16_t>(placing[0]), static_cast<std::int16_t>(placing[1])};
  }
  std::vector<std::uint8_t> sums_ref = sums, pixels_ref = pixels;
  std::vector<intro::SumRun> runs_ref = runs;
  shade_sum_runs(sums.data(), pixels.data(), runs.data());
  intro::reference::shade_sum_runs(sums_ref.data(), pixels_ref.data(), runs_ref.data());
  ++checks;
  const auto same_runs = [&] {
    for (int row = 0; row < SUM_ROWS; ++row) {
      if (runs[row].first != runs_ref[row].first || runs[row].last != runs_ref[row].last) return false;
    }
    return true;
  };
  if (sums != sums_ref || pixels != pixels_ref || !same_runs()) {
    std::printf("FAIL shade_sum_runs, %s: sums %s, pixels %s, runs %s\n", what, sums == sums_ref ? "same" : "differ",
                pixels == pixels_ref ? "same" : "differ", same_runs() ? "same" : "differ");
    ++failures;
  }
}

void check_sprite_sums() {
  using intro::SUM_ROW_BYTES;
  std::vector<std::uint8_t> sprite(32 * 32);
  std::vector<intro::SumRun> spans(32, intro::EMPTY_SPAN);
  for (int r = 3; r < 29; ++r) {
    spans[r] = {static_cast<std::int16_t>(r % 7), static_cast<std::int16_t>(31 - r % 5)};
    for (int c = spans[r].first; c <= spans[r].last; ++c) sprite[r * 32 + c] = static_cast<std::uint8_t>(r + c);
  }
  for (const int column : {0, 1, 77, SUM_ROW_BYTES - 32}) {
    for (const int rows : {0, 1, 20, 32}) {
      std::vector<std::uint8_t> sums(40 * SUM_ROW_BYTES);
      for (std::size_t k = 0; k < sums.size(); ++k) sums[k] = static_cast<std::uint8_t>(k % 61);
      std::vector<intro::SumRun> runs(40, intro::NO_RUN);
      runs[2] = {100, 120};
      runs[5] = {0, 181};
      std::vector<std::uint8_t> sums_ref = sums;
      std::vector<intro::SumRun> runs_ref = runs;
      add_sprite_sums(sums.data() + SUM_ROW_BYTES + column, sprite.data(), rows, column, runs.data() + 1, spans.data());
      intro::reference::add_sprite_sums(sums_ref.data() + SUM_ROW_BYTES + column, sprite.data(), rows, column,
                                        runs_ref.data() + 1, spans.data());
      ++checks;
      bool same = sums == sums_ref;
      for (std::size_t row = 0; row < runs.size(); ++row) {
        same = same && runs[row].first == runs_ref[row].first && runs[row].last == runs_ref[row].last;
      }
      if (!same) {
        std::printf("FAIL add_sprite_sums at column %d, %d rows: sums or runs differ\n", column, rows);
        ++failures;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_steps_check PATH/TO/background.bin\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "frame_steps_check: %s: cannot be opened\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> stored;
  for (int c; (c = std::fgetc(file)) != EOF;) stored.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);

  std::vector<picture_cases::Case> cases = picture_cases::table();
  cases.push_back({"the stored picture", stored});
  const std::vector<Layer> all_layers = layers();
  for (const picture_cases::Case& c : cases) {
    for (const std::uint32_t stop : stops_of(c.codes)) {
      check(c.what.c_str(), "plain", c.codes, stop, nullptr);
      for (const Layer& layer : all_layers) check(c.what.c_str(), layer.what, c.codes, stop, layer.bytes.data());
    }
  }
  check_sprite_sums();
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    check_sum_runs("sums below 8", 8, seed);
    check_sum_runs("sums below 40h", 0x40, seed);
    check_sum_runs("sums below 100h", 0x100, seed);
  }
  if (checks < 3 * 512) {
    std::printf("FAIL only %d checks ran: the cases have no stop\n", checks);
    return 1;
  }
  std::printf("frame_steps_check: %d checks, %d failures\n", checks, failures);
  return failures == 0 ? 0 : 1;
}
