// An S3M file the visitor gives the page, converted in memory into the
// image the intro plays, as `s3mconv --host-only` converts it: with the
// emulated card's room, not INTRO.EXE's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace web {

struct SongConversion {
  bool converted = false;
  // The converter's words, one line each, as s3mconv prints them after the
  // file's name: "warning: ..." for what it changed, then the refusal.
  std::vector<std::string> messages;
  std::vector<std::uint8_t> image;  // when converted
};

SongConversion convert_song(std::span<const std::uint8_t> file);

}  // namespace web
