// intro-render: runs the whole program from its entry to its exit on the
// emulated PC and writes the frames it showed, its console output, the card's
// audio and, if asked, the port-access trace.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame_capture.h"
#include "options.h"
#include "pc/machine.h"
#include "program_run.h"
#include "progress.h"
#include "rate_converter.h"
#include "tools/fileio/files.h"
#include "tools/fileio/temporaries.h"
#include "video_file.h"
#include "wav_file.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

double seconds(pc::Clocks clocks) { return static_cast<double>(clocks) / pc::INPUT_CLOCK_HZ; }

int run_render(const render::Options& options) {
  fileio::refuse_shared_outputs({{"--wav", options.wav_path.value_or("")},
                                 {"--trace", options.trace_path.value_or("")},
                                 {"--video", options.video_path.value_or("")}});
  if (options.machine.module_path) {
    for (const auto& output : {options.wav_path, options.trace_path, options.video_path}) {
      if (output) fileio::refuse_output_over_input(*options.machine.module_path, *output);
    }
  }
  core::ProgramRun run(options.machine);
  bool made_out_dir = false;  // taken back, if still empty, by a failed run
  if (options.out_dir) {
    std::error_code error;
    made_out_dir = std::filesystem::create_directories(*options.out_dir, error);
    if (error || !std::filesystem::is_directory(*options.out_dir)) {
      throw std::runtime_error("cannot make the output directory " + *options.out_dir +
                               (error ? ": " + error.message() : ""));
    }
  }
  std::optional<fileio::OutputStream> trace;
  if (options.trace_path) trace.emplace(*options.trace_path);
  pc::Machine& machine = run.machine();
  if (trace) machine.set_trace(&trace->stream());

  std::optional<video::VideoFile> video;
  if (options.video_path) {
    // The container is finished by seeking back.
    video.emplace(fileio::seekable_output(*options.video_path, "a video"),
                  video::VideoSettings{options.upload_video ? video::VideoFormat::upload : video::VideoFormat::native,
                                       options.scale_x, options.scale_y, options.crf,
                                       static_cast<int>(options.rate_hz)});
  }

  // The mix goes to the video and the WAV file as it is made.
  std::optional<render::WavWriter> wav;
  if (options.wav_path) wav.emplace(*options.wav_path, options.rate_hz);
  render::RateConverter converter(options.rate_hz);
  const auto hand_over = [&](std::span<const std::int16_t> samples) {
    if (video) video->add_audio(samples);
    if (wav) wav->add(samples);
  };
  const auto take_audio = [&] { hand_over(converter.convert(run.take_audio())); };

  render::Progress progress(video.has_value());
  render::FrameCapture capture(options, [&](std::uint32_t tick, std::uint64_t shown, std::uint64_t written) {
    progress.update({tick, seconds(machine.now()), shown, written, video ? video->frames() : 0});
    if (trace && trace->failed()) throw core::StopRun{};  // no sense running on: commit() reports it
  });
  run.on_present = [&capture](const core::Frame& frame) { capture.present(frame); };
  if (video || wav) {
    run.on_frame = [&](const core::Frame& frame) {
      take_audio();
      if (video) video->add_frame(frame.pixels, core::palette_rgb(*frame.palette));
    };
  }
  // A failed run leaves none of its files behind: the WAV, the video and the
  // trace stay temporaries until finished; what is already in place is taken
  // back.
  std::vector<std::string> written;
  int exit_code;
  try {
    try {
      exit_code = run.run().exit_code;
    } catch (const fileio::FileError&) {  // an output written during the run
      progress.end_line();
      throw;
    } catch (const std::exception& e) {
      progress.end_line();
      throw std::runtime_error(std::string("the program failed: ") + e.what());
    }
    progress.end_line();
    capture.finish();
    take_audio();
    hand_over(converter.finish());
    if (video) {
      video->finish();
      written.push_back(*options.video_path);
    }
    if (wav) {
      wav->finish();
      written.push_back(*options.wav_path);
    }
    if (options.out_dir) {
      const std::string console = *options.out_dir + "/console.txt";
      fileio::write_text_file(console, machine.console());
      written.push_back(console);
    }
    machine.set_trace(nullptr);
    if (trace) trace->commit();
  } catch (...) {
    capture.discard();
    for (const std::string& path : written) fileio::remove_output(path);
    std::error_code ignored;
    if (made_out_dir) std::filesystem::remove(*options.out_dir, ignored);  // only when empty
    throw;
  }

  for (std::uint32_t tick : capture.ticks_not_reached()) {
    std::fprintf(stderr, "intro-render: warning: no frame was shown at or past tick %Xh\n", tick);
  }
  std::fprintf(stderr, "intro-render: %llu frames drawn, %llu written, %.2f s emulated, exit code %d\n",
               static_cast<unsigned long long>(capture.frames_shown()),
               static_cast<unsigned long long>(capture.frames_written()),
               seconds(machine.now()), exit_code);
  if (video) {
    std::fprintf(stderr, "intro-render: wrote %s: %llu pictures, %s, %.2f s, %.1f MB\n", options.video_path->c_str(),
                 static_cast<unsigned long long>(video->frames()),
                 options.upload_video ? "60 a second at 1920 x 1080" : "one per retrace (70 a second)",
                 static_cast<double>(video->frames()) / video->frames_per_second(),
                 static_cast<double>(video->file_bytes()) / 1e6);
  }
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
  // Interrupted, the run leaves no temporary file behind.
  fileio::remove_temporaries_on_signals();
  try {
    return run_render(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro-render: %s\n", e.what());
    return EXIT_FAILED;
  }
}
