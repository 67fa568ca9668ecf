// The content built into the program (generated from assets/ by tools/embed).
#pragma once

#include <cstdint>

namespace assets {

extern const std::uint8_t module_image[];  // ModuleImage: 28-byte prefix, then the module body
extern const std::uint32_t module_image_size;
extern const std::uint8_t background_picture[];  // run-length codes, 0Ch marker, 96-byte palette
extern const std::uint32_t background_picture_size;
extern const std::uint8_t glyph_sheet[];  // HSI raw image holding the two glyph strips
extern const std::uint32_t glyph_sheet_size;
extern const std::uint8_t blob_sprite[];  // 32 x 32 additive amounts
extern const std::uint32_t blob_sprite_size;

}  // namespace assets
