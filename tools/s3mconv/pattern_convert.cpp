/*
 * Packs one tracker pattern into the byte stream the player reads, dropping or changing what the
 * player cannot do. convert_pattern walks the cells row by row, lets convert_note and
 * convert_effect alter a copy of each cell or refuse their part, and then writes what remains.
 * Losses are tallied as warnings, while references to missing orders or instruments are reported
 * through usage.problems. The caller's usage also gathers effect counts, notes and note cuts,
 * adding to what it already holds.
 */
#include "pattern_convert.h"

#include <algorithm>

#include "effect_names.h"
#include "player/module_format.h"

namespace s3m {
namespace {

constexpr unsigned MAX_EFFECT = player::EFFECT_COUNT - 1;  // V

// Commands are numbered by letter from A = 1, which makes V 22 and X 24.
constexpr std::uint8_t CMD_A = 1, CMD_B = 2, CMD_C = 3, CMD_M = 13, CMD_N = 14, CMD_P = 16,
                       CMD_S = 19, CMD_T = 20, CMD_V = 22, CMD_X = 24;
constexpr unsigned X_RIGHT = 0x80;     // X00 left .. X80 right
constexpr unsigned X_SURROUND = 0xA4;
constexpr unsigned S_PAN = 0x80;       // S8x: pan position x, 0..15

// S sub-commands the player acts on: S1, S3, S4, S8, SC, SD, SE.
constexpr bool s_command_carried(unsigned sub) {
  return sub == 1 || sub == 3 || sub == 4 || sub == 8 || sub == 0xC || sub == 0xD || sub == 0xE;
}

// Shows the low byte only; higher bits are masked off. 47 gives "2F".
std::string hex2(unsigned v) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  return {HEX[(v >> 4) & 0xF], HEX[v & 0xF]};
}

// Decides what happens to an effect part; returns false to drop it.
bool convert_effect(Cell& cell, const Place& where, const PatternLimits& limits,
                    WarningTally& tally, PatternUsage& usage) {
  // cmd and info keep the values as read, while the code below may rewrite the cell.
  const unsigned cmd = cell.command;
  const unsigned info = cell.info;
  if (cmd == 0) return false;  // no command: nothing to carry
  // X must be handled before the MAX_EFFECT test, since its number 24 lies past V and it would be
  // dropped there instead of becoming S8.
  if (cmd == CMD_X) {
    // The card has 16 pan positions, which S8 reaches: take the nearest
    // (ties to the left, so X40 is the card's usual middle, 7).
    unsigned x = info;
    if (x == X_SURROUND) {
      tally.add("XA4 (surround) has no card equivalent; played at the centre (S87)", where,
                {"surround (XA4) plays in the centre", "Pan the channel with X00 to X80 or S80 to S8F instead."});
      // The scaling below turns 40h into 7, which gives the S87 named in the warning.
      x = 0x40;
    } else if (x > X_RIGHT) {
      tally.add("X above 80h (other than XA4) is ignored by S3M players; dropped", where);
      return false;
    }
    cell.command = CMD_S;
    // Scales 0..128 to 0..15. Adding 63, not 64, sends ties left: 64 * 15 + 63 = 1023, and 1023 /
    // 128 = 7. The ends stay exact: 0 gives 0, and 128 gives 1983 / 128 = 15.
    cell.info = static_cast<std::uint8_t>(S_PAN | ((x * 15 + 63) / 128));
    // Counted here because this path returns before the shared count at the end of the function.
    ++usage.effects["S8"];
    return true;
  }
  if (cmd > MAX_EFFECT) {
    tally.add("effect " + command_description(cmd) + " cannot be carried; dropped", where,
              {"effect " + command_description(cmd) + " is not played", "Take it out, or use one of A to V instead."});
    return false;
  }
  if (cmd == CMD_M || cmd == CMD_N || cmd == CMD_P) {
    tally.add("effect " + command_description(cmd) + " has no action in the player; dropped", where,
              {"effect " + command_description(cmd) + " is not played",
               cmd == CMD_P ? "Pan with X or S8x instead." : "Set the volume in the volume column or with D instead."});
    return false;
  }
  switch (cmd) {
    case CMD_A:
      if (info == 0) {
        tally.add("A00 is ignored by S3M players; dropped", where);
        return false;
      }
      break;
    case CMD_B:
      // Orders count from 0, so with 10 entries B09 passes and B0A is reported.
      if (info >= limits.order_count) {
        usage.problems.problem(*usage.warnings,
                               "order jump B" + hex2(info) + " names order " + std::to_string(info) +
                                   ", but the order list has " + std::to_string(limits.order_count) + " entries",
                               where);
        return false;
      }
      break;
    case CMD_C:
      // The two hex digits are read as decimal ones: C32 means row 3 * 10 + 2 = 32, not 50.
      if ((info >> 4) * 10 + (info & 0xF) >= ROWS_PER_PATTERN) {
        tally.add("pattern break to a row past 63 becomes C00 (row 0)", where,
                  {"a pattern break to a row past 63 goes on at row 0 of the next pattern",
                   "Break to a row from C00 to C63."});
        cell.info = 0;
      }
      break;
    case CMD_S:
      if (!s_command_carried(info >> 4)) {
        tally.add("effect " + s_command_description(info >> 4) + " has no action in the player; dropped", where,
                  {"effect " + s_command_description(info >> 4) + " is not played" +
                       ((info >> 4) == 0xB ? ": the rows it repeats play once" : ""),
                   (info >> 4) == 0xB ? "Write the repeated rows out, or repeat them with the order list."
                                      : "Take it out; the song plays the same without it here."});
        return false;
      }
      break;
    case CMD_T:
      if (info < 0x20) {
        tally.add("T below 20h is ignored by S3M players; dropped", where);
        return false;
      }
      break;
    case CMD_V:
      if (info > player::MAX_VOLUME) {
        tally.add("V above 40h (64) is ignored by S3M players; dropped", where);
        return false;
      }
      break;
    default:
      break;
  }
  std::string key(1, command_letter(cmd));
  // S effects are counted per sub-command, so S3 and S8 get separate entries, and a converted X
  // shares the one for S8.
  if (cmd == CMD_S) key += "0123456789ABCDEF"[cell.info >> 4];
  ++usage.effects[key];
  return true;
}

// Checks and normalises the note part; returns false to drop it.
bool convert_note(Cell& cell, const Place& where, const PatternLimits& limits,
                  WarningTally& tally, PatternUsage& usage) {
  // Tested before the instrument check, so a number out of range beside a note cut raises no
  // problem.
  if (cell.note == NOTE_CUT) {
    usage.note_cut = true;
    cell.instrument = 0;  // the player plays note cut as instrument 100 regardless
    return true;
  }
  // Instrument 0 passes, as does the count itself. The test stands before the one for a missing
  // note, so a bad number is reported even when no note comes with it.
  if (cell.instrument > limits.instrument_count) {
    usage.problems.problem(*usage.warnings,
                           "instrument " + std::to_string(cell.instrument) + ", but the module has " +
                               std::to_string(limits.instrument_count) + " instruments",
                           where);
    return false;
  }
  // An instrument without a note has become a volume value (carry_tracker_meaning).
  if (cell.note == NOTE_NONE) return false;
  // The high four bits are the octave and the low four the semitone: 4Bh is octave 4, semitone 11,
  // while 4Ch is dropped.
  const unsigned octave = cell.note >> 4;
  const unsigned semitone = cell.note & 0xF;
  if (octave > 7 || semitone > 11) {
    tally.add("notes outside octaves 0..7 and semitones 0..11 (the player's period table) dropped", where,
              {"notes above octave 7 are not played", "Move them down into octaves 0 to 7."});
    return false;
  }
  ++usage.notes;
  return true;
}

}  // namespace

std::vector<std::uint8_t> convert_pattern(const Pattern& pattern, unsigned pattern_index,
                                          const PatternLimits& limits, WarningTally& tally,
                                          PatternUsage& usage) {
  std::vector<std::uint8_t> out;
  for (unsigned r = 0; r < ROWS_PER_PATTERN; ++r) {
    for (unsigned c = 0; c < CHANNEL_SLOTS; ++c) {
      // A copy, because the conversion changes the cell and the source pattern is const.
      Cell cell = pattern.rows[r][c];
      if (cell.empty()) continue;
      // The order is -1 when the pattern has no entry in first_order. Channels are given from 1
      // for the reader.
      const Place where{.order = pattern_index < limits.first_order.size() ? limits.first_order[pattern_index] : -1,
                        .pattern = static_cast<int>(pattern_index),
                        .row = static_cast<int>(r),
                        .channel = static_cast<int>(c + 1)};
      if (!limits.played[c]) {
        if (limits.silent[c]) continue;  // nothing there sounds
        tally.add("entries on channels that are not played dropped", where);
        continue;
      }
      if (cell.has_note) cell.has_note = convert_note(cell, where, limits, tally, usage);
      if (cell.has_volume && cell.volume > player::MAX_VOLUME) {
        tally.add("volume above 64 clamped to 64", where);
        cell.volume = player::MAX_VOLUME;
      }
      if (cell.has_effect) cell.has_effect = convert_effect(cell, where, limits, tally, usage);
      // Conversion may have dropped every part. Such a cell must write nothing: on channel 0 its
      // flag would be 0, the same byte that ends a row.
      if (cell.empty()) continue;
      // The channel number, from 0, shares this byte with the ENTRY bits, so it must stay below
      // them.
      std::uint8_t flag = static_cast<std::uint8_t>(c);
      if (cell.has_note) flag |= ENTRY_NOTE;
      if (cell.has_volume) flag |= ENTRY_VOLUME;
      if (cell.has_effect) flag |= ENTRY_EFFECT;
      out.push_back(flag);
      // The parts follow in a fixed order, note and instrument, volume, command and info, and only
      // the flag bits tell which are there.
      if (cell.has_note) {
        out.push_back(cell.note);
        out.push_back(cell.instrument);
      }
      if (cell.has_volume) out.push_back(cell.volume);
      if (cell.has_effect) {
        out.push_back(cell.command);
        out.push_back(cell.info);
      }
    }
    // Ends the row. Empty rows get this byte too, so the row number follows from counting the zero
    // flags.
    out.push_back(0);
  }
  return out;
}

}  // namespace s3m
