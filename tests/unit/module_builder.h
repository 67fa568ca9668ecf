// Small hand-made modules for the player's tests, and a fixture that loads one
// into the player on an emulated PC.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gus/gus.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/clock.h"
#include "player/loader.h"
#include "player/state.h"
#include "player/tick_count.h"
#include "program_globals.h"

namespace player_test {

// One channel entry of a packed row; -1 leaves a part out.
struct Cell {
  int row = 0;
  int channel = 0;
  int note = -1;  // note byte (0xFF none, 0xFE cut) together with `instrument`
  int instrument = 0;
  int volume = -1;
  int effect = -1;  // effect byte together with `param`
  int param = 0;
};

// Note byte for octave o, semitone s.
constexpr int note(int octave, int semitone) { return octave << 4 | semitone; }

struct Instrument {
  std::uint32_t rate_constant = 0x10000;
  std::uint32_t sample_start = 64u << 9;
  std::uint32_t loop_start = 64u << 9;
  std::uint32_t loop_end = (70u << 9) | 0x1FF;
  std::uint8_t volume_and_loop = 64;
  std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8};
};

inline constexpr int ORDER_SKIP = -2, ORDER_END = -1;

struct ModuleBuilder {
  std::uint8_t dram_needed = 1;
  std::uint8_t channel_count = 4;
  std::uint8_t tempo = 128;
  std::uint8_t speed = 4;
  std::uint8_t global_volume = 64;
  std::uint8_t flags = 0;  // player::flag bits
  // Module channel i plays record i (pan 7) for i < channel_count; the rest are not played.
  std::uint16_t channel_settings[32];
  std::vector<Instrument> instruments{Instrument{}};
  std::vector<int> orders{0, ORDER_END};  // pattern index, ORDER_SKIP or ORDER_END
  std::vector<std::vector<Cell>> patterns{{}};

  ModuleBuilder() {
    for (int i = 0; i < 32; ++i) channel_settings[i] = i < 4 ? static_cast<std::uint16_t>(i << 8 | 7) : 0xFF07;
  }

  static std::vector<std::uint8_t> pack(const std::vector<Cell>& cells) {
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < 64; ++r) {
      for (const Cell& c : cells) {
        if (c.row != r) continue;
        std::uint8_t flag = static_cast<std::uint8_t>(c.channel & 0x1F);
        if (c.note >= 0) flag |= 0x20;
        if (c.volume >= 0) flag |= 0x40;
        if (c.effect >= 0) flag |= 0x80;
        rows.push_back(flag);
        if (c.note >= 0) {
          rows.push_back(static_cast<std::uint8_t>(c.note));
          rows.push_back(static_cast<std::uint8_t>(c.instrument));
        }
        if (c.volume >= 0) rows.push_back(static_cast<std::uint8_t>(c.volume));
        if (c.effect >= 0) {
          rows.push_back(static_cast<std::uint8_t>(c.effect));
          rows.push_back(static_cast<std::uint8_t>(c.param));
        }
      }
      rows.push_back(0);
    }
    rows.push_back(0);  // bytes after row 63 are never read
    rows.push_back(0);
    return rows;
  }

  std::vector<std::uint8_t> body() const {
    std::vector<std::uint8_t> b(72);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
      b[at] = static_cast<std::uint8_t>(v);
      b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      put16(at, v & 0xFFFF);
      put16(at + 2, v >> 16);
    };
    b[0] = dram_needed;
    b[1] = channel_count;
    b[2] = static_cast<std::uint8_t>(instruments.size());
    b[3] = static_cast<std::uint8_t>(orders.size());
    b[4] = tempo;
    b[5] = speed;
    b[6] = global_volume;
    b[7] = flags;
    for (int i = 0; i < 32; ++i) put16(8 + 2 * i, channel_settings[i]);
    const std::size_t records = b.size();
    b.resize(records + 23 * instruments.size() + 4 * orders.size());
    std::vector<std::uint32_t> pattern_offsets;
    for (const auto& p : patterns) {
      const std::vector<std::uint8_t> packed = pack(p);
      pattern_offsets.push_back(static_cast<std::uint32_t>(b.size()));
      b.push_back(0);
      b.push_back(0);
      put16(b.size() - 2, static_cast<std::uint32_t>(packed.size()));
      b.insert(b.end(), packed.begin(), packed.end());
    }
    for (std::size_t k = 0; k < instruments.size(); ++k) {
      const Instrument& in = instruments[k];
      const std::size_t at = records + 23 * k;
      put32(at, static_cast<std::uint32_t>(b.size()));
      put32(at + 4, in.rate_constant);
      put32(at + 8, in.sample_start);
      put32(at + 12, in.loop_start);
      put32(at + 16, in.loop_end);
      put16(at + 20, static_cast<std::uint32_t>(in.data.size()));
      b[at + 22] = in.volume_and_loop;
      b.insert(b.end(), in.data.begin(), in.data.end());
    }
    const std::size_t list = records + 23 * instruments.size();
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const int o = orders[i];
      put32(list + 4 * i, o == ORDER_SKIP ? 0xFFFFFFFEu : o == ORDER_END ? 0xFFFFFFFFu : pattern_offsets[o]);
    }
    return b;
  }

  std::vector<std::uint8_t> image() const {
    std::vector<std::uint8_t> b = body();
    std::vector<std::uint8_t> img(28 + b.size());
    img[24] = static_cast<std::uint8_t>(b.size());
    img[25] = static_cast<std::uint8_t>(b.size() >> 8);
    img[26] = static_cast<std::uint8_t>(b.size() >> 16);
    std::copy(b.begin(), b.end(), img.begin() + 28);
    return img;
  }
};

// A machine bound to the platform calls and a player state cleared to its
// zero-filled start, as the program finds it.
class PlayerFixture : public ::testing::Test, private FreshProgramGlobals {
 protected:
  explicit PlayerFixture(const pc::MachineConfig& machine_config = no_card())
      : machine_(machine_config), binding_(machine_) {}

  static pc::MachineConfig no_card() {
    pc::MachineConfig c;
    c.gus.present = false;
    return c;
  }
  static pc::MachineConfig card_with(std::uint32_t dram_kb) {
    pc::MachineConfig c;
    c.gus.dram_kb = dram_kb;
    return c;
  }

  // Loads `module` as player_start does (period 1, card detected and reset),
  // without touching the timer; master volume 255.
  void load(const ModuleBuilder& module) {
    detect_card();
    load_body(module);
  }
  void detect_card() {
    for (player::ChannelState& c : player::state.channels) c.period = 1;
    gus::gus_detect();
    gus::gus_reset_card();
  }
  void load_body(const ModuleBuilder& module) {
    body_ = module.body();
    player::load_module(body_.data(), pattern_area_.data());
    player::state.master_volume = 255;
  }

  // Runs tracker ticks (without the interrupt around them); `each` sees the state after each.
  template <typename F>
  void run_ticks(int count, F each) {
    for (int i = 0; i < count; ++i) {
      player::tracker_tick();
      each();
    }
  }
  void run_ticks(int count) {
    run_ticks(count, [] {});
  }
  // Runs ticks until `rows` rows have been decoded (the first tick of the next row not run).
  void run_rows(int rows) { run_ticks(rows * player::state.speed); }

  player::ChannelState& channel(int r) { return player::state.channels[r]; }

  pc::Machine machine_;
  platform::host::MachineBinding binding_;
  std::vector<std::uint8_t> body_;
  std::vector<std::uint8_t> pattern_area_ = std::vector<std::uint8_t>(player::PATTERN_AREA_BYTES);
};

}  // namespace player_test
