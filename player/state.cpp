#include "player/state.h"
#include "player/tick_count.h"

namespace player {

// Zero-initialised: constant-initialised storage, no constructor runs.
PlayerState state;
volatile std::uint32_t tick_count;

}  // namespace player
