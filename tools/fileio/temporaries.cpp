#include "tools/fileio/temporaries.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace fileio {

namespace {

// The handler may allocate nothing and take no lock: the paths live in fixed
// slots, each claimed and given back by its state alone.
enum : int { FREE, FILLING, HELD };
constexpr std::size_t SLOTS = 32;      // a run writes a few outputs at a time
constexpr std::size_t PATH_BYTES = 4096;

struct Slot {
  std::atomic<int> state{FREE};
  char path[PATH_BYTES];
};
std::array<Slot, SLOTS> slots;
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 3> SIGNALS{SIGINT, SIGTERM, SIGHUP};

extern "C" void on_signal(int signal) {
  const int saved = errno;
  for (Slot& slot : slots) {
    if (slot.state.load() == HELD) ::unlink(slot.path);
  }
  errno = saved;
  // The handler was reset to the default on entry (SA_RESETHAND): the signal,
  // raised again, ends the program once the handler returns.
  std::raise(signal);
}

}  // namespace

void remove_temporaries_on_signals() {
  for (const int signal : SIGNALS) {
    struct sigaction before {};
    ::sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;  // nohup, or a background job's SIGINT
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : SIGNALS) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

HeldTemporary::HeldTemporary(const std::string& path) {
  // A path too long for a slot, or no slot free, is left to the normal way:
  // removed by its owner unless the program is interrupted.
  if (path.size() >= PATH_BYTES) return;
  for (std::size_t i = 0; i < SLOTS; ++i) {
    int expected = FREE;
    if (slots[i].state.compare_exchange_strong(expected, FILLING)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].state.store(HELD);
      slot_ = i;
      return;
    }
  }
}

void HeldTemporary::let_go() {
  if (slot_ == NONE) return;
  slots[slot_].state.store(FREE);
  slot_ = NONE;
}

}  // namespace fileio
