/*
 * Estimates a song's playing time by walking its order list row by row without producing sound,
 * adding up each row's duration under the current speed and tempo.
 */
#include "song_length.h"

#include <set>
#include <utility>

namespace makeintro {

double song_seconds(const s3m::Module& module) {
  // Effect commands are numbered by their letter's place in the alphabet.
  constexpr int A = 1, B = 2, C = 3, S = 19, T = 20;
  int speed = module.initial_speed != 0 ? module.initial_speed : 6;
  int tempo = module.initial_tempo >= 32 ? module.initial_tempo : 125;
  double seconds = 0;
  std::set<std::pair<std::size_t, int>> played;
  std::size_t order = 0;
  int row = 0;
  while (order < module.orders.size()) {
    const std::uint8_t entry = module.orders[order];
    if (entry == s3m::ORDER_END) break;
    if (entry == s3m::ORDER_SKIP || entry >= module.patterns.size()) {
      ++order, row = 0;
      continue;
    }
    // Keyed by order position, not pattern, so a pattern listed twice counts twice. It also
    // guarantees an end, since every pass must add a new pair.
    if (!played.insert({order, row}).second) break;
    const s3m::Row& cells = module.patterns[entry].rows[row];
    int jump_order = -1, break_row = -1, delay = 0;
    for (const s3m::Cell& cell : cells) {
      if (!cell.has_effect) continue;
      if (cell.command == A && cell.info != 0) speed = cell.info;
      if (cell.command == T && cell.info >= 32) tempo = cell.info;
      if (cell.command == B) jump_order = cell.info;
      // The row is stored as two decimal digits: 0x12 means row 12, not 18.
      if (cell.command == C) break_row = (cell.info >> 4) * 10 + (cell.info & 15);
      if (cell.command == S && (cell.info >> 4) == 0xE) delay = cell.info & 15;
    }
    // A tick lasts 2.5 / tempo seconds.
    seconds += (1 + delay) * speed * 2.5 / tempo;
    // With both effects on a row, the jump picks the order and the break picks the row.
    if (jump_order >= 0 || break_row >= 0) {
      order = jump_order >= 0 ? std::size_t(jump_order) : order + 1;
      row = break_row >= 0 && break_row < s3m::ROWS_PER_PATTERN ? break_row : 0;
    } else if (++row == s3m::ROWS_PER_PATTERN) {
      ++order, row = 0;
    }
  }
  return seconds;
}

}  // namespace makeintro
