// Which ModuleImage the intro plays: the embedded one, unless a host front end
// named another before the program's entry. Plain zero-initialised storage, so
// the freestanding build needs no constructors.
#pragma once

#include <cstdint>

namespace intro {

struct ModuleSource {
  const std::uint8_t* image;  // the prefix, then the body
  std::uint32_t length;       // prefix included
};

// The replacement when one is set, else assets::module_image.
ModuleSource module_source();

// Plays `image` (`length` bytes, prefix included) instead of the embedded
// module; nullptr goes back to the embedded one. The image must stay alive
// while the program runs.
void replace_module(const std::uint8_t* image, std::uint32_t length);

}  // namespace intro
