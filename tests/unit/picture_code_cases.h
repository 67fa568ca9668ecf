// Pixel-code streams that exercise the fast picture decoder where it differs
// from a byte-by-byte one, and that byte-by-byte decoder itself. Shared by the
// host tests and the 32-bit check of the DOS build's assembly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture_cases {

constexpr std::uint32_t FRAME = 64000;

struct Case {
  std::string what;
  std::vector<std::uint8_t> codes;
};

// Appends codes that advance the output from `from` to `to` (runs of 63 of
// alternating colours 0 and 9, then one shorter run): returns `to`.
inline std::uint32_t fill_to(std::vector<std::uint8_t>& codes, std::uint32_t from, std::uint32_t to) {
  std::uint8_t value = 9;
  while (to - from >= 63) {
    codes.insert(codes.end(), {0xFF, value});
    value = value == 0 ? 9 : 0;
    from += 63;
  }
  if (to > from) codes.insert(codes.end(), {static_cast<std::uint8_t>(0xC0 + (to - from)), 3});
  return to;
}

// The table of cases: every run length 0-63 of colour 0 and of another
// colour at every destination alignment 0-3, next to literals 00h and BFh;
// the last run ending exactly at pixel 64,000; literals after the last run;
// a run crossing pixel 64,000 (cut there); codes that end before the frame;
// a run code without its value; literals only; runs of zero length.
inline std::vector<Case> table() {
  std::vector<Case> cases;
  for (int length = 0; length < 64; ++length) {
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x2A}}) {
      for (int align = 0; align < 4; ++align) {
        Case c{"run of " + std::to_string(length) + " x " + std::to_string(value) + " at alignment " +
                   std::to_string(align),
               {}};
        std::uint32_t at = 0;
        for (int k = 0; k < align; ++k, ++at) c.codes.push_back(0x01);
        c.codes.insert(c.codes.end(), {static_cast<std::uint8_t>(0xC0 + length), value, 0x00, 0xBF});
        at += length + 2;
        // The same run again late in the frame, where the fast steps stop.
        at = fill_to(c.codes, at, 63900 + align);
        c.codes.insert(c.codes.end(), {static_cast<std::uint8_t>(0xC0 + length), value, 0xBF, 0x00});
        at += length + 2;
        fill_to(c.codes, at, FRAME);
        cases.push_back(c);
      }
    }
  }
  {
    Case c{"last run ends exactly at pixel 64000", {}};
    fill_to(c.codes, fill_to(c.codes, 0, 63937), FRAME);
    c.codes.insert(c.codes.end(), {0x05, 0xC3, 0x07});  // not consumed
    cases.push_back(c);
  }
  {
    Case c{"literals after the last run", {}};
    fill_to(c.codes, 0, 63990);
    for (int k = 0; k < 10; ++k) c.codes.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 0x00 : 0xBF));
    cases.push_back(c);
  }
  {
    Case c{"a run crossing pixel 64000 is cut", {}};
    fill_to(c.codes, 0, 63980);
    c.codes.insert(c.codes.end(), {0xFF, 0x00, 0x04, 0x04});
    cases.push_back(c);
  }
  {
    Case c{"the stop exactly 64 pixels before the end", {}};
    fill_to(c.codes, 0, FRAME - 64);
    c.codes.insert(c.codes.end(), {0xC0, 0x08, 0xFF, 0x00, 0x01});  // a zero run at the stop
    cases.push_back(c);
  }
  {
    Case c{"codes that end before the frame does", {}};
    fill_to(c.codes, 0, 30001);
    c.codes.insert(c.codes.end(), {0x00, 0x11});
    cases.push_back(c);
  }
  {
    Case c{"a run code without its value at the end", {}};
    fill_to(c.codes, 0, 1000);
    c.codes.push_back(0xC5);
    cases.push_back(c);
  }
  {
    Case c{"literals only", std::vector<std::uint8_t>(FRAME + 5, 0)};
    for (std::uint32_t k = 0; k < c.codes.size(); ++k) c.codes[k] = static_cast<std::uint8_t>(k % 0xC0);
    cases.push_back(c);
  }
  {
    Case c{"zero-length runs around every other code", {}};
    std::uint32_t at = 0;
    for (int k = 0; at < 63000; ++k) {
      c.codes.insert(c.codes.end(), {0xC0, static_cast<std::uint8_t>(k)});
      if (k % 3 == 0) {
        c.codes.push_back(static_cast<std::uint8_t>(k % 0xC0));
        ++at;
      } else {
        c.codes.insert(c.codes.end(), {static_cast<std::uint8_t>(0xC0 + k % 64), static_cast<std::uint8_t>(k % 5)});
        at += k % 64;
      }
    }
    fill_to(c.codes, at, FRAME);
    cases.push_back(c);
  }
  return cases;
}

// Byte by byte: returns the code bytes consumed; with a layer, colour 0 takes
// the layer's byte.
inline std::uint32_t decode(const std::vector<std::uint8_t>& codes, std::uint8_t* frame,
                            const std::uint8_t* layer = nullptr) {
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  while (out < FRAME && in < codes.size()) {
    const std::uint8_t code = codes[in++];
    std::uint32_t length = 1;
    std::uint8_t value = code;
    if (code >= 0xC0) {
      if (in == codes.size()) break;
      value = codes[in++];
      length = code & 0x3F;
    }
    for (std::uint32_t k = 0; k < length && out < FRAME; ++k, ++out) {
      frame[out] = (layer != nullptr && value == 0) ? layer[out] : value;
    }
  }
  return in;
}

// The pixels the codes decode to (those past the last code are left to the
// decoder's own choice).
inline std::uint32_t decoded_pixels(const std::vector<std::uint8_t>& codes) {
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  while (out < FRAME && in < codes.size()) {
    const std::uint8_t code = codes[in++];
    if (code < 0xC0) {
      ++out;
    } else if (in < codes.size()) {
      ++in;
      out += code & 0x3F;
    }
  }
  return out < FRAME ? out : FRAME;
}

}  // namespace picture_cases
