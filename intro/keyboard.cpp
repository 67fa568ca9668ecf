// One read of the keyboard controller's data port per frame.
#include "intro/keyboard.h"

#include "hardware/kbc.h"
#include "platform/platform.h"

namespace intro {

bool escape_pressed() { return platform::in8(hardware::PORT_KBC_DATA) == hardware::SCANCODE_ESC_MAKE; }

}  // namespace intro
