// Shared fixture of the card tests: an emulated PC bound to the platform calls,
// its port trace read back as a list of accesses, and the driver's and the
// player's globals put back to their zero start.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gus/gus.h"
#include "gus/registers.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/state.h"
#include "program_globals.h"

namespace gus_test {

// Gives the card tests an emulated machine and turns its port trace into text they can compare.
// CardMachine starts from fresh globals, binds the machine to the platform calls and collects the
// trace; take_trace hands out what has gathered and empties it, with parse_trace splitting the
// text into Access records. card_events then names those records relative to a base port. It
// remembers the selected register only within one call, so a trace should be cut where the next
// register access begins with a select.
struct Access {
  bool out;
  std::uint16_t port;
  std::uint32_t value;
  bool word;
};

inline std::vector<Access> parse_trace(const std::string& text) {
  std::vector<Access> accesses;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long when;
    // Room for three letters and the terminator, which is why the scan limits the direction to
    // %3s.
    char direction[4], width;
    unsigned port, value;
    // Lines that do not yield all five fields are skipped.
    if (std::sscanf(line.c_str(), "%llu %3s %X %X %c", &when, direction, &port, &value, &width) != 5) continue;
    accesses.push_back({direction[0] == 'o', static_cast<std::uint16_t>(port), value, width == 'w'});
  }
  return accesses;
}

// The default setting names port 240 whatever base is passed; the bank tests put the card at 220h
// and still expect it to be found there.
inline pc::MachineConfig card_config(std::uint16_t base = 0x240, std::uint32_t dram_kb = 1024,
                                     std::vector<std::string> environment = {"ULTRASND=240,3,3,5,5"}) {
  pc::MachineConfig config;
  config.environment = std::move(environment);
  config.gus = {true, base, dram_kb};
  return config;
}

inline pc::MachineConfig no_card_config() {
  pc::MachineConfig config;
  config.gus.present = false;
  return config;
}

class CardMachine : private FreshProgramGlobals {
 public:
  explicit CardMachine(pc::MachineConfig config)
      : machine_(std::make_unique<pc::Machine>(std::move(config))), binding_(*machine_) {
    // Done in the body because trace_ is the last member and does not exist yet while the others
    // are initialised.
    machine_->set_trace(&trace_);
  }
  pc::Machine& machine() { return *machine_; }
  // Dereferences the pointer unchecked, so it is meant for a machine configured with a card.
  pc::GusCard& card() { return *machine_->gus(); }

  // Accesses since the last call.
  std::vector<Access> take_trace() {
    const std::string text = trace_.str();
    trace_.str("");
    return parse_trace(text);
  }

  // A channel record that restarts on tick 0.
  static player::ChannelState& channel(int n) { return player::state.channels[n]; }

 private:
  // The order matters: the binding takes a reference to the machine, so it must be built after it
  // and destroyed before it.
  std::unique_ptr<pc::Machine> machine_;
  platform::host::MachineBinding binding_;
  std::ostringstream trace_;
};

// The trace in the card's terms, one event a line: "mix 09", "latch C1",
// "regctl 05", "voice 1F", "09=0000" (16-bit), "0D=03", "09.low=00",
// "read 89", "irqstatus", "dram 80" / "dramread", "delay" (7 reads of 300h).
inline std::vector<std::string> card_events(const std::vector<Access>& accesses, std::uint16_t base) {
  std::vector<std::string> events;
  char text[32];
  int selected = -1;
  int delay_reads = 0;
  for (const Access& a : accesses) {
    if (!a.out && a.port == gus::PORT_DELAY) {
      // Other accesses do not reset the count, and a run short of DELAY_READS leaves no event.
      if (++delay_reads == gus::DELAY_READS) {
        events.push_back("delay");
        delay_reads = 0;
      }
      continue;
    }
    const int offset = a.port - base;
    if (a.out) {
      switch (offset) {
        case gus::PORT_MIX_CONTROL: std::snprintf(text, sizeof text, "mix %02X", a.value); break;
        case gus::PORT_CONTROL_LATCH: std::snprintf(text, sizeof text, "latch %02X", a.value); break;
        case gus::PORT_REGISTER_CONTROL: std::snprintf(text, sizeof text, "regctl %02X", a.value); break;
        case gus::PORT_VOICE_SELECT: std::snprintf(text, sizeof text, "voice %02X", a.value); break;
        // A select makes no event of its own; its number appears in the data event that follows,
        // so 4Ch and then 07h reads "4C=07".
        case gus::PORT_REGISTER_SELECT: selected = static_cast<int>(a.value); continue;
        case gus::PORT_DATA_LOW:
          if (a.word) {
            std::snprintf(text, sizeof text, "%02X=%04X", selected, a.value);
          } else {
            std::snprintf(text, sizeof text, "%02X.low=%02X", selected, a.value);
          }
          break;
        case gus::PORT_DATA_HIGH: std::snprintf(text, sizeof text, "%02X=%02X", selected, a.value); break;
        case gus::PORT_DRAM_DATA: std::snprintf(text, sizeof text, "dram %02X", a.value); break;
        // Ports outside this base land here with their full address, so stray accesses show up in
        // the list.
        default: std::snprintf(text, sizeof text, "out %X %X", a.port, a.value);
      }
    } else {
      switch (offset) {
        case gus::PORT_IRQ_STATUS: std::snprintf(text, sizeof text, "irqstatus"); break;
        case gus::PORT_DATA_HIGH: std::snprintf(text, sizeof text, "read %02X", selected); break;
        case gus::PORT_DRAM_DATA: std::snprintf(text, sizeof text, "dramread"); break;
        default: std::snprintf(text, sizeof text, "in %X", a.port);
      }
    }
    events.emplace_back(text);
  }
  return events;
}

}  // namespace gus_test
