// picdraw: draws the intro's background picture from code and writes it as
// an editable palette PNG (values 0..12, 0 white), the source that picenc
// turns into the stored form.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ink_palette.h"
#include "layer.h"
#include "picture_error.h"
#include "png_file.h"
#include "preview.h"
#include "scene.h"

namespace {

constexpr const char* USAGE =
    "usage: picdraw OUTPUT.png                     draw the background picture\n"
    "       picdraw --preview OUTPUT.png [TICK]    draw it as the intro shows it: 6-bit palette,\n"
    "                                              stand-in caption boxes, and with TICK a\n"
    "                                              stand-in blob spiral at that tick count\n"
    "       picdraw --help\n";

// Shades become palette indices unchanged, so ink_palette() has to keep shade n at entry n. The
// canvas must also match the width and height that main passes to the PNG writer.
picture::IndexedPicture draw() {
  picdraw::InkCanvas ink;
  picdraw::draw_scene(ink);
  picture::IndexedPicture pic;
  pic.pixels = ink.shades();
  pic.palette = picdraw::ink_palette();
  return pic;
}

std::optional<std::uint32_t> parse_tick(const std::string& text) {
  char* end = nullptr;
  // Base 0 takes the notation from the prefix: 0x40 and 64 give the same tick, while 010 is octal
  // and gives 8.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // Empty text needs its own test, because strtoul then leaves end at the terminator, which looks
  // like a complete parse. Text such as 12x stops at the x and is refused.
  if (text.empty() || *end != '\0' || value > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 1 && args[0] == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    // Searching backwards from position 0 makes this a prefix test, so a mistyped option falls
    // through to the usage text and exit code 2 instead of becoming a file name.
    if (args.size() == 1 && args[0].rfind("--", 0) != 0) {
      const picture::IndexedPicture pic = draw();
      const std::vector<picture::Rgb> palette(pic.palette.begin(), pic.palette.begin() + picture::PICTURE_COLOURS);
      picture::write_indexed_png(args[0], picture::WIDTH, picture::HEIGHT, pic.pixels, palette);
      return 0;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "--preview") {
      std::optional<std::uint32_t> tick;
      if (args.size() == 3) {
        // Parsed before drawing starts, so a bad TICK writes no picture.
        tick = parse_tick(args[2]);
        if (!tick) {
          std::fprintf(stderr, "picdraw: TICK '%s' is not a number 0..4294967295\n", args[2].c_str());
          return 2;
        }
      }
      picdraw::write_preview(args[1], draw(), tick);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picdraw: %s\n", e.what());
    return 1;
  }
  std::fputs(USAGE, stderr);
  return 2;
}
