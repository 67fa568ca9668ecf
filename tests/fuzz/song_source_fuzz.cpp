// songbuild's source reader on any text: a song, or one error line naming the
// file and line; no other exception escapes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "song_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const songbuild::SongSource song = songbuild::parse_song(text, "fuzz.song");
    fuzz::require(song.global_volume <= 64, "global_volume " + std::to_string(song.global_volume) + " accepted");
    for (const songbuild::ChannelDef& c : song.channels) fuzz::require(c.pan <= 15, "pan above 15 accepted");
    for (const songbuild::InstrumentDef& i : song.instruments) {
      fuzz::require(i.number >= 1 && i.number <= 99, "instrument number " + std::to_string(i.number) + " accepted");
    }
  } catch (const songbuild::SourceError& e) {
    fuzz::require_one_line_naming(e.what(), "fuzz.song");
  }
  return 0;
}
