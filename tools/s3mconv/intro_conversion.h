// The one decision of which room a song is converted for in INTRO.EXE:
// conventional memory's wherever the song fits there at all (the converter
// lowers the multiples its samples are stored at to fit), else the room
// extended memory gives, up to what the content block's reader takes and
// the card holds. s3mconv, make-intro and the page's kit all convert here,
// so their images agree byte for byte.
#pragma once

#include <cstddef>
#include <string>

#include "convert.h"
#include "intro/content_block.h"
#include "s3m_model.h"

namespace s3m {

// The largest image INTRO.EXE reads (into extended memory); the card's 1 MB
// is checked by the converter on its own.
inline constexpr std::size_t EXTENDED_IMAGE_ROOM = intro::block::MAX_MODULE_BYTES;

struct IntroRoom {
  std::size_t conventional = 0;  // the image room without extended memory
  std::string detail;            // what that room is made of: " in INTRO.EXE (...)"
};

struct IntroConversion {
  ConvertedModule module;
  bool extended_only = false;  // converted for extended memory: plays only where the host gives it
};

// Throws ConvertError as convert_module does; a song too big for extended
// memory too is refused naming both rooms.
IntroConversion convert_for_intro(const Module& module, Warnings& warnings, const IntroRoom& room);

}  // namespace s3m
