// The keyboard as the intro sees it: the last scan code at the keyboard
// controller's data port, sampled once per frame (the runtime drops the
// keyboard interrupt, so nothing else reads it).
#pragma once

namespace intro {

// Reads port 60h once; true when it holds the make code of ESC (its release
// code, 81h, does not count).
bool escape_pressed();

}  // namespace intro
