#include "mod_effects.h"

#include <algorithm>

#include "card_memory.h"

namespace s3m::mod {
namespace {

// S3M command numbers (1 = A).
constexpr std::uint8_t CMD_A = 1, CMD_B = 2, CMD_C = 3, CMD_D = 4, CMD_E = 5, CMD_F = 6, CMD_G = 7, CMD_H = 8,
                       CMD_J = 10, CMD_K = 11, CMD_L = 12, CMD_O = 15, CMD_Q = 17, CMD_R = 18, CMD_S = 19,
                       CMD_T = 20, CMD_X = 24;
constexpr unsigned LAST_NORMAL_SLIDE = 0xDF;  // from E0h on, S3M's E and F are the fine forms
constexpr unsigned FIRST_TEMPO = 0x20;        // F below it sets the speed, from it the tempo
constexpr unsigned MAX_VOLUME = 64;

void set(Cell& cell, std::uint8_t command, std::uint8_t info) {
  cell.has_effect = true;
  cell.command = command;
  cell.info = info;
}

// The Amiga slide runs one way: up when x is given (x wins over y), else
// down. S3M reads a digit of Fh beside a zero as a fine slide in one
// player and not in the other, so an up slide of 15 is given as 14.
std::uint8_t volume_slide(std::uint8_t param) {
  const unsigned x = param >> 4, y = param & 0xF;
  if (x != 0) return static_cast<std::uint8_t>(std::min(x, 0xEu) << 4);
  return static_cast<std::uint8_t>(y);
}

// Vibrato and tremolo remember speed and depth apart: a zero digit keeps
// the last one given. The S3M value written holds both, so the converter's
// whole-byte memory sees what the Amiga tracker plays.
std::uint8_t oscillation(std::uint8_t param, std::uint8_t& speed, std::uint8_t& depth) {
  if (param >> 4) speed = param >> 4;
  if (param & 0xF) depth = param & 0xF;
  return static_cast<std::uint8_t>(speed << 4 | depth);
}

void extended(std::uint8_t param, Cell& cell, WarningTally& tally, const Place& where) {
  const unsigned x = param >> 4, y = param & 0xF;
  const auto s = [&](unsigned sub, unsigned value) { set(cell, CMD_S, static_cast<std::uint8_t>(sub << 4 | value)); };
  switch (x) {
    case 0x0:  // the Amiga's output filter: not part of the song's sound here
      break;
    case 0x1:  // fine slides of y Amiga periods once: S3M's fine form steps 4 y of its quarter periods
      if (y) set(cell, CMD_F, static_cast<std::uint8_t>(0xF0 | y));
      break;
    case 0x2:
      if (y) set(cell, CMD_E, static_cast<std::uint8_t>(0xF0 | y));
      break;
    case 0x3:
      tally.add("MOD E3x (glissando) has no equivalent; dropped", where,
                {"A glissando (E3x) glides smoothly instead of in semitones",
                 "Leave E3x out, or write the semitone steps as notes"});
      break;
    case 0x4:  // with 4 added the vibrato runs on across notes, as the image's MOD meaning keeps
      s(0x3, y & 7);
      break;
    case 0x5:
      tally.add("MOD E5x (set finetune) has no equivalent; dropped", where,
                {"A finetune set in the pattern (E5x) is left out, so the note keeps its sample's tuning",
                 "Set the finetune on the sample itself instead"});
      break;
    case 0x6:
      s(0xB, y);
      break;
    case 0x7:
      s(0x4, y & 7);
      break;
    case 0x8:
      s(0x8, y);
      break;
    case 0x9:
      if (y) set(cell, CMD_Q, static_cast<std::uint8_t>(y));
      break;
    case 0xA:  // fine volume slides: once, on the row's first tick; Fh beside Fh would set 64
      if (y) set(cell, CMD_D, static_cast<std::uint8_t>(std::min(y, 0xEu) << 4 | 0xF));
      break;
    case 0xB:
      if (y) set(cell, CMD_D, static_cast<std::uint8_t>(0xF0 | y));
      break;
    case 0xC:  // cut on tick 0 is silence from the row's start
      if (y) {
        s(0xC, y);
      } else {
        cell.has_volume = true;
        cell.volume = 0;
      }
      break;
    case 0xD:  // a delay without a note delays nothing (S3M's would restart the sample)
      if (y && cell.has_note && cell.note != NOTE_NONE) s(0xD, y);
      break;
    case 0xE:
      s(0xE, y);
      break;
    case 0xF:
      tally.add("MOD EFx (invert loop) has no equivalent; dropped", where,
                {"The invert loop (EFx) is left out, so its sample loops unchanged",
                 "Leave EFx out of the song"});
      break;
  }
}

}  // namespace

void translate_effect(unsigned effect, std::uint8_t param, unsigned song_length, EffectMemory& memory, Cell& cell,
                      WarningTally& tally, const Place& where) {
  switch (effect) {
    case 0x0:  // arpeggio; 000 is no effect at all
      if (param) set(cell, CMD_J, param);
      break;
    case 0x1:  // Amiga periods are 4 of S3M's, which steps 4 p a tick: the same p; no memory
    case 0x2:
      if (param) {
        set(cell, effect == 1 ? CMD_F : CMD_E, static_cast<std::uint8_t>(std::min<unsigned>(param, LAST_NORMAL_SLIDE)));
        if (param > LAST_NORMAL_SLIDE) {
          tally.add("MOD slides beyond DFh slide at DFh", where,
                    {"A slide faster than DFh slides at DFh's speed", "Use a slide of DFh or less over more rows"});
        }
      }
      break;
    case 0x3:  // tone portamento keeps its own memory in both
      set(cell, CMD_G, param);
      break;
    case 0x4:
      set(cell, CMD_H, oscillation(param, memory.vibrato_speed, memory.vibrato_depth));
      break;
    case 0x5:
      if (volume_slide(param)) {
        set(cell, CMD_L, volume_slide(param));
      } else {
        set(cell, CMD_G, 0);
      }
      break;
    case 0x6:
      if (volume_slide(param)) {
        set(cell, CMD_K, volume_slide(param));
      } else {
        set(cell, CMD_H, 0);
      }
      break;
    case 0x7: {
      // The reference's MOD tremolo swings twice as deep as its S3M one.
      const std::uint8_t v = oscillation(param, memory.tremolo_speed, memory.tremolo_depth);
      const unsigned depth = 2u * (v & 0xF);
      if (depth > 0xF) {
        tally.add("MOD tremolo deeper than S3M's deepest (7xF from 7x8 on): at its deepest", where,
                  {"A tremolo deeper than 7x7 swings its volume less", "Use a depth of 7 or less"});
      }
      set(cell, CMD_R, static_cast<std::uint8_t>((v & 0xF0) | std::min(depth, 0xFu)));
      break;
    }
    case 0x8:  // pan 00h..FFh; S3M's X runs 00h..80h
      set(cell, CMD_X, static_cast<std::uint8_t>((param + 1) >> 1));
      break;
    case 0x9:  // sample offset keeps its memory in both
      set(cell, CMD_O, param);
      break;
    case 0xA:
      if (volume_slide(param)) set(cell, CMD_D, volume_slide(param));
      break;
    case 0xB:  // a jump past the list starts the song again
      set(cell, CMD_B, static_cast<std::uint8_t>(param < song_length ? param : 0));
      break;
    case 0xC:  // the tracker's volume is its share of full amplitude: ours as loud on the card
      cell.has_volume = true;
      cell.volume = static_cast<std::uint8_t>(card::volume_for_level(std::min<unsigned>(param, MAX_VOLUME) / 64.0));
      break;
    case 0xD: {  // the row in two decimal digits, as S3M's C; past the pattern it is row 0
      const unsigned row = (param >> 4) * 10u + (param & 0xF);
      set(cell, CMD_C, row < ROWS_PER_PATTERN ? static_cast<std::uint8_t>((row / 10) << 4 | row % 10) : 0);
      break;
    }
    case 0xE:
      extended(param, cell, tally, where);
      break;
    case 0xF:
      if (param == 0) {
        tally.add("MOD F00 (stop the song) has no equivalent; dropped", where,
                  {"F00 does not stop the song: it plays on", "End the song with a jump or its last order instead"});
      } else {
        set(cell, param < FIRST_TEMPO ? CMD_A : CMD_T, param);
      }
      break;
    default:
      break;
  }
}

}  // namespace s3m::mod
