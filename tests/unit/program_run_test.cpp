// The front ends' core: one frame per retrace, shown from its retrace to the
// next, with the colours and tick of the frame copied last; the card's
// samples handed over without gaps; a run stopped from a callback.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hardware/vga.h"
#include "program_run.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/fileio/files.h"

namespace core {
namespace {

// Owns copies of the pixels and palette that a Frame only points to, so frames gathered in a
// callback can be compared once the run is over.
struct Seen {
  std::uint64_t retrace;
  pc::Clocks time;
  std::uint32_t tick;
  std::vector<std::uint8_t> pixels;
  pc::Palette palette;
};

// Copies SCREEN_PIXELS bytes and the palette behind its pointer while the callback is still
// running; keeping the Frame itself would keep only pointers.
Seen keep(const Frame& f) {
  return {f.retrace, f.time, f.tick, std::vector<std::uint8_t>(f.pixels, f.pixels + SCREEN_PIXELS), *f.palette};
}

// Scan code 0x01 is Escape pressed, so a run with these options ends by itself through the
// program's own exit, not through StopRun.
MachineOptions escape_at(pc::Clocks time) {
  MachineOptions options;
  options.machine.keys = {{time, 0x01}};
  return options;
}

// Retrace 0 belongs to the machine's start. The port-sized steps run just past two refreshes and
// so report retraces 0, 1 and 2; the whole second adds 70 more, which makes 73.
TEST(machine_retrace, EveryRetraceStartIsReportedInOrderAtItsExactTime) {
  pc::Machine machine;
  std::vector<pc::Retrace> seen;
  machine.on_retrace = [&](const pc::Retrace& r) { seen.push_back(r); };
  for (int i = 0; i < 2 * 17'046; ++i) machine.advance(pc::PORT_ACCESS_CLOCKS);  // two refreshes, as port accesses do
  // A single advance across 70 retraces must still report each one with its own start time, not
  // just the last.
  machine.advance(pc::INPUT_CLOCK_HZ);                                          // and a second at once
  ASSERT_EQ(seen.size(), 73u);
  EXPECT_EQ(machine.retraces(), 73u);
  for (std::uint64_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].index, k);
    const pc::Clocks t = seen[k].time;
    EXPECT_EQ(t, pc::Vga::retrace_start(k));
    EXPECT_TRUE(pc::Vga::in_vertical_retrace(t)) << k;
    // A retrace that starts at time 0 has no clock before it to look at.
    if (t > 0) {
      EXPECT_FALSE(pc::Vga::in_vertical_retrace(t - 1)) << k;
    }
  }
  EXPECT_EQ(pc::Vga::retrace_start(70), pc::INPUT_CLOCK_HZ) << "exactly 70 a second";
}

TEST(machine_retrace, PollsOfInputStatusReadWhatTheVgaShowsAtTheirTime) {
  // 3DAh is answered from the retrace schedule: the same value the VGA
  // gives for the time of the access, over three refreshes of polling.
  pc::Machine machine;
  int changes = 0;
  // The machine starts inside retrace 0, so the first poll is no change. Each of the three
  // refreshes then leaves a retrace once and enters the next once: 3 x 2 = 6.
  bool previous = true;
  for (int i = 0; i < 3 * 17'046; ++i) {
    // Taken before the access, because the value expected is the one for the time at which the
    // access begins.
    const pc::Clocks at = machine.now();
    const std::uint8_t status = machine.in8(hardware::PORT_INPUT_STATUS_1);
    ASSERT_EQ(status, pc::Vga::input_status(pc::Vga::in_vertical_retrace(at))) << "at " << at;
    changes += (status != 0) != previous;
    previous = status != 0;
  }
  EXPECT_EQ(changes, 6);
  // The end is exclusive: the clock before it is still in the retrace, the end itself is not. 69
  // and 70 lie on either side of the one-second mark, and 12'345 shows that no error builds up.
  for (std::uint64_t k : {0ull, 1ull, 69ull, 70ull, 12'345ull}) {
    const pc::Clocks end = pc::Vga::retrace_end(k);
    EXPECT_TRUE(pc::Vga::in_vertical_retrace(end - 1)) << k;
    EXPECT_FALSE(pc::Vga::in_vertical_retrace(end)) << k;
  }
}

// Records both callbacks separately and joins them by retrace number afterwards: on_frame gives
// what was copied in a retrace, on_present what was then shown for it.
TEST(program_run, OneFramePerRetraceEachTheFrameCopiedInIt) {
  ProgramRun run(escape_at(1'200'000));  // about 35 frames after the start
  std::vector<Seen> frames, presented;
  run.on_frame = [&](const Frame& f) { frames.push_back(keep(f)); };
  run.on_present = [&](const Frame& f) { presented.push_back(keep(f)); };
  const ProgramRun::Result result = run.run();
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.exit_code, 0);

  // One frame for each retrace from 0 on makes the index in frames equal to the retrace number,
  // which the lookup by p.retrace below relies on.
  ASSERT_EQ(frames.size(), run.machine().retraces());
  ASSERT_GT(presented.size(), 20u);
  EXPECT_EQ(run.frames_presented(), presented.size());
  for (std::uint64_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k].retrace, k);
    EXPECT_EQ(frames[k].time, pc::Vga::retrace_start(k));
  }
  // A frame copied in retrace k is what refresh k shows, with the colours
  // and tick it was copied with, though the next palette is out by then.
  std::size_t matched = 0;
  for (const Seen& p : presented) {
    // at() throws if a presented frame names a retrace that on_frame never reported.
    const Seen& f = frames.at(p.retrace);
    EXPECT_EQ(f.tick, p.tick) << "retrace " << p.retrace;
    EXPECT_TRUE(f.pixels == p.pixels) << "retrace " << p.retrace;
    EXPECT_TRUE(f.palette == p.palette) << "retrace " << p.retrace;
    ++matched;
  }
  EXPECT_EQ(matched, presented.size());
  EXPECT_EQ(frames.back().tick, presented.back().tick) << "the last frame is the one shown at the exit";
  EXPECT_EQ(frames.front().tick, 0u) << "before the first copy";
}

// Takes the samples at every frame and compares the joined pieces with the mix of a second,
// identical run that is never emptied. This also needs two runs with the same options to produce
// the same samples.
TEST(program_run, AudioComesInPiecesThatJoinToTheWholeMix) {
  ProgramRun run(escape_at(900'000));
  std::vector<std::int16_t> joined;
  std::size_t pieces = 0;
  run.on_frame = [&](const Frame&) {
    const std::span<const std::int16_t> fresh = run.take_audio();
    // Copied within the callback, since the span only refers to samples held elsewhere.
    joined.insert(joined.end(), fresh.begin(), fresh.end());
    pieces += fresh.empty() ? 0 : 1;
  };
  run.run();
  // Samples made after the last frame callback are still waiting here; without this last take the
  // joined mix would end early.
  const std::span<const std::int16_t> rest = run.take_audio();
  joined.insert(joined.end(), rest.begin(), rest.end());
  EXPECT_GT(pieces, 10u);
  EXPECT_LT(run.machine().audio().size(), joined.size() / 10) << "what was taken is not kept";
  ProgramRun whole(escape_at(900'000));
  whole.run();
  EXPECT_EQ(joined, whole.machine().audio());
  // 2 x 44'100 / 5 = 17'640 values at least, so two empty mixes cannot pass as equal.
  EXPECT_GT(joined.size(), 2u * 44'100 / 5);
}

// Both callbacks are set in each round but only one throws. run() turns StopRun into a result with
// stopped set, so the exception does not reach the test.
TEST(program_run, ACallbackEndsTheRunAtOnce) {
  for (const bool from_present : {false, true}) {
    ProgramRun run(MachineOptions{});
    std::uint64_t frames = 0, presents = 0;
    run.on_frame = [&](const Frame&) {
      // Counted before the throw, so the tenth call is included; a count still at 10 after the run
      // shows that no further frame was reported.
      if (++frames == 10 && !from_present) throw StopRun{};
    };
    run.on_present = [&](const Frame&) {
      if (++presents == 5 && from_present) throw StopRun{};
    };
    const ProgramRun::Result result = run.run();
    EXPECT_TRUE(result.stopped);
    if (from_present) {
      EXPECT_EQ(presents, 5u);
    } else {
      EXPECT_EQ(frames, 10u);
    }
    EXPECT_LT(run.machine().now(), pc::INPUT_CLOCK_HZ) << "stopped within the first second";
  }
}

// --content: a block file, or a release's INTRO.EXE, shows and plays what
// the same content built in does; a file that is neither is refused before
// the run with its name and reason.
TEST(program_run, ContentFromABlockOrAReleaseIsTheBuiltInContentsRun) {
  const std::string assets = std::string(KESTO_SOURCE_DIR) + "/assets/";
  contentblock::Content ours;
  ours.module = fileio::read_file(assets + "module.bin");
  ours.picture = fileio::read_file(assets + "background.bin");
  ours.glyph_sheet = fileio::read_file(assets + "glyphs.hsi");
  ours.blob_sprite = fileio::read_file(assets + "blob.bin");
  // The captions and exit line have to match the built-in content, or the frames and the console
  // text compared below would differ.
  ours.captions = {"tasmir gunec"};
  ours.exit_line = "realmode";
  const std::vector<std::uint8_t> block = contentblock::write_block(ours);
  std::vector<std::uint8_t> program(512, 0);
  // The smallest program release_executable takes here: one page, and 0 bytes counted in the last
  // page, meaning it is full. The image end is 1 x 512 + 0 = 512, the size of the vector.
  program[0] = 'M', program[1] = 'Z', program[4] = 1;
  // The process id keeps test processes running side by side out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("content_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string block_file = (dir / "ours.blk").string(), exe_file = (dir / "INTRO.EXE").string();
  fileio::write_file(block_file, block);
  fileio::write_file(exe_file, contentblock::release_executable(program, block, "program"));

  // Runs to the Escape key and returns every frame; nullopt leaves the built-in content in place.
  const auto run_with = [](std::optional<std::string> content) {
    MachineOptions options = escape_at(400'000);
    options.content_path = content;
    ProgramRun run(options);
    std::vector<Seen> frames;
    run.on_frame = [&](const Frame& f) { frames.push_back(keep(f)); };
    const ProgramRun::Result result = run.run();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(run.machine().console(), "realmode\r\n");
    return frames;
  };
  const std::vector<Seen> built_in = run_with(std::nullopt);
  ASSERT_GT(built_in.size(), 10u);
  for (const std::string& file : {block_file, exe_file}) {
    SCOPED_TRACE(file);
    const std::vector<Seen> given = run_with(file);
    // Must stop the test on a mismatch, as the loop indexes both vectors with the same k.
    ASSERT_EQ(given.size(), built_in.size());
    for (std::size_t k = 0; k < given.size(); ++k) {
      EXPECT_TRUE(given[k].pixels == built_in[k].pixels && given[k].palette == built_in[k].palette) << k;
    }
  }
  std::vector<std::uint8_t> damaged = block;
  // One flipped bit leaves the block's size as it was, so the refusal has to come from a checksum.
  damaged[damaged.size() / 2] ^= 1;
  fileio::write_file(block_file, damaged);
  // The bare program again: its image ends exactly where the file does, so nothing is left for a
  // block.
  fileio::write_file(exe_file, program);
  const struct {
    std::string file;
    const char* says;
  } refused[] = {{block_file, "is damaged (checksum)"},
                 {exe_file, "no content block behind its program"},
                 {assets + "blob.bin", "no content block (its mark is missing)"}};
  for (const auto& r : refused) {
    MachineOptions options;
    options.content_path = r.file;
    try {
      // The content is read while the run is being constructed, so the refusal comes from here and
      // run() is never needed.
      ProgramRun run(options);
      ADD_FAILURE() << r.file << " was taken";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 can match only at the start, so this checks that the message begins
      // with the file's name.
      EXPECT_EQ(std::string(e.what()).rfind(r.file + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// The expected bytes fit v * 4 + v / 16: 63 gives 252 + 3 = 255, 32 gives 128 + 2 = 130, 16 gives
// 64 + 1 = 65. Multiplying by 4 alone would stop at 252. Entry 255 starts at byte 3 x 255 = 765.
TEST(palette_rgb, SixBitComponentsSpanTheEightBitRange) {
  pc::Palette palette{};
  palette[0] = {0, 1, 63};
  palette[255] = {32, 31, 16};
  const PaletteRgb rgb = palette_rgb(palette);
  const std::uint8_t expected[] = {0, 4, 255};
  EXPECT_EQ(std::memcmp(rgb.data(), expected, 3), 0);
  EXPECT_EQ(rgb[765], 130);
  EXPECT_EQ(rgb[766], 125);
  EXPECT_EQ(rgb[767], 65);
}

}  // namespace
}  // namespace core
