// s3m-bad-songs DIR: writes the converter's table of bad songs as files,
// DIR/NAME.s3m each, and DIR/refusals.txt with a line "NAME.s3m<TAB>WORDS"
// for each: a tool given the file must refuse it with one line that names
// the file ("NAME.s3m: ") and holds WORDS.
#include <cstdio>
#include <exception>
#include <string>

#include "s3m_bad_songs.h"
#include "tools/fileio/files.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).starts_with("-")) {
    std::fputs("usage: s3m-bad-songs DIR\n", argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  const std::string dir = argv[1];
  try {
    std::string list;
    for (const s3m::fixture::BadSong& song : s3m::fixture::bad_songs()) {
      fileio::write_file(dir + "/" + song.name + ".s3m", song.file);
      list += song.name + ".s3m\t" + song.message + "\n";
    }
    fileio::write_file(dir + "/refusals.txt", std::vector<std::uint8_t>(list.begin(), list.end()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "s3m-bad-songs: %s\n", e.what());
    return 1;
  }
  return 0;
}
