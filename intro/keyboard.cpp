// One read of the keyboard controller's data port per frame.
#include "intro/keyboard.h"

#include "platform/platform.h"

namespace intro {

bool escape_pressed() { return platform::in8(PORT_KBC_DATA) == SCANCODE_ESC_MAKE; }

}  // namespace intro
