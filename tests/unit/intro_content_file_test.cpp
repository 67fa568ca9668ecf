// INTRO.EXE's own file on the emulated PC: the program finds it by the path
// after the environment, reads the block behind its MZ image into the heap
// (or the conventional memory behind it), and plays it; a missing or damaged
// block, or a song too large for the memory there is, ends it with a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "intro/content.h"
#include "intro/program_main.h"
#include "intro_test_support.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/fileio/files.h"

namespace intro {
namespace {

using Bytes = std::vector<std::uint8_t>;

contentblock::Content our_pieces() {
  const std::string assets = std::string(KESTO_SOURCE_DIR) + "/assets/";
  contentblock::Content c;
  c.module = fileio::read_file(assets + "module.bin");
  c.picture = fileio::read_file(assets + "background.bin");
  c.glyph_sheet = fileio::read_file(assets + "glyphs.hsi");
  c.blob_sprite = fileio::read_file(assets + "blob.bin");
  c.captions = {"tasmir gunec"};
  c.exit_line = "realmode";
  return c;
}

// An MZ header of 512 bytes and nothing else: what matters here is where the image ends.
Bytes with_program(const Bytes& block) {
  Bytes program(512, 0);
  program[0] = 'M';
  program[1] = 'Z';
  program[4] = 1;
  return contentblock::release_executable(program, block, "program");
}

// The module image with `extra` bytes of room behind its patterns: the body
// may carry anything there.
Bytes grown(Bytes module, std::uint32_t extra) {
  module.resize(module.size() + extra, 0x55);
  const auto body = static_cast<std::uint32_t>(module.size() - 28);
  for (int k = 0; k < 4; ++k) module[24 + k] = static_cast<std::uint8_t>(body >> (8 * k));
  return module;
}

struct FileRun {
  int exit_code;
  std::string console;
  Bytes first_frame;
};

FileRun run_from_file(const Bytes& file, std::uint32_t heap_kb = 15'360) {
  pc::MachineConfig config;
  config.keys = {{0, 0x01}};  // ESC from the start: one frame
  config.heap_kb = heap_kb;
  config.program_file = file;
  pc::Machine machine(config);
  Bytes first;
  machine.on_video_copy = [&] {
    if (first.empty()) first.assign(machine.vga().screen(), machine.vga().screen() + 64'000);
  };
  read_own_file(true);
  const int code = platform::host::run_program(machine, program_main);
  read_own_file(false);
  return {code, machine.console(), first};
}

TEST(intro_content_file, OurBlockBehindTheProgramShowsWhatTheBuiltInContentShows) {
  const FileRun from_file = run_from_file(with_program(contentblock::write_block(our_pieces())));
  EXPECT_EQ(from_file.exit_code, 0);
  EXPECT_EQ(from_file.console, "realmode\r\n");
  pc::MachineConfig config;
  config.keys = {{0, 0x01}};
  pc::Machine machine(config);
  Bytes built_in;
  machine.on_video_copy = [&] { built_in.assign(machine.vga().screen(), machine.vga().screen() + 64'000); };
  EXPECT_EQ(platform::host::run_program(machine, program_main), 0);
  ASSERT_EQ(from_file.first_frame.size(), 64'000u);
  EXPECT_TRUE(from_file.first_frame == built_in) << "the first frame differs from the built-in content's";
}

TEST(intro_content_file, TheExitLineComesFromTheBlock) {
  contentblock::Content c = our_pieces();
  c.exit_line = "greetings to all";
  EXPECT_EQ(run_from_file(with_program(contentblock::write_block(c))).console, "greetings to all\r\n");
  c.exit_line = "";
  EXPECT_EQ(run_from_file(with_program(contentblock::write_block(c))).console, "");
}

TEST(intro_content_file, ASongLargerThanConventionalMemoryPlaysOnlyWithExtendedMemory) {
  contentblock::Content c = our_pieces();
  c.module = grown(intro_test::silent_module_image(), 600 * 1024);
  const Bytes file = with_program(contentblock::write_block(c));
  const FileRun with_heap = run_from_file(file);
  EXPECT_EQ(with_heap.exit_code, 0);
  EXPECT_EQ(with_heap.console, "realmode\r\n");
  const FileRun without = run_from_file(file, 0);
  EXPECT_EQ(without.exit_code, 8);
  EXPECT_NE(without.console.find("not enough memory"), std::string::npos) << without.console;
  EXPECT_NE(without.console.find("there is no extended memory; its song alone takes 601 KB"), std::string::npos)
      << without.console;
  // Our song fits the conventional memory without any.
  EXPECT_EQ(run_from_file(with_program(contentblock::write_block(our_pieces())), 0).exit_code, 0);
}

TEST(intro_content_file, AMissingOrDamagedBlockIsReportedNeverPlayed) {
  const Bytes ours = with_program(contentblock::write_block(our_pieces()));
  const struct {
    const char* name;
    std::function<Bytes()> file;
    int exit_code;
    const char* says;
  } cases[] = {
      {"no file at the program's path", [] { return Bytes{}; }, 2, "C:\\INTRO.EXE: cannot open its own file"},
      {"the program alone", [] { return with_program({}); }, 13, "has no content block behind its program"},
      {"cut short", [&] { return Bytes(ours.begin(), ours.end() - 100); }, 13, "runs past the end of the file"},
      {"cut inside the header", [&] { return Bytes(ours.begin(), ours.begin() + 520); }, 13, "cut short"},
      {"another version", [&] { Bytes b = ours; b[512 + 4] = 9; return b; }, 13, "of another version"},
      {"a damaged song", [&] { Bytes b = ours; b[b.size() / 2] ^= 0x10; return b; }, 13, "damaged (checksum)"},
      {"not an executable", [&] { Bytes b = ours; b[0] = 'X'; return b; }, 2, "is not the executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRun run = run_from_file(c.file());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.console.find(c.says), std::string::npos) << run.console;
    EXPECT_TRUE(run.first_frame.empty()) << "nothing is shown";
  }
}

}  // namespace
}  // namespace intro
