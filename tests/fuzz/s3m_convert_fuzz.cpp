// The song readers and the converter on any bytes: a clean refusal
// (ConvertError) or an image that passes the check before play; and the
// same bytes read with every problem gathered.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "convert.h"
#include "fuzz_check.h"
#include "module_file.h"
#include "song_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As --info reads a refused module: every problem gathered, the rest
  // converted as far as it goes; it must neither crash nor loop.
  try {
    s3m::Warnings gathering;
    gathering.collect_problems = true;
    s3m::convert_module(s3m::read_song(std::span(data, size), gathering), gathering);
  } catch (const s3m::ConvertError&) {
  }
  s3m::ConvertedModule converted;
  try {
    s3m::Warnings warnings;
    converted = s3m::convert_module(s3m::read_song(std::span(data, size), warnings), warnings);
  } catch (const s3m::ConvertError&) {
    return 0;
  }
  try {
    core::check_module_image(converted.image, "converted");
  } catch (const std::runtime_error& e) {
    fuzz::broken(std::string("s3mconv wrote an image the check refuses: ") + e.what());
  }
  return 0;
}
