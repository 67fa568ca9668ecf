// The content block: what the writer writes reads back piece for piece, and
// the reader refuses every damaged block with its reason (a table of
// damages made to our own block).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content_block_file.h"
#include "start_banner.h"
#include "tools/fileio/files.h"

namespace contentblock {
namespace {

using namespace intro::block;
using Bytes = std::vector<std::uint8_t>;

// The paths start at KESTO_SOURCE_DIR, so the tests do not depend on the directory they run in.
// The settings keep the default a Content starts with. There is exactly one caption, which the
// missing-piece test relies on: taking that entry away leaves none.
Content our_content() {
  const std::string assets = std::string(KESTO_SOURCE_DIR) + "/assets/";
  Content c;
  c.module = fileio::read_file(assets + "module.bin");
  c.picture = fileio::read_file(assets + "background.bin");
  c.glyph_sheet = fileio::read_file(assets + "glyphs.hsi");
  c.blob_sprite = fileio::read_file(assets + "blob.bin");
  c.captions = {"tasmir gunec"};
  c.title = "realmode";
  c.exit_line = "realmode";
  c.credits = "(c) 2026 the realmode crew";
  return c;
}

// Little-endian and unchecked: at + 3 must lie inside b. The top byte is widened to unsigned
// before its shift, because as an int a byte of 0x80 or more would run into the sign bit. Bytes 10
// 20 00 00 (hex) read as 0x2010.
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::size_t entry_at(int i) { return HEADER_BYTES + static_cast<std::size_t>(i) * ENTRY_BYTES; }
std::uint32_t piece_count(const Bytes& b) { return b[header::PIECE_COUNT] | b[header::PIECE_COUNT + 1] << 8; }
// The first entry of that kind, by a walk over the count in the header, or -1. Callers put the
// result straight into entry_at, so they ask only for kinds our_content has.
int entry_of(const Bytes& b, Kind kind) {
  for (std::uint32_t i = 0; i < piece_count(b); ++i) {
    if (get32(b, entry_at(static_cast<int>(i)) + entry::KIND) == static_cast<std::uint32_t>(kind)) return static_cast<int>(i);
  }
  return -1;
}
// The directory's checksum made right again after an edit of it.
void reseal(Bytes& b) {
  // The length summed comes from the piece count in the header, so a new count has to be written
  // before this is called.
  put32(b, header::DIRECTORY_CHECKSUM, checksum_of(b.data() + HEADER_BYTES, piece_count(b) * ENTRY_BYTES));
}
// A piece's bytes edited and its checksum made right, so only the contents check sees it.
void edit_piece(Bytes& b, Kind kind, const std::function<void(std::uint8_t*)>& edit) {
  const std::size_t e = entry_at(entry_of(b, kind));
  edit(b.data() + get32(b, e + entry::OFFSET));
  // The order matters: the piece's checksum is taken over the edited bytes and is itself stored in
  // the directory, so the directory's checksum comes last.
  put32(b, e + entry::CHECKSUM, checksum_of(b.data() + get32(b, e + entry::OFFSET), get32(b, e + entry::LENGTH)));
  reseal(b);
}

// The reader's two stages in one call: read_layout judges the header and directory, then
// check_piece judges the bytes of the pieces listed here. The first error ends it, so a case that
// expects a contents error has to leave the layout intact.
Error read(const Bytes& b) {
  Layout layout;
  const auto size = static_cast<std::uint32_t>(b.size());
  Error e = read_layout(b.data(), size, size, layout);
  // The offsets in layout become pointers below, so a refused layout must not get that far.
  if (e != Error::none) return e;
  const std::pair<Kind, PieceRef> pieces[] = {{Kind::module, layout.module},         {Kind::picture, layout.picture},
                                              {Kind::glyph_sheet, layout.glyph_sheet}, {Kind::blob_sprite, layout.blob_sprite},
                                              {Kind::settings, layout.settings},     {Kind::exit_line, layout.exit_line}};
  for (const auto& [kind, ref] : pieces) {
    if ((e = check_piece(kind, b.data() + ref.offset, ref)) != Error::none) return e;
  }
  for (int k = 0; k < layout.caption_count; ++k) {
    if ((e = check_piece(Kind::caption, b.data() + layout.captions[k].offset, layout.captions[k])) != Error::none) return e;
  }
  return Error::none;
}

TEST(ContentBlock, OursReadsBackPieceForPiece) {
  const Content ours = our_content();
  const Bytes block = write_block(ours);
  EXPECT_EQ(read(block), Error::none);
  EXPECT_EQ(read_block(block, "ours"), ours);
  // Behind a program as in INTRO.EXE: found after the MZ image.
  Bytes program(1000, 0);
  program[0] = 'M';
  program[1] = 'Z';
  // The MZ header gives the file's size as 512-byte pages and the bytes used in the last one: 1000
  // % 512 is 488 (0x1E8), stored as E8 01, and 2 pages give 512 + 488 = 1000, where block_start
  // must find the block.
  program[2] = static_cast<std::uint8_t>(1000 % 512);
  program[3] = static_cast<std::uint8_t>(1000 % 512 >> 8);
  program[4] = 2;
  const Bytes exe = release_executable(program, block, "program");
  EXPECT_EQ(block_start(exe, "exe"), 1000u);
  EXPECT_EQ(read_block(std::span(exe).subspan(1000), "exe"), ours);
  EXPECT_THROW(block_start(program, "program"), std::runtime_error) << "a program with nothing behind it";
  EXPECT_THROW(release_executable(exe, block, "exe"), std::runtime_error) << "a program that already has a block";
}

TEST(ContentBlock, DamagedBlocksAreRefusedWithTheirReason) {
  const Bytes ours = write_block(our_content());
  const std::size_t module_entry = entry_at(entry_of(ours, Kind::module));
  const std::size_t sprite_entry = entry_at(entry_of(ours, Kind::blob_sprite));
  const std::size_t picture_entry = entry_at(entry_of(ours, Kind::picture));
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    Error error;
  } cases[] = {
      {"cut inside the header", [](Bytes& b) { b.resize(HEADER_BYTES - 1); }, Error::too_short},
      {"cut inside the directory", [](Bytes& b) { b.resize(HEADER_BYTES + 20); }, Error::past_the_end},
      {"cut inside the last piece", [](Bytes& b) { b.pop_back(); }, Error::past_the_end},
      {"no mark", [](Bytes& b) { b[0] = 'X'; }, Error::not_a_block},
      {"a later version", [](Bytes& b) { b[header::VERSION] = 2; }, Error::wrong_version},
      {"more pieces than a block has", [](Bytes& b) { b[header::PIECE_COUNT] = MAX_PIECES + 1; }, Error::too_many_pieces},
      {"a directory byte changed", [&](Bytes& b) { b[module_entry + entry::LENGTH] ^= 1; }, Error::directory_damaged},
      {"block length past the end", [](Bytes& b) { put32(b, header::BLOCK_BYTES, static_cast<std::uint32_t>(b.size()) + 1); },
       Error::past_the_end},
      {"a piece's offset past the end",
       [&](Bytes& b) {
         // Without the reseal the reader would stop at the directory's checksum and never come to
         // the bounds, which is why the directory edits from here on end with it.
         put32(b, module_entry + entry::OFFSET, static_cast<std::uint32_t>(b.size()) + 16);
         reseal(b);
       },
       Error::past_the_end},
      {"a piece's length wrapping past 4 GB",
       [&](Bytes& b) {
         // A 32-bit sum of offset and length would wrap: 0x200 + 0xFFFFFFF0 comes out as 0x1F0,
         // which looks in range. The case holds the reader to a bounds check that survives this.
         put32(b, module_entry + entry::LENGTH, 0xFFFFFFF0u);
         reseal(b);
       },
       Error::past_the_end},
      {"a kind unknown",
       [&](Bytes& b) {
         put32(b, sprite_entry + entry::KIND, KIND_COUNT + 1);
         reseal(b);
       },
       Error::unknown_kind},
      {"the exit line named twice",
       [](Bytes& b) {
         // Our content has both a title and an exit line, so renaming the title's entry gives two
         // of the second kind; the duplicate has to be reported, not the title now absent.
         put32(b, entry_at(entry_of(b, Kind::title)) + entry::KIND, static_cast<std::uint32_t>(Kind::exit_line));
         reseal(b);
       },
       Error::piece_twice},
      {"a sprite one byte short",
       [&](Bytes& b) {
         // The stored checksum still covers the whole sprite, so the expected error also shows
         // that the size is judged before the contents.
         put32(b, sprite_entry + entry::LENGTH, BLOB_SPRITE_BYTES - 1);
         reseal(b);
       },
       Error::bad_piece_size},
      {"a piece over the directory",
       [&](Bytes& b) {
         put32(b, sprite_entry + entry::OFFSET, HEADER_BYTES);
         reseal(b);
       },
       Error::overlap},
      {"two pieces sharing bytes",
       [&](Bytes& b) {
         put32(b, sprite_entry + entry::OFFSET, get32(b, picture_entry + entry::OFFSET) + 8);
         reseal(b);
       },
       Error::overlap},
      {"a module byte changed", [&](Bytes& b) { b[get32(b, module_entry + entry::OFFSET) + 5000] ^= 0x40; }, Error::checksum},
      {"a module whose prefix disagrees with its length",
       [](Bytes& b) { edit_piece(b, Kind::module, [](std::uint8_t* m) { m[24] ^= 1; }); }, Error::bad_module},
      {"a picture without its marker",
       [&](Bytes& b) {
         // The marker is found from the end, 97 bytes before it, so the length is read from the
         // entry first and handed to the edit by value.
         const std::uint32_t length = get32(b, picture_entry + entry::LENGTH);
         edit_piece(b, Kind::picture, [length](std::uint8_t* p) { p[length - 97] = 0; });
       },
       Error::bad_picture},
      {"a blob mode out of range",
       [](Bytes& b) { edit_piece(b, Kind::settings, [](std::uint8_t* s) { s[settings::BLOB_MODE] = 2; }); },
       Error::bad_settings},
      {"a reserved settings byte set",
       [](Bytes& b) { edit_piece(b, Kind::settings, [](std::uint8_t* s) { s[settings::RESERVED] = 1; }); },
       Error::bad_settings},
      {"an end tick of 0", [](Bytes& b) { edit_piece(b, Kind::settings, [](std::uint8_t* s) { s[settings::END_TICK + 1] = 0; s[settings::END_TICK] = 0; }); },
       Error::bad_settings},
      {"a caption with a control character",
       [](Bytes& b) { edit_piece(b, Kind::caption, [](std::uint8_t* c) { c[3] = '\n'; }); }, Error::bad_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = ours;
    c.damage(damaged);
    EXPECT_EQ(read(damaged), c.error) << error_text(read(damaged));
    EXPECT_THROW(read_block(damaged, "damaged"), std::runtime_error);
  }
}

TEST(ContentBlock, PiecesMissingFromTheDirectoryAreRefused) {
  // A block written with the pieces a kind at a time left out of the directory.
  const Bytes ours = write_block(our_content());
  for (const Kind kind : {Kind::module, Kind::picture, Kind::glyph_sheet, Kind::blob_sprite, Kind::settings, Kind::caption}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Bytes b = ours;
    // With 9 entries and entry 2 the one to go, entry 8 is copied over entry 2, slot 8 is zeroed
    // and the count becomes 8. The piece's bytes stay in the block; only the directory forgets
    // them.
    const int gone = entry_of(b, kind);
    const std::uint32_t count = piece_count(b);
    // The last entry takes the gone one's place; the header counts one less.
    std::copy(b.begin() + static_cast<std::ptrdiff_t>(entry_at(static_cast<int>(count) - 1)),
              b.begin() + static_cast<std::ptrdiff_t>(entry_at(static_cast<int>(count))),
              b.begin() + static_cast<std::ptrdiff_t>(entry_at(gone)));
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(entry_at(static_cast<int>(count) - 1)),
              b.begin() + static_cast<std::ptrdiff_t>(entry_at(static_cast<int>(count))), 0);
    b[header::PIECE_COUNT] = static_cast<std::uint8_t>(count - 1);
    reseal(b);
    EXPECT_EQ(read(b), Error::piece_missing);
  }
}

// Each case spoils one thing in content that is otherwise ours and looks for the piece's name in
// the message. main.cpp matches names such as "the module image" and "the blob sprite" at the
// start of a message to find the file to blame, so a change of wording has to be made there too.
TEST(ContentBlock, TheWriterRefusesWhatTheProgramWouldRefuse) {
  const struct {
    const char* name;
    std::function<void(Content&)> change;
    const char* says;
  } cases[] = {
      {"no caption", [](Content& c) { c.captions.clear(); }, "0 captions"},
      {"nine captions", [](Content& c) { c.captions.assign(9, "hello"); }, "9 captions"},
      {"a sprite of 1,000 bytes", [](Content& c) { c.blob_sprite.resize(1000); }, "the blob sprite is 1000 bytes"},
      {"an empty caption", [](Content& c) { c.captions = {""}; }, "caption 1 is 0 bytes"},
      {"a caption with a tab", [](Content& c) { c.captions = {"a\tb"}; }, "caption 1: "},
      {"a title outside ASCII", [](Content& c) { c.title = "Caf\xc3\xa9"; }, "the title: "},
      {"a module cut short", [](Content& c) { c.module.pop_back(); }, "the module image: "},
      {"a blob mode out of range", [](Content& c) { c.settings.blob_mode = static_cast<BlobMode>(3); }, "the settings: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Content content = our_content();
    c.change(content);
    try {
      write_block(content);
      ADD_FAILURE() << "written";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A program as mzpack lays it out, small: a 32-byte header, the entry's
// segment at paragraph 1 of the image and its banner first in it, code behind.
Bytes banner_program(const std::string& slot) {
  const std::string code = "\xA2\x00\xD4$";  // with a '$' in it
  // The lengths are spelled out because the literals hold zero bytes. Byte 8 is 2 (header
  // paragraphs) and byte 22, or 0x16, is 1 (entry segment), so the banner starts at 2 * 16 + 1 *
  // 16 = 48, the offset the tests below use.
  std::string p = std::string("MZ\0\0\0\0\0\0\x02", 9) + std::string(13, '\0') + '\x01' + std::string(9, '\0') +
                  std::string(16, '\0') + slot + std::string(code.data(), 4);
  return Bytes(p.begin(), p.end());
}

TEST(StartBanner, AReleasesLineGoesInTheBannersPlaceAndNothingElseChanges) {
  const Bytes program = banner_program("OURS v1 (c) us\r\n$");
  // 17 bytes less CR, LF and "$" leave 14 columns, so the 14-character case fills the slot and the
  // 15-character one is refused.
  ASSERT_EQ(banner_columns(program, "p"), 14u);
  const struct {
    const char* text;
    const char* slot;  // the slot's 17 bytes afterwards; nullptr: refused
  } cases[] = {
      {"Mine (c) 2027", "Mine (c) 2027\r\n$\0"},
      {"Fourteen chars", "Fourteen chars\r\n$"},
      {"", "\r\n$\0\0\0\0\0\0\0\0\0\0\0\0\0\0"},
      {"Fifteen chars!!", nullptr},
      {"tab\there", nullptr},
      {"Caf\xc3\xa9", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.slot == nullptr) {
      EXPECT_THROW(with_banner(program, c.text, "p"), std::invalid_argument);
      continue;
    }
    // Comparing the whole program, with only 17 bytes at offset 48 replaced, is what shows that
    // the code behind the banner stays as it was.
    Bytes expected = program;
    std::copy(c.slot, c.slot + 17, expected.begin() + 48);
    EXPECT_EQ(with_banner(program, c.text, "p"), expected);
  }
}

TEST(StartBanner, AProgramWithoutABannerIsRefusedNamingIt) {
  Bytes not_mz = banner_program("OURS\r\n$");
  not_mz[0] = 'X';
  Bytes elsewhere = banner_program("OURS\r\n$");
  // The search then starts at byte 32, in the zero bytes before the banner, and stops at the first
  // of them.
  elsewhere[0x16] = 0;  // the entry's segment starts at the header's end
  // In order: no CR before the LF; no "$" before the first code byte, which is over 0x7E; no text
  // at all; a "$" beyond the longest banner allowed; a wrong signature; the wrong segment.
  for (const Bytes& program : {banner_program("OURS\n$"), banner_program("OURS\r\n"), banner_program(""),
                               banner_program(std::string(100, 'x') + "\r\n$"), not_mz, elsewhere}) {
    try {
      banner_columns(program, "PROG.EXE");
      ADD_FAILURE() << "taken: " << std::string(program.begin() + 48, program.end());
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("PROG.EXE: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace contentblock
