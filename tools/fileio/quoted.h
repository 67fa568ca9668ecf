// A word from an input file as error messages show it: in single quotes, at
// most 40 characters, bytes that are not printable ASCII as \xNN, so that a
// NUL or a megabyte-long line cannot garble or flood the message.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace fileio {

inline std::string quoted(std::string_view text) {
  constexpr std::size_t MAX_SHOWN = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  out += text.size() > MAX_SHOWN ? "'..." : "'";
  return out;
}

}  // namespace fileio
