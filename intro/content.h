// What the intro shows and plays: one release's content, as its content
// block carries it (intro/content_block.h). A host front end gives it before
// the program's entry; otherwise the program takes the content built into it
// (the host programs carry ours), or reads the block behind its own file
// (INTRO.EXE). Plain zero-initialised storage: the freestanding build needs
// no constructors.
#pragma once

#include <cstdint>

#include "intro/content_block.h"
#include "intro/memory_plan.h"

namespace intro {

struct Content {
  const std::uint8_t* module;  // ModuleImage: the prefix, then the body
  std::uint32_t module_bytes;  // prefix included
  const std::uint8_t* picture;  // BackgroundPicture
  std::uint32_t picture_bytes;
  const std::uint8_t* glyph_sheet;  // GlyphSheet (at least its glyph strips)
  std::uint32_t glyph_sheet_bytes;
  const std::uint8_t* blob_sprite;  // 32 x 32 amounts
  const char* captions[block::MAX_CAPTIONS];  // zero-terminated, shown in order
  int caption_count;
  block::Settings settings;
  const char* exit_line;  // zero-terminated; printed with CR LF when the intro ends
};

// The content of this run: valid once load_content has returned.
const Content& content();

// Changes whenever the content may have (each load_content): what a frame
// step keeps from the content between frames is kept for one value of it.
// Never 0.
std::uint32_t content_serial();

// Makes `given` the content of the next runs (it must stay alive while they
// last); nullptr: the built-in content again, or the own file's block.
void give_content(const Content* given);

// The content built into this program, or nullptr when it has none (INTRO.EXE:
// its content follows it in its file). Defined once per program at link time.
const Content* builtin_content();

// Where the next runs take their content from when none is given: the
// built-in content (the default where there is one) or the block behind the
// program's own file, read through DOS.
void read_own_file(bool own_file);

// Plays `image` (`length` bytes, prefix included) in place of the module of
// whatever content the next runs take; nullptr: the content's own again. The
// image must stay alive while they run.
void replace_module(const std::uint8_t* image, std::uint32_t length);

// The module the next run plays when it is known before the run: the
// replacement, else the given or built-in content's; {nullptr, 0} for
// content still to be read from the own file.
struct ModuleSource {
  const std::uint8_t* image;
  std::uint32_t length;
};
ModuleSource module_source();

// Settles the content of this run: the given or built-in content as it is,
// or the own file's block read into the memory it is used from (the module
// into extended memory when the host gave some), and places the buffers
// (intro/memory_plan.h). A missing or damaged block, or too little memory,
// ends the process with a one-line report.
MemoryPlan load_content();

}  // namespace intro
