// Layout of the ModuleImage that the player embeds: a 24-byte title, a u32
// body length, then the module body. Offsets below count from the body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace s3m::image {

inline constexpr std::size_t TITLE_LENGTH = 24;
inline constexpr std::size_t PREFIX_SIZE = 28;  // title + body_length

// Body header.
inline constexpr std::size_t DRAM_NEEDED = 0;
inline constexpr std::size_t CHANNEL_COUNT = 1;
inline constexpr std::size_t INSTRUMENT_COUNT = 2;
inline constexpr std::size_t ORDER_COUNT = 3;
inline constexpr std::size_t INITIAL_TEMPO = 4;
inline constexpr std::size_t INITIAL_SPEED = 5;
inline constexpr std::size_t INITIAL_GLOBAL_VOLUME = 6;
inline constexpr std::size_t PAN_LOCK = 7;
inline constexpr std::size_t CHANNEL_SETTINGS = 8;  // 32 x u16: pan | record << 8
inline constexpr std::size_t INSTRUMENTS = 72;
inline constexpr std::size_t INSTRUMENT_RECORD_SIZE = 23;

// Instrument record fields.
inline constexpr std::size_t REC_SAMPLE_OFFSET = 0;
inline constexpr std::size_t REC_RATE_CONSTANT = 4;
inline constexpr std::size_t REC_SAMPLE_START = 8;
inline constexpr std::size_t REC_LOOP_START = 12;
inline constexpr std::size_t REC_LOOP_END = 16;
inline constexpr std::size_t REC_SAMPLE_LENGTH = 20;
inline constexpr std::size_t REC_VOLUME_AND_LOOP = 22;
inline constexpr std::uint8_t LOOP_BIT = 0x80;

inline constexpr std::uint32_t ORDER_SKIP_MARKER = 0xFFFFFFFEu;
inline constexpr std::uint32_t ORDER_END_MARKER = 0xFFFFFFFFu;
inline constexpr std::uint8_t RECORD_NOT_PLAYED = 0xFF;

// Limits the player relies on.
inline constexpr unsigned MAX_CHANNELS = 32;
inline constexpr unsigned MAX_INSTRUMENTS = 128;
inline constexpr unsigned MAX_INSTRUMENTS_WITH_NOTE_CUT = 99;  // note cut plays instrument 100
inline constexpr unsigned MAX_ORDERS = 255;
inline constexpr unsigned MAX_VOLUME = 64;
inline constexpr unsigned MAX_EFFECT = 22;  // V
inline constexpr std::size_t PATTERN_AREA_SIZE = 65536;
inline constexpr std::size_t CONVENTIONAL_MEMORY_WARNING = 256 * 1024;
inline constexpr std::size_t MAX_SAMPLE_LENGTH = 65535;

}  // namespace s3m::image
