// Byte offsets of the XM file's parts, as the tracker writes them.
#pragma once

#include <cstddef>

namespace s3m::xm {

inline constexpr char SIGNATURE[] = "Extended Module: ";
inline constexpr std::size_t SIGNATURE_SIZE = 17;

// Header.
inline constexpr std::size_t TITLE = 17, TITLE_SIZE = 20;
inline constexpr std::size_t HEADER_SIZE = 60;  // u32, counted from this field
inline constexpr std::size_t SONG_LENGTH = 64, RESTART = 66, CHANNELS = 68, PATTERNS = 70, INSTRUMENTS = 72;
inline constexpr std::size_t FLAGS = 74, SPEED = 76, TEMPO = 78, ORDERS = 80, ORDER_SLOTS = 256;
inline constexpr unsigned FLAG_LINEAR = 1;
inline constexpr std::size_t HEADER_FIELDS_END = ORDERS;  // what the header size must at least cover

// Pattern header (its own length first), then the packed cells.
inline constexpr std::size_t PAT_HEADER_LENGTH = 0, PAT_ROWS = 5, PAT_DATA_SIZE = 7, PAT_HEADER_MIN = 9;
inline constexpr unsigned PACKED = 0x80, PACK_NOTE = 1, PACK_INSTRUMENT = 2, PACK_VOLUME = 4, PACK_EFFECT = 8,
                          PACK_PARAM = 16;

// Instrument header (its own size first); the fields from SAMPLE_HEADER_SIZE on
// are there only when it has samples.
inline constexpr std::size_t INS_SIZE = 0, INS_NAME = 4, INS_NAME_SIZE = 22, INS_SAMPLES = 27;
inline constexpr std::size_t INS_SAMPLE_HEADER_SIZE = 29, INS_KEYMAP = 33, INS_VOLUME_ENVELOPE = 129,
                             INS_PAN_ENVELOPE = 177, INS_VOLUME_POINTS = 225, INS_PAN_POINTS = 226,
                             INS_VOLUME_SUSTAIN = 227, INS_VOLUME_LOOP_START = 228, INS_VOLUME_LOOP_END = 229,
                             INS_PAN_SUSTAIN = 230, INS_PAN_LOOP_START = 231, INS_PAN_LOOP_END = 232,
                             INS_VOLUME_TYPE = 233, INS_PAN_TYPE = 234, INS_VIBRATO_TYPE = 235, INS_VIBRATO_SWEEP = 236,
                             INS_VIBRATO_DEPTH = 237, INS_VIBRATO_RATE = 238, INS_FADEOUT = 239,
                             INS_FIELDS_END = 241;
inline constexpr unsigned KEYMAP_NOTES = 96, ENVELOPE_POINTS = 12;
inline constexpr unsigned ENVELOPE_ON = 1, ENVELOPE_SUSTAIN = 2, ENVELOPE_LOOP = 4;

// Sample header.
inline constexpr std::size_t SAM_LENGTH = 0, SAM_LOOP_START = 4, SAM_LOOP_LENGTH = 8, SAM_VOLUME = 12,
                             SAM_FINETUNE = 13, SAM_TYPE = 14, SAM_PAN = 15, SAM_RELATIVE_NOTE = 16,
                             SAM_NAME = 18, SAM_NAME_SIZE = 22, SAM_FIELDS_END = 40;
inline constexpr unsigned SAM_LOOP_MASK = 3, SAM_LOOP_FORWARD = 1, SAM_LOOP_PINGPONG = 2, SAM_16BIT = 16;

// Notes in a cell: 1..96 from C-0, 97 releases the key.
inline constexpr unsigned NOTE_KEY_OFF = 97, NOTE_LAST = 96;

}  // namespace s3m::xm
