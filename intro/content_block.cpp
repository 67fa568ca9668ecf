// The content block's reader: every length is checked against the bytes
// there are before anything is used, so a damaged block is an error, never
// a read past the end.
#include "intro/content_block.h"

namespace intro::block {

namespace {

// The low byte comes first: 34h 12h reads as 1234h. Building the value from single bytes lets p
// sit at any address.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, as a top byte of 80h or more shifted by 24 would not fit
// a signed int.
std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

// Both bounds are inclusive. The least sizes also protect check_piece, which reads at fixed places
// in a module and a picture without testing the length again. A value outside the enumeration gets
// {1, 0}, a range no length can meet.
SizeRange size_range(Kind kind) {
  switch (kind) {
    case Kind::module: return {28 + 72, MAX_MODULE_BYTES};
    case Kind::picture: return {1 + 96, MAX_PICTURE_BYTES};
    // The glyph strips the caption reads end in row 57.
    case Kind::glyph_sheet: return {800 + 320 * 58, MAX_GLYPH_SHEET_BYTES};
    case Kind::blob_sprite: return {BLOB_SPRITE_BYTES, BLOB_SPRITE_BYTES};
    case Kind::settings: return {SETTINGS_BYTES, SETTINGS_BYTES};
    case Kind::caption: return {1, MAX_CAPTION_BYTES};
    case Kind::title:
    case Kind::exit_line: return {0, MAX_TEXT_BYTES};
    case Kind::credits: return {0, MAX_CREDITS_BYTES};
  }
  return {1, 0};
}

namespace {

// Captions get nullptr because they have no single slot; read_layout appends them to an array
// instead.
PieceRef* slot_of(Layout& layout, Kind kind) {
  switch (kind) {
    case Kind::module: return &layout.module;
    case Kind::picture: return &layout.picture;
    case Kind::glyph_sheet: return &layout.glyph_sheet;
    case Kind::blob_sprite: return &layout.blob_sprite;
    case Kind::settings: return &layout.settings;
    case Kind::title: return &layout.title;
    case Kind::exit_line: return &layout.exit_line;
    case Kind::credits: return &layout.credits;
    case Kind::caption: break;
  }
  return nullptr;
}

// Zero bytes and line ends are refused too, so an accepted text can be zero-terminated without
// being cut short. An empty text passes.
bool printable(const std::uint8_t* bytes, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) {
    if (bytes[k] < 0x20 || bytes[k] > 0x7E) return false;
  }
  return true;
}

}  // namespace

// The texts are literals, so the caller never frees them.
const char* error_text(Error error) {
  switch (error) {
    case Error::none: return "no error";
    case Error::too_short: return "the block is cut short before its directory ends";
    case Error::not_a_block: return "no content block (its mark is missing)";
    case Error::wrong_version: return "the content block is of another version";
    case Error::too_many_pieces: return "the content block names too many pieces";
    case Error::past_the_end: return "the content block runs past the end of the file";
    case Error::directory_damaged: return "the content block's directory is damaged";
    case Error::unknown_kind: return "the content block names a piece of unknown kind";
    case Error::piece_twice: return "the content block names a piece twice";
    // The 8 is written out, so a change of MAX_CAPTIONS has to be made here as well.
    case Error::too_many_captions: return "the content block has more than 8 captions";
    case Error::piece_missing: return "the content block lacks a piece (module, picture, glyphs, sprite, settings or caption)";
    case Error::bad_piece_size: return "a piece of the content block has a size its kind cannot have";
    case Error::overlap: return "pieces of the content block overlap";
    case Error::checksum: return "a piece of the content block is damaged (checksum)";
    case Error::bad_module: return "the content block's module image is damaged";
    case Error::bad_picture: return "the content block's picture is damaged";
    case Error::bad_settings: return "the content block's settings are damaged";
    case Error::bad_text: return "a text of the content block is not printable ASCII";
  }
  return "unknown error";
}

// The second sum adds up the first after every byte, which makes the order count: from a = b = 0,
// bytes 1, 2 give a = 3, b = 4, while 2, 1 give a = 3, b = 5. Both wrap at 32 bits. The sums carry
// over between calls, so a piece may be added in parts.
void Checksum::add(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t sa = a, sb = b;
  for (std::uint32_t k = 0; k < count; ++k) {
    sa += bytes[k];
    sb += sa;
  }
  a = sa;
  b = sb;
}

// With a count of 0 the pointer is never read, so nullptr will do.
std::uint32_t checksum_of(const std::uint8_t* bytes, std::uint32_t count) {
  Checksum sum;
  sum.add(bytes, count);
  return sum.value();
}

// Tells a caller holding only the header how much directory follows. 0 means either a missing mark
// or no pieces; the count is not held to MAX_PIECES until read_layout.
std::uint32_t directory_bytes(const std::uint8_t* head) {
  for (int k = 0; k < 4; ++k) {
    if (head[header::MAGIC + k] != MAGIC[k]) return 0;
  }
  return std::uint32_t{get16(head + header::PIECE_COUNT)} * ENTRY_BYTES;
}

// `head` holds the first head_bytes of the block, and `available` is how far the whole block may
// reach. Only the header and directory are read here; the pieces' own bytes are left to
// check_piece. After an error the layout may be partly filled and must not be used.
Error read_layout(const std::uint8_t* head, std::uint32_t head_bytes, std::uint32_t available, Layout& layout) {
  layout = Layout{};
  if (head_bytes < HEADER_BYTES || available < HEADER_BYTES) return Error::too_short;
  for (int k = 0; k < 4; ++k) {
    if (head[header::MAGIC + k] != MAGIC[k]) return Error::not_a_block;
  }
  if (get16(head + header::VERSION) != VERSION) return Error::wrong_version;
  const std::uint32_t count = get16(head + header::PIECE_COUNT);
  if (count > MAX_PIECES) return Error::too_many_pieces;
  const std::uint32_t pieces_at = HEADER_BYTES + count * ENTRY_BYTES;
  const std::uint32_t block_bytes = get32(head + header::BLOCK_BYTES);
  if (block_bytes > available) return Error::past_the_end;
  // The whole directory has to be in `head` already, even when the file holds the rest.
  if (block_bytes < pieces_at || head_bytes < pieces_at) return Error::too_short;
  const std::uint8_t* directory = head + HEADER_BYTES;
  if (checksum_of(directory, count * ENTRY_BYTES) != get32(head + header::DIRECTORY_CHECKSUM)) {
    return Error::directory_damaged;
  }
  layout.block_bytes = block_bytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = directory + i * ENTRY_BYTES;
    const std::uint32_t raw_kind = get32(e + entry::KIND);
    if (raw_kind < 1 || raw_kind > KIND_COUNT) return Error::unknown_kind;
    const Kind kind = static_cast<Kind>(raw_kind);
    // Offsets count from the start of the block. In a block of 1000 bytes, offset 900 with length
    // 100 just fits and length 101 does not.
    const PieceRef ref{get32(e + entry::OFFSET), get32(e + entry::LENGTH), get32(e + entry::CHECKSUM)};
    // Subtractions only: offset + length may not fit 32 bits.
    if (ref.offset > block_bytes || ref.length > block_bytes - ref.offset) return Error::past_the_end;
    const SizeRange range = size_range(kind);
    if (ref.length < range.least || ref.length > range.most) return Error::bad_piece_size;
    // An empty piece has no bytes to collide with the directory, so its offset is free.
    if (ref.length != 0 && ref.offset < pieces_at) return Error::overlap;
    // Offset 0 marks a slot as unused; every stored offset is at least pieces_at, so a second
    // piece of the same kind shows up below.
    PieceRef* slot = slot_of(layout, kind);
    if (slot == nullptr) {
      if (layout.caption_count == MAX_CAPTIONS) return Error::too_many_captions;
      slot = &layout.captions[layout.caption_count++];
    } else if (slot->offset != 0) {
      return Error::piece_twice;
    }
    // An empty text counts as given: mark it by an offset past the directory.
    *slot = {ref.length == 0 ? pieces_at : ref.offset, ref.length, ref.checksum};
  }
  const PieceRef* required[] = {&layout.module, &layout.picture, &layout.glyph_sheet, &layout.blob_sprite,
                                &layout.settings};
  for (const PieceRef* r : required) {
    if (r->offset == 0) return Error::piece_missing;
  }
  if (layout.caption_count == 0) return Error::piece_missing;
  // No two pieces share a byte.
  for (std::uint32_t i = 0; i < count; ++i) {
    // The first pass held every offset plus length to block_bytes, so the sums below cannot wrap.
    const std::uint8_t* e = directory + i * ENTRY_BYTES;
    const std::uint32_t first = get32(e + entry::OFFSET), length = get32(e + entry::LENGTH);
    for (std::uint32_t j = i + 1; j < count && length != 0; ++j) {
      const std::uint8_t* f = directory + j * ENTRY_BYTES;
      const std::uint32_t other = get32(f + entry::OFFSET), other_length = get32(f + entry::LENGTH);
      // Ends are exclusive: pieces at 100 to 150 and 150 to 200 may touch, but one starting at 149
      // overlaps the first.
      if (other_length != 0 && first < other + other_length && other < first + length) return Error::overlap;
    }
  }
  // Absent texts read as empty at no place.
  PieceRef* optional[] = {&layout.title, &layout.exit_line, &layout.credits};
  // The checksum of no bytes lets check_piece pass an absent text without a special case. This
  // waits until the offsets have served as marks.
  for (PieceRef* r : optional) {
    if (r->length == 0) *r = {0, 0, checksum_of(nullptr, 0)};
  }
  return Error::none;
}

// Expects a ref that read_layout accepted and ref.length readable bytes.
Error check_piece(Kind kind, const std::uint8_t* bytes, const PieceRef& ref) {
  if (checksum_of(bytes, ref.length) != ref.checksum) return Error::checksum;
  switch (kind) {
    case Kind::module:
      // The prefix states the length of the body behind its 28 bytes: an image of 1028 bytes must
      // say 1000.
      if (get32(bytes + 24) != ref.length - 28) return Error::bad_module;
      break;
    case Kind::picture:
      // This is the byte just before the last 96; at the least size of 97 it is byte 0.
      if (bytes[ref.length - 97] != 0x0C) return Error::bad_picture;
      break;
    case Kind::settings: {
      const std::uint8_t* s = bytes;
      // read_settings casts these bytes to enumerations unchecked, so a new enumerator needs its
      // limit raised here.
      if (s[settings::LENGTH_KIND] > 2 || s[settings::BLOB_MODE] > 1 || s[settings::CAPTION_STYLE] > 1 ||
          s[settings::CAPTION_ROW] > 2 || s[settings::COLOUR_0_GIVEN] > 1 || get32(s + settings::END_TICK) == 0) {
        return Error::bad_settings;
      }
      // Nonzero reserved bytes are refused rather than silently ignored.
      for (std::uint32_t k = settings::RESERVED; k < SETTINGS_BYTES; ++k) {
        if (s[k] != 0) return Error::bad_settings;
      }
      break;
    }
    case Kind::caption:
    case Kind::title:
    case Kind::exit_line:
    case Kind::credits:
      if (!printable(bytes, ref.length)) return Error::bad_text;
      break;
    // Any pixel or amount is allowed, so size and checksum are the whole test.
    case Kind::glyph_sheet:
    case Kind::blob_sprite:
      break;
  }
  return Error::none;
}

// Call only after check_piece has accepted the bytes. The values are positional and must follow
// the field order of Settings.
Settings read_settings(const std::uint8_t* s) {
  return {static_cast<LengthKind>(s[settings::LENGTH_KIND]),
          static_cast<BlobMode>(s[settings::BLOB_MODE]),
          static_cast<CaptionStyle>(s[settings::CAPTION_STYLE]),
          static_cast<CaptionRow>(s[settings::CAPTION_ROW]),
          get32(s + settings::END_TICK),
          get32(s + settings::FADE_OUT_TICKS),
          s[settings::COLOUR_0_GIVEN] != 0,
          {s[settings::COLOUR_0], s[settings::COLOUR_0 + 1], s[settings::COLOUR_0 + 2]},
          {s[settings::BLOB_COLOUR], s[settings::BLOB_COLOUR + 1], s[settings::BLOB_COLOUR + 2]}};
}

}  // namespace intro::block
