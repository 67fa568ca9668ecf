// picenc: turns a 320 x 200 PNG of up to 13 colours into the stored
// background picture (pixel codes, marker 0Ch, 32-colour palette), and back.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "background_picture.h"
#include "colour_mapping.h"
#include "picture_error.h"
#include "png_file.h"
#include "tools/fileio/files.h"

namespace {

constexpr const char* USAGE =
    "usage: picenc INPUT.png OUTPUT.bin     encode a picture into the stored form\n"
    "       picenc --decode INPUT.bin OUTPUT.png\n"
    "                                       decode a stored picture to a palette PNG\n"
    "       picenc --info INPUT.bin         check a stored picture and print its figures\n"
    "       picenc --help\n"
    "\n"
    "The PNG must be 320 x 200 with at most 13 colours, colour 0 white (255, 255, 255).\n"
    "A palette PNG keeps its indices (0..12 only). Any other PNG numbers its colours:\n"
    "white is 0, the others follow in order of first appearance, row by row.\n"
    "Stored palette entries 13..31 are black.\n";

void print_figures(const std::string& path, std::size_t file_bytes, const picture::StoredPicture& stored) {
  std::size_t used = 0;
  // One slot for each possible byte, because a loaded picture has not been held to values 0..12 at
  // this point.
  std::vector<bool> seen(256);
  for (std::uint8_t v : stored.picture.pixels) {
    if (!seen[v]) ++used;
    seen[v] = true;
  }
  std::printf("%s: %zu bytes, %zu code bytes, %zu runs (longest %zu, %zu empty), %zu colours used\n", path.c_str(),
              file_bytes, stored.code_bytes, stored.runs, stored.longest_run, stored.empty_runs, used);
}

// What is wrong with the input's content; the file is named by the caller.
picture::IndexedPicture read_picture_png(const std::string& path) {
  // PictureError speaks of the picture without naming its file, so it is rethrown as a FileError
  // that carries the path.
  try {
    return picture::map_png_colours(picture::read_png(path));
  } catch (const picture::PictureError& e) {
    throw fileio::FileError(path, e.what());
  }
}

// The picture is read, checked and encoded in full before the output is touched, so a rejected PNG
// leaves an existing output file as it was.
int encode(const std::string& in_path, const std::string& out_path) {
  fileio::refuse_output_over_input(in_path, out_path);
  const std::vector<std::uint8_t> bytes = picture::store_picture(read_picture_png(in_path));
  fileio::write_file(out_path, bytes);
  // The figures come from decoding the bytes just made, which also runs them through the layout
  // checks of the loader.
  print_figures(out_path, bytes.size(), picture::load_stored_picture(bytes));
  return 0;
}

// Every pixel a run of its own behind a code byte, the palette and the
// header: well under this.
constexpr fileio::InputLimit STORED_PICTURE{256u << 10, "a stored picture"};

picture::StoredPicture load(const std::string& path, std::size_t& file_bytes) {
  // Without empty runs a stored picture takes at most 64000 x 2 code bytes, 1 marker and 96
  // palette bytes, 128097 in all, against a limit of 262144.
  const std::vector<std::uint8_t> bytes = fileio::read_file(path, STORED_PICTURE);
  // Handed back separately because StoredPicture records the code bytes but not the size of the
  // file.
  file_bytes = bytes.size();
  try {
    return picture::load_stored_picture(bytes);
  } catch (const picture::PictureError& e) {
    throw fileio::FileError(path, e.what());
  }
}

int decode(const std::string& in_path, const std::string& out_path) {
  fileio::refuse_output_over_input(in_path, out_path);
  std::size_t file_bytes = 0;
  // Only the layout is checked on this path; the rules on values and white are applied by info.
  const picture::StoredPicture stored = load(in_path, file_bytes);
  picture::write_indexed_png(out_path, picture::WIDTH, picture::HEIGHT, stored.picture.pixels, stored.picture.palette);
  return 0;
}

int info(const std::string& in_path) {
  std::size_t file_bytes = 0;
  const picture::StoredPicture stored = load(in_path, file_bytes);
  print_figures(in_path, file_bytes, stored);
  // Tested after the figures are printed, so they appear even for a picture that breaks a rule.
  // The message from check_picture starts with a verb or a position and reads on from the word
  // "picture".
  if (const std::string problem = picture::check_picture(stored.picture); !problem.empty()) {
    std::fprintf(stderr, "picenc: %s: picture %s\n", in_path.c_str(), problem.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // Each form needs its exact number of arguments; anything else falls through to the usage text
    // at the end.
    if (args.size() == 1 && args[0] == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (args.size() == 3 && args[0] == "--decode") return decode(args[1], args[2]);
    if (args.size() == 2 && args[0] == "--info") return info(args[1]);
    // Names starting with "--" are refused here, so a mistyped option such as "--infos x.bin" gets
    // the usage text and is not taken for an input file.
    if (args.size() == 2 && args[0].rfind("--", 0) != 0 && args[1].rfind("--", 0) != 0) return encode(args[0], args[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picenc: %s\n", e.what());
    return 1;
  }
  // Status 2 means the command line was not understood, status 1 that the work itself failed.
  std::fputs(USAGE, stderr);
  return 2;
}
