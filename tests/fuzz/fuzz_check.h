// A broken property inside a fuzz target: say which, then abort so that
// libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  std::abort();
}

inline void require(bool holds, const std::string& what) {
  if (!holds) broken(what);
}

// An error message as the tools print it: one line, naming the file first.
inline void require_one_line_naming(const std::string& message, const std::string& file) {
  require(message.rfind(file + ":", 0) == 0, "the message does not start with '" + file + ":': " + message);
  require(message.find('\n') == std::string::npos, "the message spans lines: " + message);
}

}  // namespace fuzz
