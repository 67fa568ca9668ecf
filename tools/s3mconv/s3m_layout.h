// Byte offsets of the S3M file layout, shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace s3m::layout {

// Song header.
inline constexpr std::size_t TITLE = 0x00;
// The title fills its field up to the byte before EOF_MARK: 0x00 + 28 = 0x1C.
inline constexpr std::size_t TITLE_LENGTH = 28;
inline constexpr std::size_t EOF_MARK = 0x1C;  // 1Ah
inline constexpr std::size_t FILE_TYPE = 0x1D;  // 16 = module
// The three counts size the tables that start at ORDERS, so the position of each later table
// depends on them.
inline constexpr std::size_t ORDER_COUNT = 0x20;
inline constexpr std::size_t INSTRUMENT_COUNT = 0x22;
inline constexpr std::size_t PATTERN_COUNT = 0x24;
inline constexpr std::size_t FLAGS = 0x26;
inline constexpr std::size_t CREATED_WITH = 0x28;
inline constexpr std::size_t SAMPLE_FORMAT = 0x2A;  // 1 signed, 2 unsigned
inline constexpr std::size_t SIGNATURE = 0x2C;      // "SCRM"
inline constexpr std::size_t GLOBAL_VOLUME = 0x30;
inline constexpr std::size_t INITIAL_SPEED = 0x31;
inline constexpr std::size_t INITIAL_TEMPO = 0x32;
inline constexpr std::size_t MASTER_VOLUME = 0x33;  // bit 7 = stereo
inline constexpr std::size_t ULTRA_CLICK = 0x34;
inline constexpr std::size_t DEFAULT_PAN = 0x35;    // 252 = pan table present
inline constexpr std::size_t CHANNEL_SETTINGS = 0x40;
// Start of the variable part: order bytes, instrument parapointers, pattern parapointers, then the
// pan table if there is one.
inline constexpr std::size_t ORDERS = 0x60;

inline constexpr std::uint8_t PAN_TABLE_PRESENT = 252;
// Set in a pan table byte that carries a pan; 0x22 is pan 2, while a byte without the bit gives
// none.
inline constexpr std::uint8_t PAN_VALID_BIT = 0x20;
inline constexpr std::uint8_t STEREO_BIT = 0x80;
inline constexpr std::uint16_t SAMPLE_FORMAT_SIGNED = 1;
inline constexpr std::uint16_t SAMPLE_FORMAT_UNSIGNED = 2;

// Instrument (sample) header, 50h bytes.
inline constexpr std::size_t INSTRUMENT_HEADER_SIZE = 0x50;
inline constexpr std::size_t INS_TYPE = 0x00;
inline constexpr std::size_t INS_FILE_NAME = 0x01;
inline constexpr std::size_t INS_FILE_NAME_LENGTH = 12;
// The sample data pointer has 24 bits in paragraphs, with its high byte stored before the low
// 16-bit word.
inline constexpr std::size_t INS_MEMSEG_HIGH = 0x0D;
inline constexpr std::size_t INS_MEMSEG_LOW = 0x0E;
// Counts samples per channel, not bytes: a 16-bit stereo sample takes four times this many bytes.
inline constexpr std::size_t INS_LENGTH = 0x10;
inline constexpr std::size_t INS_LOOP_BEGIN = 0x14;
inline constexpr std::size_t INS_LOOP_END = 0x18;
inline constexpr std::size_t INS_VOLUME = 0x1C;
inline constexpr std::size_t INS_PACK = 0x1E;
inline constexpr std::size_t INS_FLAGS = 0x1F;
inline constexpr std::size_t INS_C2SPD = 0x20;
inline constexpr std::size_t INS_NAME = 0x30;
inline constexpr std::size_t INS_NAME_LENGTH = 28;
inline constexpr std::size_t INS_SIGNATURE = 0x4C;  // "SCRS"

inline constexpr std::uint8_t INS_FLAG_LOOP = 0x01;
inline constexpr std::uint8_t INS_FLAG_STEREO = 0x02;
inline constexpr std::uint8_t INS_FLAG_16BIT = 0x04;

// A 16-bit parapointer reaches offset 65535 x 16 = 1048560 at most.
inline constexpr std::size_t PARAGRAPH = 16;  // a parapointer counts 16-byte units

}  // namespace s3m::layout
