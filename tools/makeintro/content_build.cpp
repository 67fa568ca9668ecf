/*
 * Holds two file helpers: one writes bytes only when they differ from the file's content, the
 * other picks four numeric constants out of a header's text.
 */
#include "content_build.h"

#include <unistd.h>

#include <regex>
#include <stdexcept>

#include "tools/fileio/files.h"

namespace makeintro {

void write_if_changed(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // An identical file is left alone, which also preserves its modification time.
  if (::access(path.c_str(), F_OK) == 0 && fileio::read_file(path) == bytes) return;
  fileio::write_file(path, bytes);
}

MeasuredRoom read_room_header(const std::string& path) {
  const std::string text = fileio::read_text_file(path);
  const auto constant = [&](const char* name) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(name) + R"( = (\d+);)"))) {
      throw fileio::FileError(path, std::string("has no ") + name);
    }
    return static_cast<std::uint32_t>(std::stoul(m[1]));
  };
  // Braces evaluate left to right, so the first missing constant is the one reported.
  return {constant("DOS_BLOCK_BYTES"), constant("BESIDES_MODULE_BYTES"), constant("MODULE_IMAGE_ROOM"),
          constant("PLACED_BYTES")};
}

}  // namespace makeintro
