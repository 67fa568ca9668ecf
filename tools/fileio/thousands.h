// A byte count as the tools' messages show it: decimal, thousands separated
// by commas (266,636).
#pragma once

#include <cstdint>
#include <string>

namespace fileio {

inline std::string thousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace fileio
