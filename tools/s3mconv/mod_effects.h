// A MOD cell's effect in the S3M terms the converter carries, with the
// Amiga tracker's meaning kept: where the two differ (no memory for most
// effects, a memory per nibble for vibrato and tremolo, F telling speed from
// tempo by its size, C setting the volume), the S3M effect written is the
// one the reference plays the same way.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m::mod {

// What the Amiga tracker remembers per channel for the effects that recall.
struct EffectMemory {
  std::uint8_t vibrato_speed = 0, vibrato_depth = 0;
  std::uint8_t tremolo_speed = 0, tremolo_depth = 0;
};

// Sets the effect (or volume) of `cell`, whose note part is already read,
// from MOD effect `effect` (0..15) and its parameter; `song_length` bounds
// order jumps. What has no S3M equivalent is dropped and tallied.
void translate_effect(unsigned effect, std::uint8_t param, unsigned song_length, EffectMemory& memory, Cell& cell,
                      WarningTally& tally, const Place& where);

}  // namespace s3m::mod
