// Converts an S3M Module into the player's ModuleImage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

struct ChannelSetting {
  std::uint8_t pan = 0;                  // 0..15
  std::uint8_t record = 0xFF;            // ChannelState record, 0xFF = not played
};

struct InstrumentRecord {
  std::string name;
  std::uint32_t sample_offset = 0;       // in the body
  std::uint32_t rate_constant = 0;
  std::uint32_t sample_start = 0;        // voice-address form
  std::uint32_t loop_start = 0;
  std::uint32_t loop_end = 0;
  std::uint8_t volume = 0;               // 0..64
  bool loop = false;
  std::uint32_t dram_address = 0;        // byte address of the first byte
  std::uint32_t loop_offset = 0;         // loop start, bytes from the sample start
  std::uint32_t end_offset = 0;          // loop end or stop point, bytes from the start
  std::vector<std::uint8_t> stored;      // delta-coded bytes, guard byte included
  std::uint32_t c2spd = 0;               // as stored: the S3M C2Spd times resample_factor
  unsigned resample_factor = 1;
  double worst_cents = 0;                // pitch error of its worst note on the card
  int worst_note = -1;                   // that note (octave x 12 + semitone), -1: plays none
};

struct OrderEntry {
  std::uint32_t value = 0;               // body offset of the pattern, or a marker
  int pattern = -1;                      // S3M pattern index, -1 for markers
};

struct ConvertedPattern {
  unsigned index = 0;                    // S3M pattern index
  std::uint32_t offset = 0;              // body offset of its length word
  std::vector<std::uint8_t> packed;      // 64 rows
};

struct ConvertedModule {
  std::string title;
  std::uint8_t dram_needed = 0;
  std::uint8_t channel_count = 0;
  std::uint8_t initial_tempo = 0;
  std::uint8_t initial_speed = 0;
  std::uint8_t initial_global_volume = 0;
  std::uint8_t pan_lock = 0;
  // Per instrument record, where any instrument has a vibrato of its own; else empty.
  std::vector<Instrument::AutoVibrato> auto_vibrato;
  EffectMeaning effect_meaning = EffectMeaning::s3m;
  std::array<ChannelSetting, CHANNEL_SLOTS> channels{};
  std::array<bool, CHANNEL_SLOTS> silent{};  // enabled, but with no note or effect: left out
  std::vector<InstrumentRecord> instruments;
  std::vector<OrderEntry> orders;
  std::vector<ConvertedPattern> patterns;  // distinct, in order of first reference
  std::map<std::string, unsigned> effects_used;
  std::array<unsigned, CHANNEL_SLOTS> slides_inexact{};  // E/F slides faster than the player's largest step
  bool note_cut_used = false;
  std::size_t pattern_bytes = 0;          // what the player's pattern area holds
  std::vector<std::string> design_differences;  // what plays differently from the tracker, by design
  std::vector<std::uint8_t> image;        // title, body_length, body
};

struct ConvertOptions {
  // Largest image the program has room for, and what that room is made of
  // (for the refusal's message).
  std::size_t image_room = SIZE_MAX;
  std::string room_detail;
  // Said after the refusal of samples the card's memory cannot hold.
  std::string card_detail;
};

// Throws ConvertError naming the offending part for anything the image cannot
// carry faithfully; adds warnings for what it changes.
ConvertedModule convert_module(const Module& module, Warnings& warnings, const ConvertOptions& options = {});

}  // namespace s3m
