// The web page's front end over the shared core: runs the program on the
// emulated PC (its start-up ahead of the page's Start), hands the card's
// samples to the page's sound output and the latest frame to its canvas,
// takes the page's keys, and gives the browser its event loop back at every
// retrace (Asyncify) for as long as the pacing by the sound's clock asks.
// It also converts the visitor's S3M files into the song the run plays.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "intro/content.h"
#include "native/core/program_run.h"
#include "native/realtime/frame_handoff.h"
#include "native/realtime/live_keyboard.h"
#include "native/realtime/pacer.h"
#include "native/realtime/picture_scaler.h"
#include "song_conversion.h"
#include "song_label.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/fileio/files.h"

// The page's side (page/page.js).
EM_JS(void, hand_audio, (const std::int16_t* samples, std::size_t count, bool play), {
  Module.handAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + count), play);
});
EM_JS(double, frames_played, (), { return Module.framesPlayed(); });
EM_JS(void, restart_clock_at, (double frames), { Module.restartClockAt(frames); });
EM_JS(void, wait_for_start, (), {
  Asyncify.handleSleep(function(wake_up) { Module.waitForStart(wake_up); });
});
EM_JS(void, wait_for_page, (double milliseconds), {
  Asyncify.handleSleep(function(wake_up) { Module.waitForPage(milliseconds, wake_up); });
});
EM_JS(void, report_failure, (const char* message), { Module.reportFailure(UTF8ToString(message)); });

namespace {

constexpr std::uint32_t RATE_HZ = 44'100;
// Sound queued ahead of the output (46 ms): four of its reports of the
// frames played (page/audio-output.js), so that a late one causes no gap.
constexpr std::uint32_t AHEAD_FRAMES = 2'048;
constexpr int EXIT_STOPPED = -1, EXIT_FAILED = -2;
constexpr std::uint32_t OPAQUE = 0xFF000000;  // alpha 255, black

// The sound output's count of frames played, as the page last heard it (or,
// where the browser gives it no output, the wall clock's count).
class PageClock : public realtime::PlaybackClock {
 public:
  std::uint64_t frames_played() override { return static_cast<std::uint64_t>(::frames_played()); }
  void restart_at(std::uint64_t frames) override { restart_clock_at(static_cast<double>(frames)); }
};

// The shared options of the next run: --content when the page gave a block.
core::MachineOptions page_options;

struct Session {
  core::ProgramRun run{page_options};
  PageClock clock;
  realtime::Pacer pacer{clock, RATE_HZ, AHEAD_FRAMES};
  realtime::LiveKeyboard keyboard{RATE_HZ};
  realtime::FrameHandoff handoff;
  realtime::ShownFrame picture;
  std::array<std::uint32_t, core::SCREEN_PIXELS> rgba{};  // R, G, B, A bytes
  std::uint64_t produced = 0;  // frames handed to the output
  bool started = false;        // past the wait for the page's Start
};

std::unique_ptr<Session> session;

// The song the run plays when the page chose one (else the embedded one),
// the last conversion, and the texts handed to the page.
std::vector<std::uint8_t> chosen_module;
web::SongConversion conversion;
std::string messages, title;

void sleep(realtime::Microseconds wait) { wait_for_page(static_cast<double>(wait.count()) / 1000); }

void on_frame(const core::Frame& frame, std::uint32_t stop_tick, bool paced) {
  Session& s = *session;
  s.keyboard.deliver(s.run.machine().kbc(), s.run.machine().now());
  const std::span<const std::int16_t> audio = s.run.take_audio();
  // Until the program shows its first frame it only starts up (the card's
  // samples go up), in silence: the page does not make the listener wait
  // through it. Pacing never changes what the program computes.
  const bool starting = s.run.frames_presented() == 0;
  const bool play = !starting || std::any_of(audio.begin(), audio.end(), [](std::int16_t v) { return v != 0; });
  hand_audio(audio.data(), audio.size(), play);
  if (play) s.produced += audio.size() / realtime::CHANNELS;
  if (starting) return;
  s.handoff.post(frame.pixels, *frame.palette, frame.tick);
  // The start-up runs ahead of the visitor's Start, which then shows the
  // first frame at once.
  if (!s.started) {
    s.started = true;
    wait_for_start();
  }
  if (frame.tick >= stop_tick) throw core::StopRun{};
  // One wait per retrace for as long as the pacer asks: every wait suspends
  // and resumes the whole call stack.
  if (!paced) {
    sleep(realtime::Microseconds{0});
  } else if (const realtime::Microseconds wait = s.pacer.wait_before_running(s.produced); wait.count() != 0) {
    sleep(wait);
  }
}

}  // namespace

// Runs the intro to its end. stop_tick (tests): stops at the first frame
// whose tick is at or past it, which stays the latest picture. paced: the
// page's clock paces the run; false runs as fast as the browser lets it
// (tests). Returns the program's exit code, or EXIT_STOPPED / EXIT_FAILED.
extern "C" EMSCRIPTEN_KEEPALIVE int web_run(std::uint32_t stop_tick, bool paced) {
  try {
    session = std::make_unique<Session>();
    session->run.on_frame = [=](const core::Frame& frame) { on_frame(frame, stop_tick, paced); };
    const core::ProgramRun::Result result = session->run.run();
    return result.stopped ? EXIT_STOPPED : result.exit_code;
  } catch (const std::exception& e) {
    report_failure(e.what());
    return EXIT_FAILED;
  }
}

// The next runs show and play the content block of `length` bytes at
// `bytes` (a block file or a release's INTRO.EXE, kept in memory: the page
// has no file system); length 0: ours again. Returns false, with the reason
// in web_conversion_messages, for a block the program would refuse.
extern "C" EMSCRIPTEN_KEEPALIVE bool web_use_content(const std::uint8_t* bytes, std::uint32_t length) {
  page_options.content_bytes.reset();
  if (length == 0) return true;
  std::vector<std::uint8_t> content(bytes, bytes + length);
  try {
    contentblock::read_content(content, "the page's content");
  } catch (const std::exception& e) {
    messages = e.what();
    return false;
  }
  page_options.content_bytes = std::move(content);
  return true;
}

// A key of the page, as a USB HID usage.
extern "C" EMSCRIPTEN_KEEPALIVE void web_key(std::uint32_t hid_usage, bool pressed) {
  if (session) session->keyboard.key(static_cast<std::uint16_t>(hid_usage), pressed, session->clock.frames_played());
}

// The latest frame as 320 x 200 RGBA, or null when there is none newer than
// the last one taken. The page scales it.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint32_t* web_take_picture() {
  if (!session || !session->handoff.take(session->picture)) return nullptr;
  const core::PaletteRgb rgb = core::palette_rgb(session->picture.palette);
  realtime::OutputColours colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Little-endian memory: the bytes R, G, B, A as ImageData holds them.
    colours[i] = OPAQUE | std::uint32_t{rgb[3 * i + 2]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i];
  }
  const realtime::OutputPixels out{session->rgba.data(), core::SCREEN_WIDTH, core::SCREEN_HEIGHT,
                                   core::SCREEN_WIDTH * sizeof(std::uint32_t)};
  realtime::draw_picture(session->picture, colours, out,
                         realtime::picture_rect(core::SCREEN_WIDTH, core::SCREEN_HEIGHT, realtime::Aspect::square_pixels),
                         OPAQUE);
  return session->rgba.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t web_picture_tick() { return session ? session->picture.tick : 0; }

// Converts the S3M file of `length` bytes at `file`; true when it converted.
// Then web_conversion_image() holds the image; web_conversion_messages() has
// the converter's warnings or its refusal either way.
extern "C" EMSCRIPTEN_KEEPALIVE bool web_convert(const std::uint8_t* file, std::size_t length) {
  conversion = web::convert_song({file, length});
  messages.clear();
  for (const std::string& line : conversion.messages) messages += line + "\n";
  return conversion.converted;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* web_conversion_messages() { return messages.c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_conversion_image() { return conversion.image.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE std::size_t web_conversion_length() { return conversion.image.size(); }

// The run plays the image of `length` bytes at `image` (copied; one the
// page's conversion made) instead of the embedded song.
extern "C" EMSCRIPTEN_KEEPALIVE void web_use_module(const std::uint8_t* image, std::uint32_t length) {
  chosen_module.assign(image, image + length);
  intro::replace_module(chosen_module.data(), length);
}

// The title and play time of the song the run plays.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_song_title() {
  const intro::ModuleSource song = intro::module_source();
  title = web::song_label({song.image, song.length}).title;
  return title.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE double web_song_seconds() {
  const intro::ModuleSource song = intro::module_source();
  return web::song_label({song.image, song.length}).seconds;
}
