// Parsing and validating intro-render's options.
#include "options.h"

#include <algorithm>

#include "rate_converter.h"
#include "video_file.h"

namespace render {

// The machine options' help is spliced in between the two literals from core, whose
// parse_machine_option also reads those options. Intro-render's own options are described here by
// hand, so a changed range or default in parse_options or Options has to be changed in this text
// too.
const std::string USAGE = std::string(R"(usage: intro-render [options]

Runs the whole intro, from the program's entry to its exit, on the emulated PC
and writes what it showed and played. The exit code is the program's.

  --out DIR           directory for the frames and console.txt (created if needed)
  --frames all|T,T,.. which frames to write as DIR/frame_XXXXX.png: every frame
                      the program draws (copies to video memory), or for each
                      hex tick T the first one whose tick_count (read at the
                      start of the frame) is at or past T.
                      XXXXX is that tick_count in five upper-case hex digits.
                      Needs --out. Without --frames no PNG is made.
  --wav FILE          the card's stereo 16-bit mix as a WAV file
                      (--wav and --video write regular files, finished by
                      seeking back: a device or a FIFO is refused)
  --trace FILE        every port access: <time> <in|out> <port> <value> <b|w>
  --video FILE        a video of the run with the card's mix: FILE.mp4 is
                      H.264 and AAC, FILE.mkv lossless FFV1 (RGB) and FLAC
  --video-format native|upload
                      native (the default): one picture per retrace, 70 a
                      second, the pixels scaled by whole factors; upload: as
                      upload sites take it, 1920 x 1080 at 60 a second, the
                      picture at 4:3 (1440 x 1080) between black bars, each
                      the frame the screen showed at that moment
  --scale N           the native video's pixels N x N times as large (1..8;
                      default 4, 1280 x 800)
  --aspect 4:3        the video as a VGA monitor showed it: columns 5 times,
                      rows 6 times as large (1600 x 1200); 16:10 keeps square
                      pixels
  --crf N             the .mp4's quality: 0 (best) to 51; default 20
  --rate HZ           the sample rate of --wav and --video's sound, 22050..192000
                      (default 44100, the card's mix as it is; other rates are
                      converted). An .mp4's AAC takes 22050, 24000, 32000,
                      44100, 48000, 64000, 88200 or 96000
)") + core::MACHINE_OPTIONS_USAGE +
                          R"(  --help              this text

Numbers: TIME and CODE are decimal, or hex with a 0x prefix or an h suffix
(0x1F, 1Fh, 31). Frame ticks and the card's BASE are hex (4000, 0x4000, 4000h).
Options take their value as the next argument or after '=' (--out=DIR).
)";

namespace {

// Turns the value of --frames into a selection and, for a list, its ticks. Ticks are appended to
// the vector, so the caller has to refuse a second --frames before calling this.
void parse_frames(const std::string& value, Options& options) {
  if (value == "all") {
    options.frames = FrameSelection::all;
    return;
  }
  options.frames = FrameSelection::at_ticks;
  for (const std::string& part : core::split(value, ',')) {
    // The limit passed is the largest 32-bit value, matching the type the result is cast to.
    options.frame_ticks.push_back(static_cast<std::uint32_t>(core::parse_hex(part, "--frames", 0xFFFFFFFF)));
  }
  // unique drops only equal neighbours, so the sort has to come first: 4000,100,4000 becomes
  // 100,4000,4000 and then 100,4000. This gives the ascending list without repeats that Options
  // promises.
  std::sort(options.frame_ticks.begin(), options.frame_ticks.end());
  options.frame_ticks.erase(std::unique(options.frame_ticks.begin(), options.frame_ticks.end()),
                            options.frame_ticks.end());
}

// A filled slot is itself the sign that the option was given, so path options need no flag of
// their own.
void set_once(std::optional<std::string>& slot, const std::string& name, const std::string& value) {
  if (slot) throw UsageError(name + " given twice");
  if (value.empty()) throw UsageError(name + " needs a file name");
  slot = value;
}

}  // namespace

// Works in two stages: the loop checks each value alone and stores it, then the checks after it
// compare options with each other. Combinations are judged only once everything is read, so --crf
// may stand before or after --video. The first problem found is thrown as UsageError, which main
// turns into its usage exit code. --help only sets a flag, and the later checks still run with it.
Options parse_options(int argc, char** argv) {
  Options options;
  // These fields have defaults, so their values cannot show whether an option was given: --scale 4
  // leaves the same numbers as no --scale at all.
  bool frames_given = false, scale_given = false, aspect_given = false, crf_given = false, rate_given = false,
       four_three = false, format_given = false;
  const auto once = [](bool& given, const std::string& name) {
    if (given) throw UsageError(name + " given twice");
    given = true;
  };
  for (const core::Argument& a : core::split_arguments(
           argc, argv,
           {"--out", "--frames", "--wav", "--trace", "--video", "--video-format", "--scale", "--aspect", "--crf", "--rate"},
           {"--help"})) {
    if (a.name == "--help") {
      options.help = true;
    } else if (a.name == "--out") {
      set_once(options.out_dir, a.name, a.value);
    } else if (a.name == "--frames") {
      if (frames_given) throw UsageError("--frames given twice");
      frames_given = true;
      parse_frames(a.value, options);
    } else if (a.name == "--wav") {
      set_once(options.wav_path, a.name, a.value);
    } else if (a.name == "--trace") {
      set_once(options.trace_path, a.name, a.value);
    } else if (a.name == "--video") {
      set_once(options.video_path, a.name, a.value);
      if (!video::is_video_path(a.value)) throw UsageError("--video: '" + a.value + "' ends in neither .mp4 nor .mkv");
    } else if (a.name == "--video-format") {
      once(format_given, a.name);
      options.upload_video = a.value == "upload";
      if (!options.upload_video && a.value != "native") {
        throw UsageError("--video-format: '" + a.value + "' is neither native nor upload");
      }
    } else if (a.name == "--scale") {
      once(scale_given, a.name);
      const auto n = static_cast<int>(core::parse_number(a.value, "--scale", 8));
      // The limit of 8 bounds only the top, so zero is refused here; it would give a picture
      // without pixels.
      if (n == 0) throw UsageError("--scale: give 1 to 8");
      options.scale_x = options.scale_y = n;
    } else if (a.name == "--aspect") {
      once(aspect_given, a.name);
      // Kept beyond the loop because only 4:3 sets the scale and so conflicts with --scale. 16:10
      // leaves the factors alone, and --scale 2 --aspect 16:10 is accepted.
      four_three = a.value == "4:3";
      if (four_three) {
        options.scale_x = 5;
        options.scale_y = 6;
      } else if (a.value != "16:10") {
        throw UsageError("--aspect: '" + a.value + "' is neither 4:3 nor 16:10");
      }
    } else if (a.name == "--rate") {
      once(rate_given, a.name);
      // main catches only UsageError around the parsing, so the rate parser's
      // std::invalid_argument is converted, keeping its message.
      try {
        options.rate_hz = parse_output_rate(a.value);
      } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
      }
    } else if (a.name == "--crf") {
      once(crf_given, a.name);
      options.crf = static_cast<int>(core::parse_number(a.value, "--crf", 51));
    } else {
      // Names not handled above go to the machine options shared through core.
      core::parse_machine_option(a.name, a.value, options.machine);
    }
  }
  // Only the first offender in this order is named: --crf and --scale together without --video
  // report --scale.
  if ((scale_given || aspect_given || crf_given || format_given) && !options.video_path) {
    throw UsageError(std::string(scale_given    ? "--scale"
                                 : aspect_given ? "--aspect"
                                 : crf_given    ? "--crf"
                                                : "--video-format") +
                     " needs --video FILE");
  }
  // Upload pictures have a fixed size, so both ways of setting the pixel factors are refused, even
  // --aspect 4:3. --crf stays allowed.
  if (options.upload_video && (scale_given || aspect_given)) {
    throw UsageError(std::string(scale_given ? "--scale" : "--aspect") +
                     " is for the native video (upload is 1920 x 1080 with the picture at 4:3)");
  }
  // Both write scale_x and scale_y, so without this check whichever came last would win.
  if (scale_given && four_three) {
    throw UsageError("--scale and --aspect 4:3 exclude each other (4:3 is 1600 x 1200)");
  }
  // video_path can be dereferenced because the check for a missing --video above has already
  // thrown if --crf came without it.
  if (crf_given && !options.video_path->ends_with(".mp4")) throw UsageError("--crf is for .mp4 videos (.mkv is lossless)");
  if (rate_given && !options.wav_path && !options.video_path) throw UsageError("--rate needs --wav FILE or --video FILE");
  // Runs for the default rate too. The range --rate accepts is wider than the list for .mp4:
  // 192000 passes the parser but is not among the rates named below.
  if (options.video_path && !video::sound_rate_fits(*options.video_path, options.rate_hz)) {
    throw UsageError("--rate: an .mp4's AAC cannot take " + std::to_string(options.rate_hz) +
                     " Hz (22050, 24000, 32000, 44100, 48000, 64000, 88200 or 96000)");
  }
  // Holds for both all and a tick list. The reverse is allowed: --out without --frames still
  // receives console.txt.
  if (options.frames != FrameSelection::none && !options.out_dir) {
    throw UsageError("--frames needs --out DIR for the PNG files");
  }
  return options;
}

}  // namespace render
