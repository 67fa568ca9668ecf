// content-block: writes a content block from its pieces, or a release's
// INTRO.EXE (the prebuilt program with the block behind it).
//   content-block --module F --picture F --glyphs F --sprite F --caption TEXT
//                 [--caption TEXT | --caption-file FILE ...] [--title T] [--exit-line T] [--credits T]
//                 [--length intro|song|SECONDS] [--program INTRO.EXE] OUT
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "content_block_file.h"
#include "memory_fit.h"
#include "running_length.h"
#include "tools/fileio/files.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  contentblock::Content content;
  std::string program, out, length = "intro";
  // Which file each piece came from, for the writer's refusals.
  std::vector<std::pair<std::string, std::string>> sources;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      const bool has_value = i + 1 < args.size();
      // Takes the word after the option and moves i onto it, so after a call args[i] is that word:
      // for --module song.bin, i goes from 0 to 1 and sources gets song.bin. has_value is worked
      // out before the move, so value() may be called only once per option.
      const auto value = [&]() -> const std::string& {
        if (!has_value) throw std::invalid_argument(a + " needs a value");
        return args[++i];
      };
      if (a == "--module") {
        content.module = fileio::read_file(value());
        sources.emplace_back("the module image", args[i]);
      } else if (a == "--picture") {
        content.picture = fileio::read_file(value());
        sources.emplace_back("the picture", args[i]);
      } else if (a == "--glyphs") {
        content.glyph_sheet = fileio::read_file(value());
        sources.emplace_back("the glyph sheet", args[i]);
      } else if (a == "--sprite") {
        content.blob_sprite = fileio::read_file(value());
        sources.emplace_back("the blob sprite", args[i]);
      } else if (a == "--caption") {
        content.captions.push_back(value());
      } else if (a == "--caption-file") {
        // Line ends at the end of the text are dropped, since a caption may not hold control
        // characters; one in the middle stays and is left to write_block to refuse.
        std::string line = fileio::read_text_file(value());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        content.captions.push_back(line);
      } else if (a == "--title") {
        content.title = value();
      } else if (a == "--exit-line") {
        content.exit_line = value();
      } else if (a == "--credits") {
        content.credits = value();
      } else if (a == "--length") {
        length = value();
      } else if (a == "--program") {
        program = value();
      } else if (a.rfind("--", 0) == 0 || !out.empty()) {
        throw std::invalid_argument("unknown argument " + a);
      } else {
        out = a;
      }
    }
    if (out.empty()) throw std::invalid_argument("no output named");
    using intro::block::LengthKind;
    // Done after the loop, because --module may come after --length. With "intro" neither branch
    // runs and the settings keep their defaults.
    if (length == "song") {
      contentblock::set_running_length(content.settings, content.module, LengthKind::song);
    } else if (length != "intro") {
      const std::optional<double> seconds = contentblock::seconds_in(length);
      if (!seconds) throw std::invalid_argument("--length " + length + ": not intro, song or seconds");
      // seconds_in checks only that the text is a number; the range is left to set_running_length,
      // which refuses 700, for example.
      contentblock::set_running_length(content.settings, content.module, LengthKind::seconds, *seconds);
    }
    std::vector<std::uint8_t> block;
    try {
      block = contentblock::write_block(content);
    } catch (const std::invalid_argument& e) {
      // "the picture is ..." names the file it came from.
      const std::string what = e.what();
      // Turns "the picture is ..." into "back.bin: the picture is ...". The names in sources must
      // therefore match the openings of write_block's messages word for word; a message about a
      // caption or another text matches none and goes on unchanged.
      for (const auto& [piece, path] : sources) {
        if (what.rfind(piece, 0) == 0) throw std::invalid_argument(path + ": " + what);
      }
      throw;
    }
    // Up to whole 16-byte units, so 1 becomes 16 and 0 stays 0. Each piece is rounded on its own
    // before the sum; the module goes in unrounded because memory_need rounds it.
    const auto rounded = [](std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 15) / 16 * 16); };
    const contentblock::MemoryNeed need = contentblock::memory_need(
        static_cast<std::uint32_t>(content.module.size()),
        rounded(content.picture.size()) + rounded(content.glyph_sheet.size()) + rounded(content.blob_sprite.size()));
    // A note, not a failure: the output is still written, and the note by itself does not change
    // the exit code.
    if (need.fit == contentblock::MemoryFit::extended_only) std::fprintf(stderr, "content-block: %s\n", contentblock::memory_note(need).c_str());
    if (program.empty()) {
      fileio::write_file(out, block);
    } else {
      fileio::write_file(out, contentblock::release_executable(fileio::read_file(program), block, program));
    }
  } catch (const std::exception& e) {
    // Writing the output is the last step in the try block, so a refusal before it leaves the
    // output file untouched.
    std::fprintf(stderr, "content-block: %s\n", e.what());
    return 1;
  }
  return 0;
}
