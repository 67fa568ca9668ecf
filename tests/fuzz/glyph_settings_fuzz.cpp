// The glyph sheet's settings reader on any text: settings inside their
// ranges, or one error line naming the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  glyphsheet::Settings settings;
  std::string error;
  if (!glyphsheet::parse_settings(text, "fuzz.txt", settings, error)) {
    fuzz::require_one_line_naming(error, "fuzz.txt");
    return 0;
  }
  fuzz::require(!settings.font_path.empty(), "an empty font path accepted");
  fuzz::require(settings.pixel_size >= 4 && settings.pixel_size <= 200, "pixel_size out of range accepted");
  fuzz::require(settings.baseline >= 0 && settings.baseline <= 27, "baseline out of range accepted");
  fuzz::require(settings.padding >= 0 && settings.padding <= 20, "padding out of range accepted");
  return 0;
}
