/*
 * Turns argv into name and value pairs and applies the shared options to a MachineOptions.
 * split_arguments only pairs names with values; parse_machine_option then hands each value to the
 * parser of its option, and the numbers among them end in parse_digits, which checks digits and
 * range. Bad input leaves as a UsageError at the first problem, so options handled before it stay
 * applied. The given flags in MachineOptions carry state from one call to the next, so one run's
 * options must all go into the same object.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>

namespace core {

const char* const MACHINE_OPTIONS_USAGE =
    R"(  --keys TIME:CODE,.. scancodes that appear at port 60h at TIME (input clocks of
                      the 1,193,182 Hz timer); e.g. 200000:0x01 presses ESC
  --gus none|BASE,KB  the card: none, or its port base in hex and its memory in
                      KB (1..1024); default 240,1024
  --env NAME=VALUE    an environment variable; repeatable. Any --env replaces the
                      whole default environment ULTRASND=240,3,3,5,5, so give
                      --env ULTRASND=... again when you want it kept
  --module FILE       play this module image (28-byte prefix and body, as s3mconv
                      writes it) instead of the embedded one
  --content FILE      show and play this content: a content block, or any
                      release's INTRO.EXE (its block follows the program);
                      --module then replaces only its song
)";

namespace {

// `digits` is the part to convert, with prefix or suffix already removed; `text` is the argument
// as typed and serves only the messages.
std::uint64_t parse_digits(const std::string& digits, int base, const std::string& text, const std::string& what,
                           std::uint64_t max) {
  if (digits.empty()) throw UsageError(what + ": '" + text + "' is not a number");
  std::uint64_t value = 0;
  for (char c : digits) {
    int d;
    // The cast to unsigned char below is needed because isxdigit and tolower are undefined for
    // negative char values.
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    } else {
      throw UsageError(what + ": '" + text + "' is not a " + (base == 16 ? "hex" : "decimal") + " number");
    }
    // Tests before multiplying, so value never passes max or wraps. With max 255 and base 10,
    // "256" reaches value 25 and d 6: (255 - 6) / 10 is 24, so it is refused, while "255" gives 25
    // against 25 and passes. The first test keeps max - d from wrapping below zero.
    if (static_cast<std::uint64_t>(d) > max || value > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
      throw UsageError(what + ": '" + text + "' is too large (at most " + std::to_string(max) + ")");
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return value;
}

// At least one character must follow the prefix: a bare "0x" is not taken as hex here and fails
// later at its 'x'.
bool has_hex_prefix(const std::string& t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }
bool has_hex_suffix(const std::string& t) { return t.size() > 1 && (t.back() == 'h' || t.back() == 'H'); }

void parse_keys(const std::string& value, MachineOptions& options) {
  if (options.keys_given) throw UsageError("--keys given twice (list every key in one)");
  options.keys_given = true;
  // split also returns empty parts, so an empty value or a trailing comma ends in the error for a
  // missing colon.
  for (const std::string& part : split(value, ',')) {
    const auto colon = part.find(':');
    if (colon == std::string::npos) throw UsageError("--keys: '" + part + "' is not TIME:SCANCODE");
    const pc::Clocks time = parse_number(part.substr(0, colon), "--keys time", ~std::uint64_t{0} - 1);
    // The limit 0xFF makes the narrowing cast lossless.
    const auto code = static_cast<std::uint8_t>(parse_number(part.substr(colon + 1), "--keys scancode", 0xFF));
    options.machine.keys.push_back({time, code});
  }
}

void parse_gus(const std::string& value, MachineOptions& options) {
  if (options.gus_given) throw UsageError("--gus given twice");
  options.gus_given = true;
  // Port base and memory size keep their earlier values here; only the presence changes.
  if (value == "none") {
    options.machine.gus.present = false;
    return;
  }
  const std::vector<std::string> parts = split(value, ',');
  if (parts.size() != 2) throw UsageError("--gus: '" + value + "' is neither 'none' nor BASE,KB");
  options.machine.gus.present = true;
  // Read as hex even without a prefix: 240 means port 0x240, which is 576 in decimal. The memory
  // size below is decimal unless marked as hex.
  options.machine.gus.base_port = static_cast<std::uint16_t>(parse_hex(parts[0], "--gus base", 0xFFFF));
  const std::uint64_t kb = parse_number(parts[1], "--gus memory", 1024);
  if (kb == 0) throw UsageError("--gus memory: give 1 to 1024 KB, or --gus none for no card");
  options.machine.gus.dram_kb = static_cast<std::uint32_t>(kb);
}

void parse_env(const std::string& value, MachineOptions& options) {
  const auto eq = value.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError("--env: '" + value + "' is not NAME=VALUE");
  // Only the first --env clears the list, so later ones add to it. An empty value such as NAME= is
  // accepted, an empty name is not.
  if (!options.env_given) options.machine.environment.clear();
  options.env_given = true;
  options.machine.environment.push_back(value);
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Must name the same options as parse_machine_option: split_arguments relies on this list to
// decide which shared options take a value.
bool is_machine_option(const std::string& name) {
  return name == "--keys" || name == "--gus" || name == "--env" || name == "--module" || name == "--content";
}

bool parse_machine_option(const std::string& name, const std::string& value, MachineOptions& options) {
  if (name == "--keys") {
    parse_keys(value, options);
  } else if (name == "--gus") {
    parse_gus(value, options);
  } else if (name == "--env") {
    parse_env(value, options);
  } else if (name == "--module") {
    if (options.module_path) throw UsageError("--module given twice");
    if (value.empty()) throw UsageError("--module needs a file name");
    options.module_path = value;
  } else if (name == "--content") {
    if (options.content_path) throw UsageError("--content given twice");
    if (value.empty()) throw UsageError("--content needs a file name");
    options.content_path = value;
  } else {
    return false;
  }
  return true;
}

std::vector<Argument> split_arguments(int argc, char** argv, const std::vector<std::string>& with_value,
                                      const std::vector<std::string>& flags) {
  const auto takes_value = [&](const std::string& name) { return listed(with_value, name) || is_machine_option(name); };
  std::vector<Argument> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "-h") name = "--help";
    // Flags are compared whole, before any '=' is looked for, so a flag written with =VALUE falls
    // through to the unknown option error.
    if (listed(flags, name)) {
      arguments.push_back({name, ""});
      continue;
    }
    std::string value;
    // Splits at the first '=' only: --env=A=B gives the name --env and the value A=B.
    const auto eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      if (!takes_value(name)) throw UsageError("unknown option " + name + " (see --help)");
    } else if (takes_value(name)) {
      if (i + 1 == argc) throw UsageError(name + " needs a value (see --help)");
      // The next argument is taken whatever it looks like, even with leading dashes, and the loop
      // then skips it.
      value = argv[++i];
    } else if (name.rfind("-", 0) == 0) {
      throw UsageError("unknown option " + name + " (see --help)");
    } else {
      throw UsageError("unexpected argument '" + name + "' (see --help)");
    }
    arguments.push_back({name, value});
  }
  return arguments;
}

std::uint64_t parse_number(const std::string& text, const std::string& what, std::uint64_t max) {
  // The prefix wins over the suffix, so 0x10h is refused at its 'h'.
  if (has_hex_prefix(text)) return parse_digits(text.substr(2), 16, text, what, max);
  if (has_hex_suffix(text)) return parse_digits(text.substr(0, text.size() - 1), 16, text, what, max);
  return parse_digits(text, 10, text, what, max);
}

std::uint64_t parse_hex(const std::string& text, const std::string& what, std::uint64_t max) {
  if (has_hex_prefix(text)) return parse_digits(text.substr(2), 16, text, what, max);
  if (has_hex_suffix(text)) return parse_digits(text.substr(0, text.size() - 1), 16, text, what, max);
  return parse_digits(text, 16, text, what, max);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    // For the last part `at` is npos, and substr cuts the oversized length at the end of the text.
    // "a,,b" gives "a", "" and "b"; an empty text gives one empty part, so the result is never
    // empty.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace core
