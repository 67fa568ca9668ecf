// The forward run eight frames at a time in SSE2 (every x86-64 processor has
// it), exact to the portable loop: the interpolated sample fits 16 bits, so
// the sample, the volume and the pan are all 16-bit multiplies.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "gus/registers.h"
#include "gus_forward_run.h"

namespace pc {

namespace {

constexpr int LANES = 8;

// The byte at the address (low) and the one after it (high).
inline int byte_pair(const std::uint8_t* memory, std::uint32_t byte) {
  std::uint16_t pair;
  std::memcpy(&pair, memory + byte, sizeof pair);
  return pair;
}

inline void add_frames(std::int32_t* mix, __m128i amplitudes, __m128i pan) {
  // Lanes of (amplitude, amplitude) x (pan / 2, pan - pan / 2): one frame's
  // left and right products, each exact in 32 bits.
  __m128i* out = reinterpret_cast<__m128i*>(mix);
  const __m128i products = _mm_srai_epi32(_mm_madd_epi16(amplitudes, pan), 15);
  _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), products));
}

// `wide`: the gain is above 32767 (and even); it then multiplies the sample
// biased to unsigned, the bias's share taken off again.
template <bool wide>
std::uint32_t mix_blocks(const ForwardRun& run, std::int32_t* mix, int blocks) {
  const std::uint8_t* memory = run.memory;
  const std::uint32_t s = run.step;
  std::uint32_t p = run.position;
  // The positions' low 16 bits hold the fraction; they wrap as the positions do.
  __m128i low = _mm_setr_epi16(static_cast<short>(p), static_cast<short>(p + s), static_cast<short>(p + 2 * s),
                               static_cast<short>(p + 3 * s), static_cast<short>(p + 4 * s),
                               static_cast<short>(p + 5 * s), static_cast<short>(p + 6 * s),
                               static_cast<short>(p + 7 * s));
  const __m128i low_step = _mm_set1_epi16(static_cast<short>(LANES * s));
  __m128i first_positions = _mm_setr_epi32(static_cast<int>(p), static_cast<int>(p + s), static_cast<int>(p + 2 * s),
                                           static_cast<int>(p + 3 * s));
  __m128i second_positions = _mm_add_epi32(first_positions, _mm_set1_epi32(static_cast<int>(4 * s)));
  const __m128i position_step = _mm_set1_epi32(static_cast<int>(LANES * s));
  const __m128i fraction_mask = _mm_set1_epi16(gus::ADDRESS_FRACTION_MASK);
  const __m128i gain = _mm_set1_epi16(static_cast<short>(run.gain));
  const __m128i bias_share = _mm_set1_epi16(static_cast<short>(run.gain / 2));
  const __m128i sign = _mm_set1_epi16(INT16_MIN);
  const auto half = [](std::int32_t level) { return static_cast<short>(level / 2); };
  const auto rest = [](std::int32_t level) { return static_cast<short>(level - level / 2); };
  const __m128i pan = _mm_setr_epi16(half(run.left), rest(run.left), half(run.right), rest(run.right),
                                     half(run.left), rest(run.left), half(run.right), rest(run.right));
  for (int b = 0; b < blocks; ++b, mix += 2 * LANES) {
    // The eight byte addresses in vector lanes, read back one by one.
    alignas(16) std::uint32_t bytes[LANES];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_srli_epi32(first_positions, gus::ADDRESS_FRACTION_BITS));
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 4), _mm_srli_epi32(second_positions, gus::ADDRESS_FRACTION_BITS));
    first_positions = _mm_add_epi32(first_positions, position_step);
    second_positions = _mm_add_epi32(second_positions, position_step);
    __m128i pairs = _mm_cvtsi32_si128(byte_pair(memory, bytes[0]));
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[1]), 1);
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[2]), 2);
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[3]), 3);
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[4]), 4);
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[5]), 5);
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[6]), 6);
    pairs = _mm_insert_epi16(pairs, byte_pair(memory, bytes[7]), 7);
    const __m128i s0_scaled = _mm_slli_epi16(pairs, 8);  // s0 x 256
    const __m128i difference = _mm_sub_epi16(_mm_srai_epi16(pairs, 8), _mm_srai_epi16(s0_scaled, 8));
    const __m128i fraction = _mm_and_si128(low, fraction_mask);
    low = _mm_add_epi16(low, low_step);
    // (difference x fraction) >> 1 needs 17 bits, but the sum with s0 x 256
    // fits 16: bits 1..16 of the product, added modulo 2^16.
    const __m128i share = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(difference, fraction), 1),
                                       _mm_slli_epi16(_mm_mulhi_epi16(difference, fraction), 15));
    const __m128i sample = _mm_add_epi16(s0_scaled, share);
    const __m128i amplitude =
        wide ? _mm_sub_epi16(_mm_mulhi_epu16(_mm_xor_si128(sample, sign), gain), bias_share)
             : _mm_mulhi_epi16(sample, gain);
    const __m128i first = _mm_unpacklo_epi16(amplitude, amplitude);
    const __m128i second = _mm_unpackhi_epi16(amplitude, amplitude);
    add_frames(mix, _mm_unpacklo_epi32(first, first), pan);
    add_frames(mix + 4, _mm_unpackhi_epi32(first, first), pan);
    add_frames(mix + 8, _mm_unpacklo_epi32(second, second), pan);
    add_frames(mix + 12, _mm_unpackhi_epi32(second, second), pan);
  }
  return p + static_cast<std::uint32_t>(blocks) * LANES * s;
}

}  // namespace

std::uint32_t mix_forward(const ForwardRun& run, std::int32_t* mix, int frames) {
  const int blocks = frames / LANES;
  ForwardRun tail = run;
  if (run.gain <= INT16_MAX) {
    tail.position = mix_blocks<false>(run, mix, blocks);
  } else if (run.gain % 2 == 0) {
    tail.position = mix_blocks<true>(run, mix, blocks);
  } else {
    return mix_forward_portable(run, mix, frames);  // no volume gives such a gain
  }
  return mix_forward_portable(tail, mix + 2 * LANES * blocks, frames - LANES * blocks);
}

}  // namespace pc
