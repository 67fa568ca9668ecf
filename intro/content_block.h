// The ContentBlock: everything a release shows and plays, and its settings,
// in one versioned block that follows the program in INTRO.EXE (or stands
// alone as a file for the host programs). All multi-byte fields are
// little-endian and unaligned; every offset counts from the block's first byte.
//
//   block:      0 magic "KCNT"  4 version (u16)  6 piece_count (u16)
//               8 block_bytes (u32, header and directory included)
//              12 directory_checksum (u32, of the directory's bytes)
//              16 directory: piece_count entries of 16 bytes, then the pieces
//   entry:      0 kind (u32)  4 offset (u32)  8 length (u32)  12 checksum (u32)
//   pieces:     module (a ModuleImage, player/module_format.h), picture (a
//               BackgroundPicture), glyph_sheet (a GlyphSheet), blob_sprite
//               (1,024 bytes), settings (SETTINGS_BYTES, below), caption (text;
//               up to MAX_CAPTIONS, shown in directory order), title, exit_line
//               and credits (text). Each kind but caption at most once; module,
//               picture, glyph_sheet, blob_sprite, settings and one caption
//               always. Texts are printable ASCII (20h..7Eh), no terminator.
//   settings:   0 length_kind  1 blob_mode  2 caption_style  3 caption_row
//               4 end_tick (u32: the frame loop ends, or the fade-out starts, here)
//               8 fade_out_ticks (u32: 0 = none, the program ends at end_tick)
//              12 colour_0_given (0: the picture's own colour 0; 1: the next three)
//              13 colour_0 red, green, blue (8 bits each)
//              16 blob_colour red, green, blue (the blob ramp's far end, 8 bits each)
//              19..31 zero
//
// The checksum of a piece (and of the directory) runs over its bytes in
// order: a += byte, b += a, both modulo 2^32, the result b XOR (a << 16);
// cheap enough on a 386 to check the whole song while it is read.
//
// One reader (freestanding: INTRO.EXE and the host programs share it) checks
// the header and directory against the bytes there are, then each piece
// against its length and checksum as it arrives; tools/contentblock writes.
#pragma once

#include <cstdint>

namespace intro::block {

inline constexpr std::uint8_t MAGIC[4] = {'K', 'C', 'N', 'T'};
inline constexpr std::uint16_t VERSION = 1;

namespace header {
inline constexpr int MAGIC = 0, VERSION = 4, PIECE_COUNT = 6, BLOCK_BYTES = 8, DIRECTORY_CHECKSUM = 12;
}  // namespace header
inline constexpr std::uint32_t HEADER_BYTES = 16;

namespace entry {
inline constexpr int KIND = 0, OFFSET = 4, LENGTH = 8, CHECKSUM = 12;
}  // namespace entry
inline constexpr std::uint32_t ENTRY_BYTES = 16;

enum class Kind : std::uint32_t {
  module = 1,
  picture = 2,
  glyph_sheet = 3,
  blob_sprite = 4,
  settings = 5,
  caption = 6,
  title = 7,
  exit_line = 8,
  credits = 9,
};
inline constexpr std::uint32_t KIND_COUNT = 9;

inline constexpr int MAX_CAPTIONS = 8;
// Sizes the reader holds pieces to, so a damaged length is caught before
// anything is read into memory.
inline constexpr std::uint32_t MAX_PIECES = 16;
inline constexpr std::uint32_t BLOB_SPRITE_BYTES = 1024;
inline constexpr std::uint32_t MAX_CAPTION_BYTES = 80;
inline constexpr std::uint32_t MAX_TEXT_BYTES = 80;         // title, exit line
inline constexpr std::uint32_t MAX_CREDITS_BYTES = 1024;
inline constexpr std::uint32_t MAX_PICTURE_BYTES = 2 * 64'000 + 1 + 3 * 256;  // every pixel a run of one
inline constexpr std::uint32_t MAX_GLYPH_SHEET_BYTES = 800 + 320 * 200;
// A module image up to the card's memory: samples filling 1 MB, every
// instrument and order entry, a full pattern area.
inline constexpr std::uint32_t MAX_MODULE_BYTES = 28 + 72 + 23 * 128 + 4 * 255 + 65'536 + 1'048'576;

namespace settings {
inline constexpr int LENGTH_KIND = 0, BLOB_MODE = 1, CAPTION_STYLE = 2, CAPTION_ROW = 3;
inline constexpr int END_TICK = 4, FADE_OUT_TICKS = 8;
inline constexpr int COLOUR_0_GIVEN = 12, COLOUR_0 = 13, BLOB_COLOUR = 16;
inline constexpr int RESERVED = 19;
}  // namespace settings
inline constexpr std::uint32_t SETTINGS_BYTES = 32;

enum class LengthKind : std::uint8_t { intro = 0, song = 1, seconds = 2 };  // how end_tick was chosen
enum class BlobMode : std::uint8_t { behind = 0, over = 1 };
enum class CaptionStyle : std::uint8_t { boxes = 0, letters = 1 };
enum class CaptionRow : std::uint8_t { top = 0, middle = 1, bottom = 2 };

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Settings {
  LengthKind length_kind;
  BlobMode blob_mode;
  CaptionStyle caption_style;
  CaptionRow caption_row;
  std::uint32_t end_tick;
  std::uint32_t fade_out_ticks;
  bool colour_0_given;
  Rgb colour_0;
  Rgb blob_colour;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Where one piece lies in the block.
struct PieceRef {
  std::uint32_t offset;
  std::uint32_t length;  // 0 with offset 0: the piece is absent (optional texts only)
  std::uint32_t checksum;
};

struct Layout {
  std::uint32_t block_bytes;
  PieceRef module, picture, glyph_sheet, blob_sprite, settings, title, exit_line, credits;
  PieceRef captions[MAX_CAPTIONS];
  int caption_count;
};

enum class Error : std::uint8_t {
  none,
  too_short,          // fewer bytes than the header and directory need
  not_a_block,        // the magic is missing
  wrong_version,
  too_many_pieces,
  past_the_end,       // block_bytes, or a piece, beyond the bytes there are
  directory_damaged,  // its checksum does not match
  unknown_kind,
  piece_twice,
  too_many_captions,
  piece_missing,
  bad_piece_size,     // a piece longer or shorter than its kind allows
  overlap,            // a piece over the header, the directory or another piece
  checksum,           // a piece's bytes do not match its checksum
  bad_module,         // the module image's prefix disagrees with its length
  bad_picture,        // no marker before the palette
  bad_settings,       // a value out of range, or reserved bytes not zero
  bad_text,           // a text outside printable ASCII
};

// The lengths a piece of `kind` may have.
struct SizeRange {
  std::uint32_t least, most;
};
SizeRange size_range(Kind kind);

// A short English phrase for `error`, for messages.
const char* error_text(Error error);

// Running piece checksums, for pieces read in parts.
struct Checksum {
  std::uint32_t a = 0, b = 0;
  void add(const std::uint8_t* bytes, std::uint32_t count);
  std::uint32_t value() const { return b ^ (a << 16); }
};
std::uint32_t checksum_of(const std::uint8_t* bytes, std::uint32_t count);

// The header's directory length: piece_count x ENTRY_BYTES. `head` holds at
// least HEADER_BYTES; 0 when the header is not ours.
std::uint32_t directory_bytes(const std::uint8_t* head);

// Reads the header and directory from `head` (`head_bytes` of them, at least
// HEADER_BYTES + directory_bytes for a whole answer) for a block that has
// `available` bytes from its first (a file's rest, or a buffer's length).
Error read_layout(const std::uint8_t* head, std::uint32_t head_bytes, std::uint32_t available, Layout& layout);

// A piece's contents against what its kind needs, once its bytes are in
// memory and their checksum matched (checksum_of(bytes) == ref.checksum is
// checked here too).
Error check_piece(Kind kind, const std::uint8_t* bytes, const PieceRef& ref);

// The settings piece decoded (check_piece(Kind::settings) passed).
Settings read_settings(const std::uint8_t* bytes);

// Ours: today's timeline, the picture's own colour 0, blue blobs behind the
// picture, the caption in boxes at the top.
inline constexpr Settings OUR_SETTINGS = {LengthKind::intro, BlobMode::behind, CaptionStyle::boxes, CaptionRow::top,
                                          0xCA80, 0, false, {0, 0, 0}, {0, 0, 255}};

}  // namespace intro::block
