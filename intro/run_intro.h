// The intro's top level: music on, mode 13h, the frame loop, music off, text
// mode.
#pragma once

namespace intro {

void run_intro();

}  // namespace intro
