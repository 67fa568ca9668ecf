// The readable song source: settings, channels, instrument definitions,
// single-channel tracks in tracker notation, patterns that put tracks on
// channels, and the order list. The text format is described in
// format.md beside this file.
#pragma once

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "s3m_model.h"

namespace songbuild {

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ChannelDef {
  bool right = false;  // S3M default side
  unsigned pan = 7;    // 0..15
};

struct InstrumentDef {
  unsigned number = 0;  // 1..99
  std::string name;
  std::string generator;
  std::map<std::string, double> params;
  int line = 0;
};

struct Track {
  std::string name;
  std::array<s3m::Cell, s3m::ROWS_PER_PATTERN> rows{};
};

struct PatternDef {
  std::string name;
  // Channel number (1-based) -> tracks merged in order.
  std::map<unsigned, std::vector<std::string>> channels;
  int line = 0;
};

struct SongSource {
  std::string title;
  unsigned speed = 6;
  unsigned tempo = 125;
  unsigned global_volume = 64;
  unsigned master_volume = 48;
  bool stereo = true;
  std::vector<ChannelDef> channels;
  std::vector<InstrumentDef> instruments;
  std::map<std::string, Track> tracks;
  std::vector<PatternDef> patterns;  // in order of definition
  std::vector<std::string> order;    // pattern names, "skip" or "end"
};

// Throws SourceError "FILE:LINE: message" for anything it cannot read.
SongSource parse_song(const std::string& text, const std::string& file_name);

// One cell from its four tracker-notation fields, e.g. "C#4" "03" "40" "G08";
// "..." / ".." leave a field empty. Throws SourceError with the message only.
s3m::Cell parse_cell(const std::string& note, const std::string& instrument, const std::string& volume,
                     const std::string& effect);

}  // namespace songbuild

namespace songbuild {
// Lays one track cell over another: each part present in `from` replaces
// the same part of `into`.
void merge_track_cell(s3m::Cell& into, const s3m::Cell& from);
}  // namespace songbuild
