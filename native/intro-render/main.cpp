// intro-render: runs the whole program from its entry to its exit on the
// emulated PC and writes the frames it showed, its console output, the card's
// audio and, if asked, the port-access trace.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "frame_capture.h"
#include "options.h"
#include "pc/machine.h"
#include "program_run.h"
#include "tools/fileio/files.h"
#include "wav_file.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// One status line on stderr, rewritten in place on a terminal and printed
// every 1000h ticks otherwise.
class Progress {
 public:
  Progress() : terminal_(::isatty(STDERR_FILENO) != 0) {}

  void frame(std::uint32_t tick, std::uint64_t shown, std::uint64_t written) {
    if (tick < next_tick_) return;
    next_tick_ = (tick | (STEP - 1)) + 1;
    std::fprintf(stderr, "%sintro-render: tick %05Xh, %llu frames shown, %llu written%s", terminal_ ? "\r" : "", tick,
                 static_cast<unsigned long long>(shown), static_cast<unsigned long long>(written),
                 terminal_ ? "" : "\n");
    std::fflush(stderr);
    open_ = terminal_;
  }
  void end_line() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
  }

 private:
  static constexpr std::uint32_t STEP = 0x1000;
  bool terminal_;
  bool open_ = false;
  std::uint32_t next_tick_ = 0;
};

// The trace stream, renamed into place when complete.
class TraceFile {
 public:
  explicit TraceFile(std::string path)
      : path_(std::move(path)), temporary_(path_ + ".tmp" + std::to_string(::getpid())) {
    stream_.rdbuf()->pubsetbuf(buffer_.get(), BUFFER_BYTES);
    stream_.open(temporary_, std::ios::binary);
    if (!stream_) throw std::runtime_error("cannot write " + path_);
  }
  ~TraceFile() {
    if (!committed_) {
      stream_.close();
      std::remove(temporary_.c_str());
    }
  }
  std::ostream& stream() { return stream_; }
  void commit() {
    stream_.close();
    if (!stream_ || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      std::remove(temporary_.c_str());
      throw std::runtime_error("cannot write " + path_);
    }
    committed_ = true;
  }

 private:
  static constexpr std::size_t BUFFER_BYTES = 1 << 20;
  std::string path_, temporary_;
  std::unique_ptr<char[]> buffer_{new char[BUFFER_BYTES]};
  std::ofstream stream_;
  bool committed_ = false;
};

int run_render(const render::Options& options) {
  if (options.machine.module_path) {
    for (const auto& output : {options.wav_path, options.trace_path}) {
      if (output) fileio::refuse_output_over_input(*options.machine.module_path, *output);
    }
  }
  core::ProgramRun run(options.machine);
  if (options.out_dir) {
    std::error_code error;
    std::filesystem::create_directories(*options.out_dir, error);
    if (error || !std::filesystem::is_directory(*options.out_dir)) {
      throw std::runtime_error("cannot make the output directory " + *options.out_dir +
                               (error ? ": " + error.message() : ""));
    }
  }
  std::optional<TraceFile> trace;
  if (options.trace_path) trace.emplace(*options.trace_path);
  pc::Machine& machine = run.machine();
  if (trace) machine.set_trace(&trace->stream());

  Progress progress;
  render::FrameCapture capture(options, [&progress](std::uint32_t tick, std::uint64_t shown, std::uint64_t written) {
    progress.frame(tick, shown, written);
  });
  run.on_present = [&capture](const core::Frame& frame) { capture.present(frame); };
  int exit_code;
  try {
    exit_code = run.run().exit_code;
  } catch (const std::exception& e) {
    progress.end_line();
    throw std::runtime_error(std::string("the program failed: ") + e.what());
  }
  progress.end_line();

  if (options.out_dir) fileio::write_text_file(*options.out_dir + "/console.txt", machine.console());
  if (options.wav_path) render::write_wav(*options.wav_path, machine.audio());
  machine.set_trace(nullptr);
  if (trace) trace->commit();

  for (std::uint32_t tick : capture.ticks_not_reached()) {
    std::fprintf(stderr, "intro-render: warning: no frame was shown at or past tick %Xh\n", tick);
  }
  std::fprintf(stderr, "intro-render: %llu frames shown, %llu written, %.2f s emulated, exit code %d\n",
               static_cast<unsigned long long>(capture.frames_shown()),
               static_cast<unsigned long long>(capture.frames_written()),
               static_cast<double>(machine.now()) / pc::INPUT_CLOCK_HZ, exit_code);
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  render::Options options;
  try {
    options = render::parse_options(argc, argv);
  } catch (const render::UsageError& e) {
    std::fprintf(stderr, "intro-render: %s\n", e.what());
    return EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(render::USAGE.c_str(), stdout);
    return 0;
  }
  try {
    return run_render(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro-render: %s\n", e.what());
    return EXIT_FAILED;
  }
}
