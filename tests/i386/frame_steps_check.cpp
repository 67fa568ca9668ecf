// The DOS build's assembly frame steps (intro/*_i386.asm) against the C++
// steps the host build runs, in a 32-bit host program that links the very
// objects of the DOS build: decode_runs and decode_runs_over on the table of
// code cases and on the stored picture (over several layers), every output
// byte and the code position where they stop.
//   frame_steps_check PATH/TO/background.bin
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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
  if (checks < 3 * 512) {
    std::printf("FAIL only %d checks ran: the cases have no stop\n", checks);
    return 1;
  }
  std::printf("frame_steps_check: %d checks, %d failures\n", checks, failures);
  return failures == 0 ? 0 : 1;
}
