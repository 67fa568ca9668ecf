// Temporary files that an interrupted run takes away. Every temporary an
// output is written to is held here while it exists; a program that calls
// remove_temporaries_on_signals() at its start then has SIGINT, SIGTERM and
// SIGHUP remove them all before it ends by that signal, as it would have
// without a handler. A signal the program was started to ignore stays
// ignored.
#pragma once

#include <cstddef>
#include <string>

namespace fileio {

void remove_temporaries_on_signals();

// Holds `path` among the temporaries from construction to destruction (or
// let_go()). Keep it until the file is renamed into place or removed: a
// signal in between removes a file that is no longer there, which is
// harmless.
class HeldTemporary {
 public:
  explicit HeldTemporary(const std::string& path);
  ~HeldTemporary() { let_go(); }
  HeldTemporary(const HeldTemporary&) = delete;
  HeldTemporary& operator=(const HeldTemporary&) = delete;

  void let_go();

 private:
  static constexpr std::size_t NONE = ~std::size_t{0};
  std::size_t slot_ = NONE;
};

}  // namespace fileio
