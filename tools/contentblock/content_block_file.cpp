/*
 * Turns a Content into the bytes of a content block and back, and joins a block to an MZ program
 * or finds it behind one. Writing builds header, directory and pieces in one buffer, then runs
 * check_piece and read_layout over the result, the same two checks that reading makes. Reading
 * from a file passes through read_content, where block_start skips an MZ image, and ends in
 * read_block. Nothing is kept between calls; the errors carry the name of the piece or the file.
 */
#include "content_block_file.h"

#include <stdexcept>

#include "tools/fileio/files.h"

namespace contentblock {

namespace {

using namespace intro::block;

// Low byte first, and only the low 16 bits of v: 0x1234 is stored as 34h 12h. It overwrites bytes
// in place, so out must already reach past at + 1.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Low byte first, like put16, over four bytes that must already exist.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Does not check the size; callers pass bytes that is_mz has accepted, which are long enough for
// the header fields read here.
std::uint32_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

// A view of one piece with its name for messages. It does not own the bytes, so the Content and
// the settings vector must outlive it.
struct Piece {
  Kind kind;
  std::span<const std::uint8_t> bytes;
  std::string what;
};

// The text without a terminator, since the directory stores its length. The view points into the
// string, so it must not be given a temporary.
std::span<const std::uint8_t> text_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes that no setting writes stay 0. Ranges are not judged here; write_block passes the finished
// bytes to check_piece.
std::vector<std::uint8_t> settings_bytes(const Settings& s) {
  std::vector<std::uint8_t> b(SETTINGS_BYTES, 0);
  b[settings::LENGTH_KIND] = static_cast<std::uint8_t>(s.length_kind);
  b[settings::BLOB_MODE] = static_cast<std::uint8_t>(s.blob_mode);
  b[settings::CAPTION_STYLE] = static_cast<std::uint8_t>(s.caption_style);
  b[settings::CAPTION_ROW] = static_cast<std::uint8_t>(s.caption_row);
  put32(b, settings::END_TICK, s.end_tick);
  put32(b, settings::FADE_OUT_TICKS, s.fade_out_ticks);
  b[settings::COLOUR_0_GIVEN] = s.colour_0_given ? 1 : 0;
  // The two arrays run in parallel: colour c goes to offset at[c] as red, green, blue. Colour 0 is
  // written even when its flag says it is not given.
  const Rgb* colours[] = {&s.colour_0, &s.blob_colour};
  const int at[] = {settings::COLOUR_0, settings::BLOB_COLOUR};
  for (int c = 0; c < 2; ++c) {
    b[at[c]] = colours[c]->red;
    b[at[c] + 1] = colours[c]->green;
    b[at[c] + 2] = colours[c]->blue;
  }
  return b;
}

// The MZ header's image end: whole pages, the last one counted to its byte count.
std::size_t mz_image_end(std::span<const std::uint8_t> b) {
  // With 3 pages and 80 bytes in the last one, the end is 2 x 512 + 80 = 1104. A last-page count
  // of 0 means a full page, so 1 page and 0 give 512.
  const std::uint32_t last_page = get16(b, 2), pages = get16(b, 4);
  // Without this, 0 pages and a nonzero last_page would wrap the unsigned subtraction.
  if (pages == 0) return 0;
  return std::size_t{pages - (last_page != 0 ? 1u : 0u)} * 512 + last_page;
}

// The size test comes first, so shorter input is never indexed; 0x1C is the length of the fixed MZ
// header.
bool is_mz(std::span<const std::uint8_t> b) { return b.size() >= 0x1C && b[0] == 'M' && b[1] == 'Z'; }

// What is wrong with a piece the program would refuse, in the writer's words.
std::string refusal(Error error, std::span<const std::uint8_t> bytes) {
  switch (error) {
    case Error::bad_module:
      // Reads the length stored at bytes 24 to 27, low byte first, so the piece must hold the
      // whole prefix. The top byte is widened to unsigned before its shift, which keeps lengths
      // from 80000000h up from turning negative.
      return "its prefix's body_length is " + std::to_string(bytes[24] | bytes[25] << 8 | bytes[26] << 16 |
                                                             std::uint32_t{bytes[27]} << 24) +
             ", but " + std::to_string(bytes.size() - 28) + " bytes follow the 28-byte prefix";
    case Error::bad_picture: return "no 0Ch marker before its 96-byte palette: not a stored picture";
    case Error::bad_text:
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] < 0x20 || bytes[k] > 0x7E) {
          // Counted from 1 for the reader of the message: a tab as the third character is reported
          // as character 3.
          return "character " + std::to_string(k + 1) + " is not printable ASCII (20h to 7Eh)";
        }
      }
      break;
    case Error::bad_settings:
      return "a value out of range (length kind 0-2, blob mode 0-1, caption style 0-1, caption row 0-2, end tick not 0)";
    default: break;
  }
  return error_text(error);
}

}  // namespace

std::vector<std::uint8_t> write_block(const Content& content) {
  // Checked before any piece is listed, because the directory gets one entry for each caption.
  if (content.captions.empty() || content.captions.size() > static_cast<std::size_t>(MAX_CAPTIONS)) {
    throw std::invalid_argument(std::to_string(content.captions.size()) + " captions; a release has 1 to " +
                                std::to_string(MAX_CAPTIONS));
  }
  // A named local, because the settings piece below only refers to these bytes until the block is
  // finished.
  const std::vector<std::uint8_t> settings = settings_bytes(content.settings);
  // This order is the order of both the directory entries and the bytes behind them.
  std::vector<Piece> pieces = {{Kind::module, content.module, "the module image"},
                               {Kind::picture, content.picture, "the picture"},
                               {Kind::glyph_sheet, content.glyph_sheet, "the glyph sheet"},
                               {Kind::blob_sprite, content.blob_sprite, "the blob sprite"},
                               {Kind::settings, settings, "the settings"}};
  for (std::size_t k = 0; k < content.captions.size(); ++k) {
    pieces.push_back({Kind::caption, text_bytes(content.captions[k]), "caption " + std::to_string(k + 1)});
  }
  pieces.push_back({Kind::title, text_bytes(content.title), "the title"});
  pieces.push_back({Kind::exit_line, text_bytes(content.exit_line), "the exit line"});
  pieces.push_back({Kind::credits, text_bytes(content.credits), "the credits"});

  // The directory's size depends on the number of pieces, so the list has to be complete before
  // this line.
  const std::size_t pieces_at = HEADER_BYTES + pieces.size() * ENTRY_BYTES;
  std::size_t total = pieces_at;
  for (const Piece& p : pieces) total += p.bytes.size();
  // Must come before the casts to 32 bits below, which would silently cut a larger total, offset
  // or length.
  if (total > 0xFFFFFFFFu) throw std::invalid_argument("the content is larger than a block can hold");
  // Only the header and directory exist at first, as zeros to be filled in by index; the pieces
  // are appended behind them.
  std::vector<std::uint8_t> out(pieces_at, 0);
  out.reserve(total);
  for (int k = 0; k < 4; ++k) out[header::MAGIC + k] = MAGIC[k];
  put16(out, header::VERSION, VERSION);
  put16(out, header::PIECE_COUNT, static_cast<std::uint32_t>(pieces.size()));
  put32(out, header::BLOCK_BYTES, static_cast<std::uint32_t>(total));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const std::size_t e = HEADER_BYTES + i * ENTRY_BYTES;
    put32(out, e + entry::KIND, static_cast<std::uint32_t>(p.kind));
    // The buffer's size before the append is where this piece will start, so the entry must be
    // written before the insert. The first piece starts at pieces_at, the next at pieces_at plus
    // the first one's length, without padding. An empty piece has offset 0.
    put32(out, e + entry::OFFSET, p.bytes.empty() ? 0 : static_cast<std::uint32_t>(out.size()));
    put32(out, e + entry::LENGTH, static_cast<std::uint32_t>(p.bytes.size()));
    put32(out, e + entry::CHECKSUM, checksum_of(p.bytes.data(), static_cast<std::uint32_t>(p.bytes.size())));
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  }
  // Only possible after the loop, since it covers the finished entries. The pieces' bytes are
  // covered indirectly, through the checksums in those entries.
  put32(out, header::DIRECTORY_CHECKSUM,
        checksum_of(out.data() + HEADER_BYTES, static_cast<std::uint32_t>(pieces.size() * ENTRY_BYTES)));

  // What the program would refuse is refused here, with the piece named.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const SizeRange range = size_range(p.kind);
    // The size is tested before check_piece, so a piece of the wrong length is reported by its
    // size, and refusal only sees pieces within their range.
    if (p.bytes.size() < range.least || p.bytes.size() > range.most) {
      throw std::invalid_argument(p.what + " is " + std::to_string(p.bytes.size()) + " bytes; it may have " +
                                  (range.least == range.most ? std::to_string(range.least)
                                                             : std::to_string(range.least) + " to " +
                                                                   std::to_string(range.most)));
    }
    // The data pointer passed below is the piece itself, so the offset is no position here. It
    // only follows the directory's rule: 0 for an empty piece, nonzero for one that is there.
    const PieceRef ref{static_cast<std::uint32_t>(p.bytes.empty() ? 0 : 1), static_cast<std::uint32_t>(p.bytes.size()),
                       checksum_of(p.bytes.data(), static_cast<std::uint32_t>(p.bytes.size()))};
    const Error piece_error = check_piece(p.kind, p.bytes.data(), ref);
    if (piece_error != Error::none) throw std::invalid_argument(p.what + ": " + refusal(piece_error, p.bytes));
  }
  Layout layout;
  // The last check reads the finished buffer as a whole, covering what the checks of single pieces
  // cannot see, such as the header and directory.
  const Error error = read_layout(out.data(), static_cast<std::uint32_t>(out.size()),
                                  static_cast<std::uint32_t>(out.size()), layout);
  if (error != Error::none) throw std::invalid_argument(error_text(error));
  return out;
}

Content read_block(std::span<const std::uint8_t> bytes, const std::string& name) {
  // Always throws, so the code after each call runs only when there was no error.
  const auto fail = [&](const std::string& why) { throw std::runtime_error(name + ": " + why); };
  // Needed before the size is narrowed to 32 bits, or an oversized input would be read as a
  // shorter one.
  if (bytes.size() > 0xFFFFFFFFu) fail("too large for a content block");
  const auto size = static_cast<std::uint32_t>(bytes.size());
  Layout layout;
  const Error error = read_layout(bytes.data(), size, size, layout);
  if (error != Error::none) fail(error_text(error));
  Content c;
  // Offsets count from the block's first byte and are used only after read_layout has accepted the
  // layout. The piece is checked, then copied, so the Content does not depend on the input's
  // lifetime.
  const auto piece = [&](Kind kind, const PieceRef& ref) {
    const std::uint8_t* at = bytes.data() + ref.offset;
    const Error e = check_piece(kind, at, ref);
    if (e != Error::none) fail(error_text(e));
    return std::vector<std::uint8_t>(at, at + ref.length);
  };
  const auto text = [&](Kind kind, const PieceRef& ref) {
    const std::vector<std::uint8_t> b = piece(kind, ref);
    return std::string(b.begin(), b.end());
  };
  c.module = piece(Kind::module, layout.module);
  c.picture = piece(Kind::picture, layout.picture);
  c.glyph_sheet = piece(Kind::glyph_sheet, layout.glyph_sheet);
  c.blob_sprite = piece(Kind::blob_sprite, layout.blob_sprite);
  // The temporary vector lives until the end of this statement, long enough for read_settings to
  // read through the pointer.
  c.settings = read_settings(piece(Kind::settings, layout.settings).data());
  for (int k = 0; k < layout.caption_count; ++k) c.captions.push_back(text(Kind::caption, layout.captions[k]));
  c.title = text(Kind::title, layout.title);
  c.exit_line = text(Kind::exit_line, layout.exit_line);
  c.credits = text(Kind::credits, layout.credits);
  return c;
}

// For a 512-byte image with a block behind it the result is 512. A file that ends at 512, or
// before the end its header declares, is refused. Input that is not MZ gets 0 and is left for
// read_block to judge.
std::size_t block_start(std::span<const std::uint8_t> bytes, const std::string& name) {
  if (!is_mz(bytes)) return 0;
  const std::size_t end = mz_image_end(bytes);
  if (end >= bytes.size()) {
    throw std::runtime_error(name + ": an executable with no content block behind its program (" +
                             std::to_string(bytes.size()) + " bytes, all of them its MZ image)");
  }
  return end;
}

Content read_content(std::span<const std::uint8_t> bytes, const std::string& name) {
  const std::size_t start = block_start(bytes, name);
  // The block must be cut out first, because its offsets count from its own start and not from the
  // executable's.
  return read_block(bytes.subspan(start), name);
}

Content read_content_file(const std::string& path) {
  // 64u << 20 is 67,108,864 bytes, the limit handed to read_file along with a description of the
  // expected input.
  constexpr fileio::InputLimit CONTENT{64u << 20, "a content block or INTRO.EXE"};
  return read_content(fileio::read_file(path, CONTENT), path);
}

std::vector<std::uint8_t> release_executable(std::span<const std::uint8_t> program,
                                             std::span<const std::uint8_t> block, const std::string& name) {
  if (!is_mz(program)) throw std::runtime_error(name + ": not an MZ executable");
  // block_start finds the block by the image end in the header alone, so the program must end
  // exactly there; extra bytes in between would be read as the start of the block.
  if (mz_image_end(program) != program.size()) {
    throw std::runtime_error(name + ": " + std::to_string(program.size()) + " bytes where its MZ header declares " +
                             std::to_string(mz_image_end(program)) + "; a prebuilt program carries nothing behind its image");
  }
  // The header is copied unchanged, so the image end it declares is where the block now begins.
  // The block itself is not checked here.
  std::vector<std::uint8_t> out(program.begin(), program.end());
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace contentblock
