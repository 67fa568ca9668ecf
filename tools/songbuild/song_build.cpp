/*
 * Builds the module in a single pass over the parsed song: header, channels, instruments,
 * patterns, then orders. Each pattern is made by laying its tracks over one another cell by cell,
 * and its position in the module is remembered by name so that the order list can be turned into
 * bytes. References between tracks, patterns and channels are used unchecked, so the song has to
 * be one that parse_song returned.
 */
#include "song_build.h"

#include <map>
#include <stdexcept>

#include "synth.h"

namespace songbuild {

s3m::Module build_module(const SongSource& song, const std::string& file_name) {
  s3m::Module m;
  m.title = song.title;
  m.initial_speed = static_cast<std::uint8_t>(song.speed);
  m.initial_tempo = static_cast<std::uint8_t>(song.tempo);
  m.global_volume = static_cast<std::uint8_t>(song.global_volume);
  m.master_volume = static_cast<std::uint8_t>(song.master_volume);
  m.stereo = song.stereo;
  m.channel_settings.fill(s3m::CHANNEL_UNUSED);
  std::array<std::uint8_t, s3m::CHANNEL_SLOTS> pans{};
  // Each side counts on its own: 0..7 for left and 8..15 for right. Channels declared left, right,
  // left therefore get 0, 8, 1.
  unsigned left = 0, right = 8;
  for (std::size_t c = 0; c < song.channels.size(); ++c) {
    const ChannelDef& ch = song.channels[c];
    // A reference, so the increment below advances the counter of the chosen side.
    unsigned& next = ch.right ? right : left;
    if (next > (ch.right ? 15u : 7u)) {
      throw SourceError(file_name + ": more than 8 " + (ch.right ? "right" : "left") + " channels");
    }
    m.channel_settings[c] = static_cast<std::uint8_t>(next++);
    // Bit 0x20 marks the entry as holding a pan, so pan 7 is stored as 27h; slots without a
    // channel keep 0.
    pans[c] = static_cast<std::uint8_t>(0x20 | ch.pan);
  }
  m.pan_table = pans;

  for (const InstrumentDef& def : song.instruments) {
    // "volume" is the instrument's default volume; the rest shapes the sound.
    std::map<std::string, double> params = def.params;
    unsigned volume = 64;
    if (auto v = params.find("volume"); v != params.end()) {
      // Written as a negated range so that NaN, which std::stod can return, is refused too.
      if (!(v->second >= 0 && v->second <= 64)) {
        throw SourceError(file_name + ":" + std::to_string(def.line) + ": instrument " +
                          std::to_string(def.number) + ": volume must be 0..64");
      }
      // A fraction is cut off: 63.9 gives 63.
      volume = static_cast<unsigned>(v->second);
      // Taken out of the copy so that the generator receives only its own parameters.
      params.erase(v);
    }
    SynthResult r;
    try {
      r = synthesize(def.generator, params);
    } catch (const std::invalid_argument& e) {
      // The generator knows nothing of the source, so its complaint gets the file, line and
      // instrument here.
      throw SourceError(file_name + ":" + std::to_string(def.line) + ": instrument " + std::to_string(def.number) +
                        ": " + e.what());
    }
    s3m::Instrument ins;
    ins.type = s3m::InstrumentType::sample;
    ins.name = def.name;
    ins.file_name = def.name.substr(0, 12);
    ins.data = to_unsigned8(r.samples);
    ins.loop = r.loop;
    ins.loop_begin = r.loop_begin;
    ins.loop_end = r.loop_end;
    ins.c2spd = r.rate_hz;
    ins.volume = static_cast<std::uint8_t>(volume);
    m.instruments.push_back(std::move(ins));
  }

  std::map<std::string, std::uint8_t> pattern_index;
  for (const PatternDef& def : song.patterns) {
    s3m::Pattern p;
    for (const auto& [channel, tracks] : def.channels) {
      // The order of the names matters: where two tracks fill the same part of a cell, the later
      // one wins.
      for (const std::string& name : tracks) {
        const Track& t = song.tracks.at(name);
        for (std::size_t r = 0; r < s3m::ROWS_PER_PATTERN; ++r) merge_track_cell(p.rows[r][channel - 1], t.rows[r]);
      }
    }
    // Taken before the push, so it is this pattern's own index. It fits below the two marker bytes
    // because the parser stops at 254 patterns.
    pattern_index[def.name] = static_cast<std::uint8_t>(m.patterns.size());
    m.patterns.push_back(p);
  }
  for (const std::string& name : song.order) {
    if (name == "skip") {
      m.orders.push_back(s3m::ORDER_SKIP);
    } else if (name == "end") {
      m.orders.push_back(s3m::ORDER_END);
    } else {
      m.orders.push_back(pattern_index.at(name));
    }
  }
  // Closes the list whether or not the source ended its own with 'end'.
  m.orders.push_back(s3m::ORDER_END);
  return m;
}

}  // namespace songbuild
