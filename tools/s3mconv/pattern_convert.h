// Turns S3M patterns into the module image's packed rows: entries of played
// channels only, parts without data dropped, volumes clamped, effects the
// player does not carry dropped, notes and instruments checked.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

struct PatternLimits {
  std::array<bool, CHANNEL_SLOTS> played{};  // module channel slots that play
  std::array<bool, CHANNEL_SLOTS> silent{};  // enabled ones left out for holding no note nor effect
  unsigned instrument_count = 0;
  unsigned order_count = 0;                          // of the converted order list
  bool auto_vibrato = false;  // the image carries auto-vibrato entries: their bytes take room
  std::vector<int> first_order;  // per S3M pattern: the order entry that plays it first (-1: none)
};

struct PatternUsage {
  bool note_cut = false;
  unsigned notes = 0;                       // notes kept (note cuts not counted)
  Warnings* warnings = nullptr;             // where problems go (thrown or gathered)
  WarningTally problems;
  std::map<std::string, unsigned> effects;  // "D", "SC", ... -> uses kept
};

// Packs one pattern (64 rows, each closed by a 0 byte). Notes outside
// octaves 0..7 / semitones 0..11 are dropped; X becomes S8. Throws
// ConvertError for instruments past the module's count and order jumps past
// the order list.
std::vector<std::uint8_t> convert_pattern(const Pattern& pattern, unsigned pattern_index,
                                          const PatternLimits& limits, WarningTally& tally,
                                          PatternUsage& usage);

}  // namespace s3m
