// Songs the converter must refuse, each with the words its refusal must
// hold: one table for the converter's tests in this build, the files that
// s3m-bad-songs writes for the command-line tools, and the page's
// WebAssembly build (whose sizes are 32 bits wide).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace s3m::fixture {

struct BadSong {
  std::string name;  // also the file's name, without ".s3m"
  std::vector<std::uint8_t> file;
  std::string message;  // words the refusal holds
};

std::vector<BadSong> bad_songs();

}  // namespace s3m::fixture
