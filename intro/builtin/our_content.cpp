// Our release's content, built into the programs that carry the embedded
// assets (the host programs and the DOS test programs): what our content
// block holds, as it is in memory.
#include "caption_text.h"
#include "intro/content.h"
#include "intro/embedded_assets.h"

namespace intro {

namespace {
constexpr char OUR_EXIT_LINE[] = "realmode";
Content our_content;
}  // namespace

// Filled at the call: the sizes live in another object, so a static
// initialiser would be a constructor the freestanding entry has to run.
const Content* builtin_content() {
  our_content = {assets::module_image,
                 assets::module_image_size,
                 assets::background_picture,
                 assets::background_picture_size,
                 assets::glyph_sheet,
                 assets::glyph_sheet_size,
                 assets::blob_sprite,
                 {CAPTION_TEXT},
                 1,
                 block::OUR_SETTINGS,
                 OUR_EXIT_LINE};
  return &our_content;
}

}  // namespace intro
