#include "song_conversion.h"

#include <exception>

#include "convert.h"
#include "module_file.h"
#include "song_read.h"

namespace web {

SongConversion convert_song(std::span<const std::uint8_t> file) {
  SongConversion result;
  s3m::Warnings warnings;
  try {
    const s3m::Module module = s3m::read_song(file, warnings);
    s3m::ConvertedModule converted = s3m::convert_module(module, warnings);
    // The program reads its module blindly: the image is held to the checks
    // any other --module gets.
    core::check_module_image(converted.image, "the converted image");
    result.image = std::move(converted.image);
    result.converted = true;
  } catch (const std::exception& e) {
    // A refusal stands alone: s3mconv says nothing of the warnings then.
    result.messages.push_back(e.what());
    return result;
  }
  for (const std::string& w : warnings.plain) result.messages.push_back("warning: " + w);
  return result;
}

}  // namespace web
