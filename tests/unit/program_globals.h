// The program's globals as the program finds them at its entry: zero-filled.
// Tests that run the player or the card driver start from here.
#pragma once

#include "gus/gus.h"
#include "player/state.h"
#include "player/tick_count.h"

inline void reset_program_globals() {
  player::state = player::PlayerState{};
  player::tick_count = 0;
  gus::card = gus::CardState{};
  gus::ports = gus::PortSet{};
}

// A first base (or member) of a fixture: the globals are reset before the
// rest of the fixture is built.
struct FreshProgramGlobals {
  FreshProgramGlobals() { reset_program_globals(); }
};
