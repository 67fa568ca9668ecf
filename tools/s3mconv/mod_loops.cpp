/*
 * Replaces pattern loops by extra patterns and order entries. Each pattern is first searched for a
 * single loop that can be written out, and gets two altered copies appended. A new order list then
 * names the copies in place of the looped pattern. The module's orders and jumps change only once
 * the result is known to fit, so giving up just means dropping the copies.
 */
#include "mod_loops.h"

#include <optional>
#include <string>
#include <vector>

namespace s3m::mod {
namespace {

constexpr std::uint8_t CMD_B = 2, CMD_C = 3, CMD_S = 19;
constexpr unsigned LOOP = 0xB;
constexpr std::size_t MAX_ORDERS = 255;  // with the end marker

bool is_loop(const Cell& c) { return c.has_effect && c.command == CMD_S && c.info >> 4 == LOOP; }

void clear_effect(Cell& c) {
  c.has_effect = false;
  c.command = c.info = 0;
}

// Rows `start` to `end` inclusive; `count` (1..15) is the number of repeats after the first pass.
struct Loop {
  unsigned start = 0, end = 0, count = 0, channel = 0;
};

// The pattern's one loop, if it has exactly one it can write out.
std::optional<Loop> loop_of(const Pattern& p, unsigned index, WarningTally& tally) {
  std::optional<Loop> found;
  // Starts are kept per channel, and a loop end with no start mark before it goes back to row 0.
  std::vector<unsigned> starts(CHANNEL_SLOTS, 0);
  for (unsigned r = 0; r < ROWS_PER_PATTERN; ++r) {
    for (unsigned c = 0; c < CHANNEL_SLOTS; ++c) {
      const Cell& cell = p.rows[r][c];
      if (!is_loop(cell)) continue;
      if ((cell.info & 0xF) == 0) {
        starts[c] = r;
        continue;
      }
      const Place where{-1, static_cast<int>(index), static_cast<int>(r), static_cast<int>(c + 1), -1};
      if (found) {
        tally.add("MOD pattern loops: a pattern with more than one loop end plays each once", where,
                  {"A pattern with more than one loop (E6x) plays each loop once",
                   "Write the repeats out as patterns in the order list"});
        return std::nullopt;
      }
      // The written-out copy needs its own break on this row, which another jump there would
      // compete with.
      for (const Cell& other : p.rows[r]) {
        if (other.has_effect && (other.command == CMD_B || other.command == CMD_C)) {
          tally.add("MOD pattern loops: a loop end on a row that also jumps plays once", where,
                    {"A loop end (E6x) on a row that also jumps or breaks plays once",
                     "Move the jump or break to another row"});
          return std::nullopt;
        }
      }
      found = Loop{starts[c], r, cell.info & 0xFu, c};
    }
  }
  return found;
}

}  // namespace

void unroll_pattern_loops(Module& m, WarningTally& tally) {
  struct Written {
    unsigned repeat = 0, rest = 0, count = 0;
  };
  std::vector<std::optional<Written>> written(m.patterns.size());
  const std::size_t original = m.patterns.size();
  // Stops at the original count, since the list grows inside the loop.
  for (std::size_t p = 0; p < original; ++p) {
    const std::optional<Loop> loop = loop_of(m.patterns[p], static_cast<unsigned>(p), tally);
    if (!loop) continue;
    // Up to the loop's end, then on to the loop's start in the next entry.
    Pattern repeat = m.patterns[p];
    Pattern rest = m.patterns[p];
    for (Pattern* q : {&repeat, &rest}) {
      for (auto& row : q->rows) {
        for (Cell& c : row) {
          if (is_loop(c)) clear_effect(c);
        }
      }
    }
    Cell& jump = repeat.rows[loop->end][loop->channel];
    jump.has_effect = true;
    jump.command = CMD_C;
    // A break's row is written in decimal digits: row 12 becomes 12h, not 0Ch.
    jump.info = static_cast<std::uint8_t>((loop->start / 10) << 4 | loop->start % 10);
    written[p] = Written{static_cast<unsigned>(m.patterns.size()), static_cast<unsigned>(m.patterns.size() + 1),
                         loop->count};
    m.patterns.push_back(repeat);
    m.patterns.push_back(rest);
  }

  std::vector<std::uint8_t> orders;
  std::vector<std::uint8_t> new_position(m.orders.size());
  for (std::size_t i = 0; i < m.orders.size(); ++i) {
    // Capped only to fit a byte; a list that long is rejected below, before any position is used.
    new_position[i] = static_cast<std::uint8_t>(std::min<std::size_t>(orders.size(), 0xFF));
    const std::uint8_t o = m.orders[i];
    if (o < written.size() && written[o]) {
      // `count` entries that break back, then one that plays on: E62 gives repeat, repeat, rest,
      // so the looped rows sound three times.
      orders.insert(orders.end(), written[o]->count, static_cast<std::uint8_t>(written[o]->repeat));
      orders.push_back(static_cast<std::uint8_t>(written[o]->rest));
    } else {
      orders.push_back(o);
    }
  }
  // The extra one is for the end marker, which is not in the list yet.
  if (orders.size() + 1 > MAX_ORDERS || m.patterns.size() > 0xFE) {
    tally.add("MOD pattern loops: written out they pass the player's 255 order entries; each plays once", Place{},
              {"The pattern loops (E6x) play once each: written out they would pass 255 order entries",
               "Use fewer or shorter loops, or write the repeats out as patterns"});
    m.patterns.resize(original);
    return;
  }
  // A written-out loop adds at least one entry, so equal lengths mean no position moved.
  if (orders.size() == m.orders.size()) return;
  // Order jumps name entries by position: where they are now.
  for (auto& p : m.patterns) {
    for (auto& row : p.rows) {
      for (Cell& c : row) {
        // With orders {0, 1} and E62 in pattern 0, the list becomes {2, 2, 3, 1} and B01 becomes
        // B03.
        if (c.has_effect && c.command == CMD_B && c.info < new_position.size()) c.info = new_position[c.info];
      }
    }
  }
  m.orders = orders;
}

}  // namespace s3m::mod
