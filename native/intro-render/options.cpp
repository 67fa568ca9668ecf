// Parsing and validating intro-render's options.
#include "options.h"

#include <algorithm>
#include <cctype>

namespace render {

const char* const USAGE = R"(usage: intro-render [options]

Runs the whole intro, from the program's entry to its exit, on the emulated PC
and writes what it showed and played. The exit code is the program's.

  --out DIR           directory for the frames and console.txt (created if needed)
  --frames all|T,T,.. which frames to write as DIR/frame_XXXXX.png: every frame
                      shown, or for each hex tick T the first frame shown whose
                      tick_count (read at the start of the frame) is at or past T.
                      XXXXX is that tick_count in five upper-case hex digits.
                      Needs --out. Without --frames no PNG is made.
  --wav FILE          the card's stereo 44.1 kHz 16-bit mix as a WAV file
  --trace FILE        every port access: <time> <in|out> <port> <value> <b|w>
  --keys TIME:CODE,.. scancodes that appear at port 60h at TIME (input clocks of
                      the 1,193,182 Hz timer); e.g. 200000:0x01 presses ESC
  --gus none|BASE,KB  the card: none, or its port base in hex and its memory in
                      KB (1..1024); default 240,1024
  --env NAME=VALUE    an environment variable; repeatable. Any --env replaces the
                      whole default environment ULTRASND=240,3,3,5,5, so give
                      --env ULTRASND=... again when you want it kept
  --module FILE       play this module image (28-byte prefix and body, as s3mconv
                      writes it) instead of the embedded one
  --help              this text

Numbers: TIME and CODE are decimal, or hex with a 0x prefix or an h suffix
(0x1F, 1Fh, 31). Frame ticks and the card's BASE are hex (4000, 0x4000, 4000h).
Options take their value as the next argument or after '=' (--out=DIR).
)";

namespace {

std::uint64_t parse_digits(const std::string& digits, int base, const std::string& text, const std::string& what,
                           std::uint64_t max) {
  if (digits.empty()) throw UsageError(what + ": '" + text + "' is not a number");
  std::uint64_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    } else {
      throw UsageError(what + ": '" + text + "' is not a " + (base == 16 ? "hex" : "decimal") + " number");
    }
    if (value > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
      throw UsageError(what + ": '" + text + "' is too large (at most " + std::to_string(max) + ")");
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return value;
}

bool has_hex_prefix(const std::string& t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }
bool has_hex_suffix(const std::string& t) { return t.size() > 1 && (t.back() == 'h' || t.back() == 'H'); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

void parse_frames(const std::string& value, Options& options) {
  if (value == "all") {
    options.frames = FrameSelection::all;
    return;
  }
  options.frames = FrameSelection::at_ticks;
  for (const std::string& part : split(value, ',')) {
    options.frame_ticks.push_back(static_cast<std::uint32_t>(parse_hex(part, "--frames", 0xFFFFFFFF)));
  }
  std::sort(options.frame_ticks.begin(), options.frame_ticks.end());
  options.frame_ticks.erase(std::unique(options.frame_ticks.begin(), options.frame_ticks.end()),
                            options.frame_ticks.end());
}

void parse_keys(const std::string& value, Options& options) {
  for (const std::string& part : split(value, ',')) {
    const auto colon = part.find(':');
    if (colon == std::string::npos) throw UsageError("--keys: '" + part + "' is not TIME:SCANCODE");
    const pc::Clocks time = parse_number(part.substr(0, colon), "--keys time", ~std::uint64_t{0} - 1);
    const auto code = static_cast<std::uint8_t>(parse_number(part.substr(colon + 1), "--keys scancode", 0xFF));
    options.machine.keys.push_back({time, code});
  }
}

void parse_gus(const std::string& value, Options& options) {
  if (value == "none") {
    options.machine.gus.present = false;
    return;
  }
  const std::vector<std::string> parts = split(value, ',');
  if (parts.size() != 2) throw UsageError("--gus: '" + value + "' is neither 'none' nor BASE,KB");
  options.machine.gus.present = true;
  options.machine.gus.base_port = static_cast<std::uint16_t>(parse_hex(parts[0], "--gus base", 0xFFFF));
  const std::uint64_t kb = parse_number(parts[1], "--gus memory", 1024);
  if (kb == 0) throw UsageError("--gus memory: give 1 to 1024 KB, or --gus none for no card");
  options.machine.gus.dram_kb = static_cast<std::uint32_t>(kb);
}

void parse_env(const std::string& value, Options& options, bool& env_given) {
  const auto eq = value.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError("--env: '" + value + "' is not NAME=VALUE");
  if (!env_given) options.machine.environment.clear();
  env_given = true;
  options.machine.environment.push_back(value);
}

bool takes_value(const std::string& name) {
  static const char* const names[] = {"--out", "--frames", "--wav", "--trace", "--keys", "--gus", "--env", "--module"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

void set_once(std::optional<std::string>& slot, const std::string& name, const std::string& value) {
  if (slot) throw UsageError(name + " given twice");
  if (value.empty()) throw UsageError(name + " needs a file name");
  slot = value;
}

}  // namespace

std::uint64_t parse_number(const std::string& text, const std::string& what, std::uint64_t max) {
  if (has_hex_prefix(text)) return parse_digits(text.substr(2), 16, text, what, max);
  if (has_hex_suffix(text)) return parse_digits(text.substr(0, text.size() - 1), 16, text, what, max);
  return parse_digits(text, 10, text, what, max);
}

std::uint64_t parse_hex(const std::string& text, const std::string& what, std::uint64_t max) {
  if (has_hex_prefix(text)) return parse_digits(text.substr(2), 16, text, what, max);
  if (has_hex_suffix(text)) return parse_digits(text.substr(0, text.size() - 1), 16, text, what, max);
  return parse_digits(text, 16, text, what, max);
}

Options parse_options(int argc, char** argv) {
  Options options;
  bool env_given = false, frames_given = false, keys_given = false, gus_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    const auto eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      if (!takes_value(name)) throw UsageError("unknown option " + name + " (see --help)");
    } else if (takes_value(name)) {
      if (i + 1 == argc) throw UsageError(name + " needs a value (see --help)");
      value = argv[++i];
    } else if (name.rfind("-", 0) == 0) {
      throw UsageError("unknown option " + name + " (see --help)");
    } else {
      throw UsageError("unexpected argument '" + name + "' (see --help)");
    }

    if (name == "--out") {
      set_once(options.out_dir, name, value);
    } else if (name == "--frames") {
      if (frames_given) throw UsageError("--frames given twice");
      frames_given = true;
      parse_frames(value, options);
    } else if (name == "--wav") {
      set_once(options.wav_path, name, value);
    } else if (name == "--trace") {
      set_once(options.trace_path, name, value);
    } else if (name == "--module") {
      set_once(options.module_path, name, value);
    } else if (name == "--keys") {
      if (keys_given) throw UsageError("--keys given twice (list every key in one)");
      keys_given = true;
      parse_keys(value, options);
    } else if (name == "--gus") {
      if (gus_given) throw UsageError("--gus given twice");
      gus_given = true;
      parse_gus(value, options);
    } else if (name == "--env") {
      parse_env(value, options, env_given);
    }
  }
  if (options.frames != FrameSelection::none && !options.out_dir) {
    throw UsageError("--frames needs --out DIR for the PNG files");
  }
  return options;
}

}  // namespace render
