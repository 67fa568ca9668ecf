// s3mconv (also songconv): converts a song (S3M, MOD or XM) into the player's
// ModuleImage.
#include <iostream>
#include <string>
#include <vector>

#include "convert.h"
#include "intro_room.h"
#include "module_summary.h"
#include "s3m_read.h"
#include "song_read.h"
#include "tools/contentblock/memory_fit.h"
#include "tools/fileio/files.h"

namespace {

// Refused before it is read, in the words the converter uses for bytes given to it.
constexpr fileio::InputLimit SONG_FILE{s3m::SONG_FILE_BYTES, s3m::SONG_FILE};

// Shared by --help, which prints it on standard output and succeeds, and by wrong calls, which
// print it on standard error.
constexpr const char* USAGE =
    "usage: s3mconv [--info] [--quiet] [--host-only] INPUT.s3m|.mod|.xm [OUTPUT.bin]\n"
    "\n"
    "Converts a tracker song, told by its contents: an S3M module (unpacked 8-bit\n"
    "samples; 16-bit and stereo ones are converted with a warning), a MOD (4 to\n"
    "32 channels, or 15 samples without a signature) or an XM (what the player\n"
    "lacks, such as envelopes, followed by commands row by row), into the module\n"
    "image, playing as the song's own tracker means it: a 24-byte title,\n"
    "a u32 body length and the body with channel settings, instrument records\n"
    "placed in card DRAM, the order list (with an XM's own instrument vibratos\n"
    "after it), delta-coded samples and packed patterns.\n"
    "\n"
    "  --info    print a summary (channels, instruments and their DRAM placement,\n"
    "            pitch errors, orders, patterns, effects used), of a refused module\n"
    "            as far as it could be read, with every problem; OUTPUT is then\n"
    "            optional\n"
    "  --quiet   do not print warnings (what will sound different from the\n"
    "            tracker, where, and what to change in the song; with --info,\n"
    "            everything the conversion changes, in its precise terms)\n"
    "  --host-only  an image for the emulated PC's players only (intro-render\n"
    "            --module, module-render): not limited to the room INTRO.EXE\n"
    "            has for it in conventional memory (card memory still limits it)\n"
    "  --help    this text\n"
    "\n"
    "Without --host-only the image is for INTRO.EXE: for the room conventional\n"
    "memory has, or, for a song that cannot fit there, for the room extended\n"
    "memory gives (it then plays only where there is extended memory).\n"
    "\n"
    "What the image cannot carry faithfully is refused with a message naming the\n"
    "part and a non-zero exit; nothing is written then. Songs of other formats\n"
    "(IT, MTM, ...) are refused naming the format and what to do.\n"
    "songconv is the same program under a name for every format.\n";

}  // namespace

// Parses the options, converts in memory, reports, and writes the output as the very last step, so
// that a refusal or failure before it leaves no new file. Exit codes: 0 for success, 1 for a
// refused song or a failed read or write, 2 for a wrong command line.
int main(int argc, char** argv) {
  bool info = false;
  bool quiet = false;
  bool host_only = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << USAGE;
      return 0;
    }
    if (arg == "--info") {
      info = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--host-only") {
      host_only = true;
    } else if (arg.starts_with("-") && arg != "-") {
      std::cerr << "s3mconv: unknown option " << arg << "\n" << USAGE;
      return 2;
    } else {
      // Files are told apart by position alone, input first and output second, and options may
      // stand between them. A lone "-" also lands here and is taken as a file name.
      files.push_back(arg);
    }
  }
  // A single file is enough only with --info, where the summary is the result; a conversion needs
  // an output name too.
  if (files.empty() || files.size() > 2 || (files.size() == 1 && !info)) {
    std::cerr << USAGE;
    return 2;
  }
  const std::string& input = files[0];
  try {
    // Done before anything is read or written; an exception from it ends in the outer handler with
    // exit code 1.
    if (files.size() == 2) fileio::refuse_output_over_input(input, files[1]);
    s3m::Warnings warnings;
    // --info reads and converts all it can and then lists every problem;
    // a conversion stops at the first.
    warnings.collect_problems = info;
    const auto bytes = fileio::read_file(input, SONG_FILE);
    // Declared outside the inner try because the reports and the final write below still need
    // them.
    s3m::ConvertedModule converted;
    bool extended_only = false;
    // The inner handler is for refusals of the song's content and puts the input's name before the
    // message. Other exceptions, such as those of reading the file, pass on to the outer one.
    try {
      const s3m::Module module = s3m::read_song(bytes, warnings);
      if (host_only) {
        // Default options: no INTRO.EXE room is passed, and extended_only stays false.
        converted = s3m::convert_module(module, warnings);
      } else {
        // Tries the conventional memory room first and falls back to extended memory only if the
        // image is still too large; extended_only tells which one it was.
        s3m::IntroConversion intro = s3m::convert_for_intro(module, warnings, s3m::intro_room());
        converted = std::move(intro.module);
        extended_only = intro.extended_only;
      }
    } catch (const s3m::ConvertError& e) {
      // Returning here skips the warnings gathered so far. With --info, problems reported through
      // Warnings::problem do not come this way: they are listed further down.
      std::cerr << "s3mconv: " << input << ": " << e.what() << "\n";
      return 1;
    }
    if (!quiet) {
      // A musician's words for what will sound different; --info's precise ones for everything changed.
      for (const std::string& w : info ? warnings.items : warnings.plain) {
        std::cerr << "s3mconv: " << input << ": warning: " << w << "\n";
      }
    }
    if (extended_only && !quiet && !info) {
      std::cerr << "s3mconv: " << input << ": note: converted for INTRO.EXE with extended memory: the "
                << converted.image.size() << "-byte image is larger than the " << s3m::intro_room().conventional
                << " bytes conventional memory has room for, so it plays only where there is extended memory\n";
    }
    if (info) {
      // The summary goes to standard output, while warnings and problems go to standard error, so
      // it can be redirected by itself. It comes before the refusal below, so a refused module is
      // still summarised.
      std::cout << "format         " << s3m::format_label(bytes) << "\n";
      s3m::print_summary(std::cout, converted);
      // A module with problems may have been converted only in part; without an image there is no
      // size to work out a memory need from.
      if (!converted.image.empty()) {
        std::cout << contentblock::memory_note(
                         contentblock::memory_need(static_cast<std::uint32_t>(converted.image.size())))
                  << "\n";
      }
    }
    // Only --info can have entries here, since without it the first problem has already thrown.
    for (const std::string& p : warnings.problems) std::cerr << "s3mconv: " << input << ": " << p << "\n";
    // This return stands before the write, so a module with problems gives no output file even
    // when one was named and an image was built.
    if (!warnings.problems.empty()) {
      std::cerr << "s3mconv: " << input << ": refused (" << warnings.problems.size() << " problem"
                << (warnings.problems.size() == 1 ? "" : "s") << ")\n";
      return 1;
    }
    // With --info and no second file the summary was all that was asked for, and nothing is
    // written.
    if (files.size() == 2) fileio::write_file(files[1], converted.image);
  } catch (const std::exception& e) {
    std::cerr << "s3mconv: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
