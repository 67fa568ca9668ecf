// contact-sheet: lays rendered frames out as a labelled grid in one PNG,
// thinned evenly to a readable number of tiles.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet.h"
#include "tools/fileio/files.h"
#include "tools/fileio/png.h"

namespace {

constexpr const char* USAGE = R"(usage: contact-sheet [options] --out SHEET.png FRAME.png...

Lays the frames out in their given order as a grid of shrunk tiles, each with
a label under it. Frames named frame_XXXXX.png (as intro-render writes them)
are labelled with their tick, XXXXXh; others with their position from 0.
When there are more frames than tiles, frames are picked evenly, the first
and the last always among them.

  --out FILE     the sheet to write (PNG)
  --tiles N      at most this many tiles (default 36)
  --columns N    tiles per row (default 6)
  --shrink N     each frame reduced N times in both directions, 1..8 (default 2)
  --help         this text
)";

// A type of its own lets main answer command-line mistakes with exit status 2, while failures in
// the work itself give 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts plain decimal digits only, so signs and spaces are refused. The six-character limit
// keeps n at or below 999999, which cannot overflow an int before the range test.
int parse_count(const std::string& name, const std::string& value, int low, int high) {
  int n = 0;
  if (value.empty() || value.size() > 6) throw UsageError(name + ": '" + value + "' is not a number");
  for (char c : value) {
    if (c < '0' || c > '9') throw UsageError(name + ": '" + value + "' is not a number");
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) {
    throw UsageError(name + ": " + value + " is not " + std::to_string(low) + ".." + std::to_string(high));
  }
  return n;
}

std::string label_for(const std::string& path, std::size_t index) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string prefix = "frame_", suffix = ".png";
  // The exact length is tested first, so the suffix position and the five-character substring
  // below are always within the name.
  if (name.size() == prefix.size() + 5 + suffix.size() && name.rfind(prefix, 0) == 0 &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string digits = name.substr(prefix.size(), 5);
    // The digits are copied as text, not converted: frame_04000.png gives 04000h, leading zero
    // kept. A name with a non-hex character there falls through to the position label.
    if (digits.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos) return digits + "h";
  }
  return std::to_string(index);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int tiles = 36;
  SheetLayout layout;
  std::vector<std::string> inputs;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i], value;
      // Help ends the program as soon as it is reached, so later arguments go unchecked, but an
      // error in an earlier one is reported instead.
      if (arg == "--help" || arg == "-h") {
        std::fputs(USAGE, stdout);
        return 0;
      }
      // Anything not starting with two dashes is a frame path, and the order of these paths is the
      // order on the sheet.
      if (arg.rfind("--", 0) != 0) {
        inputs.push_back(arg);
        continue;
      }
      const auto eq = arg.find('=');
      // Both --tiles=9 and --tiles 9 are taken. Only the first equals sign splits, so a file name
      // after it may contain more of them.
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      } else if (arg == "--out" || arg == "--tiles" || arg == "--columns" || arg == "--shrink") {
        // The next argument is consumed as the value whatever it looks like, even if it starts
        // with dashes.
        if (i + 1 == argc) throw UsageError(arg + " needs a value");
        value = argv[++i];
      }
      if (arg == "--out") {
        if (value.empty()) throw UsageError("--out needs a file name");
        out = value;
      } else if (arg == "--tiles") {
        tiles = parse_count(arg, value, 1, 10000);
      } else if (arg == "--columns") {
        layout.columns = parse_count(arg, value, 1, 100);
      } else if (arg == "--shrink") {
        layout.shrink = parse_count(arg, value, 1, 8);
      } else {
        throw UsageError("unknown option " + arg + " (see --help)");
      }
    }
    if (out.empty()) throw UsageError("--out SHEET.png is required (see --help)");
    if (inputs.empty()) throw UsageError("no frames given (see --help)");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "contact-sheet: %s\n", e.what());
    return 2;
  }

  try {
    // Every input is compared with the output before anything is read or written, including frames
    // that thinning will leave out.
    for (const std::string& input : inputs) fileio::refuse_output_over_input(input, out);
    std::vector<Tile> picked;
    // k is the index in the full input list, so a position label tells where the frame stood
    // before thinning. Only picked frames are decoded, which limits memory to the tiles shown.
    for (std::size_t k : thin(inputs.size(), static_cast<std::size_t>(tiles))) {
      picked.push_back({fileio::read_png_rgb(inputs[k]), label_for(inputs[k], k)});
    }
    fileio::write_rgb_png(out, make_sheet(picked, layout));
    std::fprintf(stderr, "contact-sheet: %zu of %zu frames on %s\n", picked.size(), inputs.size(), out.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "contact-sheet: %s\n", e.what());
    return 1;
  }
}
