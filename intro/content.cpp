// The module choice: a pointer and a length, zero (meaning "embedded") until a
// front end sets them.
#include "intro/content.h"

#include "intro/embedded_assets.h"

namespace intro {

namespace {
const std::uint8_t* replacement_image = nullptr;
std::uint32_t replacement_length = 0;
}  // namespace

ModuleSource module_source() {
  if (replacement_image != nullptr) return {replacement_image, replacement_length};
  return {assets::module_image, assets::module_image_size};
}

void replace_module(const std::uint8_t* image, std::uint32_t length) {
  replacement_image = image;
  replacement_length = image != nullptr ? length : 0;
}

}  // namespace intro
