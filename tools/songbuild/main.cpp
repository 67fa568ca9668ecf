// songbuild: builds a standard S3M from a readable song source, with every
// sample synthesized from code.
#include <iostream>
#include <string>

#include "s3m_write.h"
#include "song_build.h"
#include "song_source.h"
#include "tools/fileio/files.h"

namespace {

constexpr const char* USAGE =
    "usage: songbuild SONG.song OUTPUT.s3m\n"
    "\n"
    "Reads a song source (settings, channels, instrument definitions naming a\n"
    "sample generator, tracks in tracker notation, patterns and the order list;\n"
    "see tools/songbuild/format.md) and writes a standard S3M module whose\n"
    "samples are synthesized deterministically. Errors name the file and line;\n"
    "nothing is written then.\n";

}  // namespace

// Half a million lines; our song is 7 KB.
constexpr fileio::InputLimit SONG_SOURCE{16u << 20, "a song source"};

// Exit status is 0 after a written module or a help request, 2 for a command line that doesn't
// fit, and 1 when anything in the chain throws. Only help goes to standard output; errors and the
// usage shown for a bad call go to standard error.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  // A leading '-' is refused in either place, so a mistyped option can't become a file name. A
  // file that really begins with '-' has to be given as ./-name.
  if (argc != 3 || std::string(argv[1]).starts_with("-") || std::string(argv[2]).starts_with("-")) {
    std::cerr << USAGE;
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  try {
    fileio::refuse_output_over_input(input, output);
    const songbuild::SongSource song = songbuild::parse_song(fileio::read_text_file(input, SONG_SOURCE), input);
    const s3m::Module module = songbuild::build_module(song, input);
    // The module is serialized in full before write_file is entered, so an error up to here leaves
    // the output untouched.
    fileio::write_file(output, s3m::write_s3m(module));
  } catch (const std::exception& e) {
    std::cerr << "songbuild: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
