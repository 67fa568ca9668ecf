// Reads the settings file, naming the file and line of anything it refuses.
#include "settings.h"

#include <climits>
#include <cstdlib>
#include <sstream>

#include "tools/fileio/quoted.h"

namespace glyphsheet {

namespace {

// Returns the text between the first and last character that is not a space, tab or carriage
// return, so lines with CRLF ends parse like plain ones. A string of nothing but those gives "".
std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Accepts a value only if strtol reads it to its end: "12px" stops at 'p' and is refused. A number
// too big for long comes back as the type's limit and fails the range test. `out` is written on
// success alone.
bool parse_int(const std::string& value, int low, int high, int& out) {
  if (value.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(value.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// One row per whole-number key: its inclusive range and the member it fills, so a new key needs a
// row here and a field in Settings but no new parsing code.
struct IntKey {
  const char* name;
  int low, high;
  int Settings::*field;
};

constexpr IntKey INT_KEYS[] = {
    {"pixel_size", 4, 200, &Settings::pixel_size},
    {"baseline", 0, 27, &Settings::baseline},
    {"padding", 0, 20, &Settings::padding},
};

}  // namespace

bool parse_settings(const std::string& text, const std::string& file_name, Settings& settings,
                    std::string& error) {
  // Filled in place of the caller's `settings`, which is assigned after the last check, so a
  // refused file leaves it as it was.
  Settings parsed;
  bool seen_font = false;
  bool seen_int[std::size(INT_KEYS)] = {};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  const auto fail = [&](const std::string& what) {
    // Line 0 stands for the file as a whole (a key that never appeared).
    error = file_name;
    if (number > 0) error.append(":").append(std::to_string(number));
    error.append(": ").append(what);
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const auto hash = line.find('#');
    // The cut is made at the first '#' wherever it stands, so no value, the font path included,
    // can contain one.
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) return fail("expected 'key = value', got " + fileio::quoted(line));
    // Splitting at the first '=' leaves later ones in the value: "font = a=b.ttf" gives the path
    // "a=b.ttf".
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "font") {
      if (seen_font) return fail("'font' given twice");
      if (value.empty()) return fail("'font' needs a path");
      parsed.font_path = value;
      seen_font = true;
      continue;
    }
    bool known = false;
    for (std::size_t k = 0; k < std::size(INT_KEYS); ++k) {
      if (key != INT_KEYS[k].name) continue;
      known = true;
      if (seen_int[k]) return fail(fileio::quoted(key) + " given twice");
      if (!parse_int(value, INT_KEYS[k].low, INT_KEYS[k].high, parsed.*INT_KEYS[k].field)) {
        return fail(fileio::quoted(key) + " must be a whole number from " + std::to_string(INT_KEYS[k].low) +
                    " to " + std::to_string(INT_KEYS[k].high) + ", got " + fileio::quoted(value));
      }
      seen_int[k] = true;
    }
    if (!known) return fail("unknown key " + fileio::quoted(key));
  }
  // The missing keys belong to no line, so the messages below name the file alone.
  number = 0;
  if (!seen_font) return fail("missing key 'font'");
  for (std::size_t k = 0; k < std::size(INT_KEYS); ++k) {
    if (!seen_int[k]) return fail(std::string("missing key '") + INT_KEYS[k].name + "'");
  }
  settings = parsed;
  return true;
}

}  // namespace glyphsheet
