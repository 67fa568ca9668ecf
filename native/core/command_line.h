// The command line every front end shares: how options take their values,
// numbers as they are written, and the options that set the emulated PC and
// the program up (--keys, --gus, --env, --module, --content).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace core {

// A bad command line; the message names the option and what is wrong.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MachineOptions {
  pc::MachineConfig machine;               // keys, card, environment
  std::optional<std::string> module_path;  // --module
  std::optional<std::string> content_path;  // --content: a block file or a release's INTRO.EXE
  // The same in memory (the page, which has no file system), named in messages.
  std::optional<std::vector<std::uint8_t>> content_bytes;

  // Which options were given already: --keys, --gus, --module and --content once, the
  // first --env replaces the default environment.
  bool keys_given = false, gus_given = false, env_given = false;
};

// The help lines of the shared options.
extern const char* const MACHINE_OPTIONS_USAGE;

bool is_machine_option(const std::string& name);
// Applies the shared option `name` with its `value`; false if `name` is none of them.
bool parse_machine_option(const std::string& name, const std::string& value, MachineOptions& options);

struct Argument {
  std::string name;   // "--out"; "--help" for -h too
  std::string value;  // empty for a flag
};

// argv as options: a name from `with_value` (or a shared option) takes the
// next argument or the text after '=' (--out=DIR); a name from `flags` takes
// none. Anything else is a UsageError.
std::vector<Argument> split_arguments(int argc, char** argv, const std::vector<std::string>& with_value,
                                      const std::vector<std::string>& flags);

// Numbers as the options take them: hex with a 0x prefix or an h suffix, or
// decimal. Throws UsageError mentioning `what`.
std::uint64_t parse_number(const std::string& text, const std::string& what, std::uint64_t max);
// Plain hex (a 0x prefix or h suffix is accepted too).
std::uint64_t parse_hex(const std::string& text, const std::string& what, std::uint64_t max);

std::vector<std::string> split(const std::string& text, char separator);

}  // namespace core
