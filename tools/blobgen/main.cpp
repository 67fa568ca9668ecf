// blobgen: makes the intro's BlobSprite, 32 x 32 additive amounts.
//   blobgen SETTINGS OUT.bin
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "blob_shape.h"
#include "tools/fileio/files.h"
#include "tools/fileio/quoted.h"

namespace {

// The ranges here repeat those in the key table of parse_settings, so a change to one needs the
// other.
constexpr const char* USAGE =
    "usage: blobgen SETTINGS OUT.bin\n"
    "Writes a 32 x 32 byte soft round blob. SETTINGS holds 'key = value' lines:\n"
    "peak (amount at the centre, 1-255) and radius (pixels, 1-16; the sprite's\n"
    "centre lies between its middle pixels). '#' starts a comment.\n";

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  // A blank string has no first character to keep, and substr would throw on npos. Stripping '\r'
  // lets files with CRLF line ends parse.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Parses the settings; on failure sets `error` to "FILE:LINE: what is wrong".
bool parse_settings(const std::string& text, const std::string& file, blobgen::BlobShape& shape,
                    std::string& error) {
  // One row per setting: the inclusive range, the BlobShape member it fills, and whether it has
  // been given, which catches both repeated and missing keys.
  struct Key {
    const char* name;
    double low, high;
    double blobgen::BlobShape::*field;
    bool seen;
  } keys[] = {{"peak", 1, 255, &blobgen::BlobShape::peak, false},
              {"radius", 1, 16, &blobgen::BlobShape::radius, false}};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string where = file + ":" + std::to_string(number) + ": ";
    // Cut before trimming, so "peak = 200 # soft" becomes "peak = 200" and a line with only a
    // comment counts as empty. Such lines still count in the line number.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "expected 'key = value', got " + fileio::quoted(line);
      return false;
    }
    const std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    Key* key = nullptr;
    for (Key& k : keys) {
      if (name == k.name) key = &k;
    }
    if (key == nullptr) {
      error = where + "unknown key " + fileio::quoted(name);
      return false;
    }
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // An empty value needs its own test, as strtod stops at once on the terminator and *end looks
    // fine. The range is written as a negated "inside" so that "nan", which strtod accepts, fails
    // it: comparisons with NaN are false.
    if (value.empty() || *end != '\0' || key->seen || !(v >= key->low && v <= key->high)) {
      error = where + fileio::quoted(name) + " must be given once, as a number from " +
              std::to_string(static_cast<int>(key->low)) + " to " +
              std::to_string(static_cast<int>(key->high)) + ", got " + fileio::quoted(value);
      return false;
    }
    shape.*key->field = v;
    key->seen = true;
  }
  // Runs after the last line, so this error names the file without a line number.
  for (const Key& k : keys) {
    if (!k.seen) {
      error = file + ": missing key " + fileio::quoted(k.name);
      return false;
    }
  }
  return true;
}

}  // namespace

// Exit status: 0 for success or help, 1 for a failure while working, 2 for wrong arguments.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string settings_path = argv[1], out_path = argv[2];
  try {
    // Comes before any reading or writing, so a mistaken output name cannot cost the user the
    // settings file.
    fileio::refuse_output_over_input(settings_path, out_path);
    blobgen::BlobShape shape;
    std::string error;
    if (!parse_settings(fileio::read_text_file(settings_path, fileio::SETTINGS_FILE), settings_path, shape, error)) {
      throw std::runtime_error(error);
    }
    fileio::write_file(out_path, blobgen::blob_sprite(shape));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "blobgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
