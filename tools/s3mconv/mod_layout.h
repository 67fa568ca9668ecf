// Byte layout of a MOD file: big-endian words, lengths in words.
//
//   0     title (20)
//   20    sample records (30 each: name 22, length, finetune, volume,
//         loop start, loop length), 31 of them (15 in a Soundtracker file)
//   950   song length, restart byte, 128 orders       (470.. with 15 samples)
//   1080  signature telling the channel count          (none with 15 samples)
//   1084  patterns of 64 rows x channels x 4 bytes      (600 with 15 samples)
//   then  the samples' data, 8-bit signed, in record order
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace s3m::mod {

inline constexpr std::size_t TITLE = 0;
inline constexpr std::size_t TITLE_SIZE = 20;
inline constexpr std::size_t SAMPLES = 20;
inline constexpr std::size_t SAMPLE_SIZE = 30;
inline constexpr std::size_t SAM_NAME_SIZE = 22;
inline constexpr std::size_t SAM_LENGTH = 22;
inline constexpr std::size_t SAM_FINETUNE = 24;
inline constexpr std::size_t SAM_VOLUME = 25;
inline constexpr std::size_t SAM_LOOP_START = 26;
inline constexpr std::size_t SAM_LOOP_LENGTH = 28;
inline constexpr std::size_t ORDER_COUNT = 128;
inline constexpr std::size_t SIGNATURE_SIZE = 4;
inline constexpr std::size_t ROW_BYTES_PER_CHANNEL = 4;

// Where the song length sits for a file of `samples` sample records; the
// restart byte follows it, then the orders, then (31 samples) the signature.
constexpr std::size_t song_length_at(unsigned samples) { return SAMPLES + samples * SAMPLE_SIZE; }
constexpr std::size_t orders_at(unsigned samples) { return song_length_at(samples) + 2; }
constexpr std::size_t signature_at() { return orders_at(31) + ORDER_COUNT; }  // 1080
constexpr std::size_t patterns_at(unsigned samples) {
  return orders_at(samples) + ORDER_COUNT + (samples == 31 ? SIGNATURE_SIZE : 0);
}

// The channel count a signature at 1080 tells, 0 for none we know.
unsigned channels_of_signature(std::span<const std::uint8_t> file);
// True for "FLT8": 8 channels held as pairs of 4-channel patterns.
bool paired_patterns(std::span<const std::uint8_t> file);

// A file without a known signature is taken as a 4-channel song only where
// its header is plausible and its sizes add up to the file's: with 31
// samples (a signature some tracker wrote that we do not know), or as a
// 15-sample Soundtracker song.
bool plausible_layout(std::span<const std::uint8_t> file, unsigned samples);
bool looks_like_soundtracker(std::span<const std::uint8_t> file);

}  // namespace s3m::mod
