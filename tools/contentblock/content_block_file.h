// The content block on the host: written from a release's content (make-intro,
// the page, the build of our own INTRO.EXE) and read back from a block file or
// from any release's INTRO.EXE, where it follows the program's MZ image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "intro/content_block.h"

namespace contentblock {

// A release's content, piece by piece, as the block carries it.
struct Content {
  std::vector<std::uint8_t> module;       // ModuleImage, 28-byte prefix included
  std::vector<std::uint8_t> picture;      // BackgroundPicture
  std::vector<std::uint8_t> glyph_sheet;  // GlyphSheet
  std::vector<std::uint8_t> blob_sprite;  // 32 x 32 amounts
  std::vector<std::string> captions;      // 1 to 8, shown in this order
  intro::block::Settings settings = intro::block::OUR_SETTINGS;
  std::string title;      // the release's name (the page's title)
  std::string exit_line;  // what INTRO.EXE prints when it ends
  std::string credits;    // the text INTRO.EXE carries
  friend bool operator==(const Content&, const Content&) = default;
};

// The block of `content`. Throws std::invalid_argument naming the piece and
// what is wrong with it (a size its kind cannot have, a caption count outside
// 1..8, a text outside printable ASCII, a settings value out of range).
std::vector<std::uint8_t> write_block(const Content& content);

// The pieces of the block in `bytes`, every length and checksum checked by
// the program's own reader. Throws std::runtime_error "NAME: reason".
Content read_block(std::span<const std::uint8_t> bytes, const std::string& name);

// Where the block starts in `bytes`: 0 for a block file, the end of the MZ
// image for an executable. Throws std::runtime_error "NAME: reason" for an
// executable without a block behind it.
std::size_t block_start(std::span<const std::uint8_t> bytes, const std::string& name);

// A block file or a release's INTRO.EXE, read and checked (`name` names it
// in messages).
Content read_content(std::span<const std::uint8_t> bytes, const std::string& name);
Content read_content_file(const std::string& path);

// `program` (an MZ executable without a block) with `block` behind its image:
// a release's INTRO.EXE. Throws std::runtime_error when `program` is not an
// MZ executable or already carries bytes behind its image.
std::vector<std::uint8_t> release_executable(std::span<const std::uint8_t> program,
                                             std::span<const std::uint8_t> block, const std::string& name);

}  // namespace contentblock
