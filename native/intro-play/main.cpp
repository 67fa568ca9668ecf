// intro-play: the program on the emulated PC in a window with its sound, in
// real time. The emulation runs on a thread of its own, paced by the audio
// device's clock; this thread shows the frames and takes the keys.
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "audio_output.h"
#include "options.h"
#include "program_run.h"
#include "realtime_run.h"
#include "tools/fileio/files.h"
#include "native/intro-render/wav_file.h"
#include "window.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr const char* TITLE = "realmode intro";
// At the program's exit the last of the mix still plays before the window closes.
constexpr auto LONGEST_DRAIN = std::chrono::milliseconds(500);

using Clock = std::chrono::steady_clock;

// User plus system time of all the process's threads since it started, so it can grow faster than
// the wall clock.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string tick_title(std::uint32_t tick, bool frozen) {
  char text[80];
  std::snprintf(text, sizeof text, "%s - tick %Xh%s", TITLE, tick, frozen ? " (frozen)" : "");
  return text;
}

// Writes time:scancode pairs in decimal, joined by commas: code 30 at 1000 and code 158 at 2000
// give 1000:30,2000:158. With no keys the file holds just a newline.
void write_keys(const std::string& path, const std::vector<pc::KeyEvent>& sent) {
  std::string text;
  for (const pc::KeyEvent& e : sent) {
    if (!text.empty()) text += ',';
    text += std::to_string(e.time) + ":" + std::to_string(e.scancode);
  }
  fileio::write_text_file(path, text + '\n');
}

// Tells the window thread that something happened on the emulation thread.
class Wakeup {
 public:
  // SDL hands out the two event types as consecutive numbers, so the second is the first plus one.
  // This relies on frame_ being declared, and so initialised, before ended_.
  Wakeup() : frame_(SDL_RegisterEvents(2)), ended_(frame_ + 1) {}
  Uint32 frame_type() const { return frame_; }
  Uint32 ended_type() const { return ended_; }
  void frame() {
    if (!frame_pending_.exchange(true)) push(frame_);  // one in the queue is enough
  }
  // To be called before the frame is taken: a frame posted after this pushes a new event. Cleared
  // after the take instead, a frame posted in between would wake nobody.
  void frame_seen() { frame_pending_ = false; }
  void ended() { push(ended_); }

 private:
  static void push(Uint32 type) {
    // SDL copies the event into its queue, so a local is enough, and pushing is allowed from any
    // thread.
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }
  Uint32 frame_, ended_;
  std::atomic<bool> frame_pending_{false};
};

bool is_fullscreen_key(const SDL_KeyboardEvent& key) {
  return key.keysym.scancode == SDL_SCANCODE_F11 ||
         ((key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
          (key.keysym.mod & KMOD_ALT));
}

// Sets everything up, starts the emulation thread and handles window events until the program ends
// or the window closes. Then it joins the thread, lets the sound run out and writes the files and
// figures asked for. The return value is the process's exit code.
int run_play(const play::Options& options) {
  const Clock::time_point started = Clock::now();
  // Bad files are reported before any window opens.
  fileio::refuse_shared_outputs({{"--write-mix", options.mix_path.value_or("")},
                                 {"--write-keys", options.keys_path.value_or("")}});
  for (const auto& output : {options.mix_path, options.keys_path}) {
    if (output) fileio::check_writable(*output);
  }
  core::ProgramRun run(options.machine);
  if (SDL_Init(SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  play::Window window(TITLE, options.scale, options.aspect, options.fullscreen);

  realtime::AudioRing ring(realtime::RING_FRAMES);
  std::unique_ptr<play::AudioOutput> audio;
  try {
    // A failure here is not fatal: audio stays null, the run gets no ring, and each later use of
    // audio tests for that.
    audio = std::make_unique<play::AudioOutput>(ring, options.mix_path.has_value());
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "intro-play: no audio device (%s); playing silently, paced by the wall clock\n", e.what());
  }

  realtime::FrameHandoff frames;
  realtime::LiveKeyboard keys(realtime::MIX_RATE_HZ);
  std::atomic<bool> stop{false};
  Wakeup wakeup;
  // Runs on the emulation thread. Testing stop before each sleep lets a closed window end the run
  // without waiting for the next retrace.
  const auto sleep = [&stop](realtime::Microseconds duration) {
    if (stop) throw core::StopRun{};
    std::this_thread::sleep_for(duration);
  };
  realtime::RealtimeRun realtime_run(run, audio ? &ring : nullptr, frames, keys, sleep);
  // Frames as intro-render counts them: those the program drew (copied to
  // video memory); the window shows the screen as it is at each retrace.
  std::atomic<std::uint64_t> frames_drawn{0}, retraces{0};
  // Both callbacks run on the emulation thread and are set before it starts. The counters are
  // atomic because they are shared between threads.
  run.on_present = [&](const core::Frame&) { ++frames_drawn; };
  realtime_run.on_frame_posted = [&] {
    ++retraces;
    // The second place where stop is seen: it ends the run at a retrace even if the emulation is
    // late and does not sleep.
    if (stop) throw core::StopRun{};
    wakeup.frame();
  };

  // result and failure are plain variables: the emulation thread writes them, and this thread
  // reads them after join(), which orders the two.
  core::ProgramRun::Result result{true, 0};
  std::exception_ptr failure;
  if (audio) audio->start();
  std::thread emulation([&] {
    try {
      result = realtime_run.run();
    } catch (...) {
      // An exception leaving a thread's function would terminate the process, so it is carried
      // over to the window thread and rethrown there.
      failure = std::current_exception();
    }
    // Sent after a failure as well; otherwise the event loop could wait on with no emulation left
    // to wake it.
    wakeup.ended();
  });
  // However this thread leaves, the emulation ends first.
  struct StopAndJoin {
    std::atomic<bool>& stop;
    std::thread& thread;
    // Declared after the objects the thread uses, so destroyed before them, also when
    // window.show() throws. After the normal join() below, joinable() is false and nothing is left
    // to do.
    ~StopAndJoin() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } stop_and_join{stop, emulation};

  // Keys are stamped with the wall clock: only their spacing counts.
  const auto frames_now = [started] {
    // Microseconds since the start turned into sample frames at 44.1 kHz: 10 ms is 10,000 * 44,100
    // / 1,000,000 = 441. Multiplying first keeps the precision that an early division would drop.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started)
                                          .count()) *
           realtime::MIX_RATE_HZ / 1'000'000;
  };
  realtime::ShownFrame shown;
  std::uint64_t retraces_shown = 0;
  bool frozen = false, closed = false;
  // Keys whose press went to the window, kept until their release.
  std::bitset<SDL_NUM_SCANCODES> held_for_window;
  for (SDL_Event event; !closed && SDL_WaitEvent(&event);) {
    if (event.type == wakeup.frame_type()) {
      wakeup.frame_seen();
      // Once frozen, frames are no longer taken and the picture stays, while the emulation and its
      // sound go on.
      if (frozen || !frames.take(shown)) continue;
      window.show(shown);
      ++retraces_shown;
      // The frame is already on screen when this is tested. With a limit of 1A0h and frames at
      // 19Eh and 1A2h, the second is shown and stays. A limit of 0 counts as given and freezes the
      // first frame.
      frozen = options.freeze_at && shown.tick >= *options.freeze_at;
      if (frozen) {
        window.set_title(tick_title(shown.tick, true));
        std::fprintf(stderr, "intro-play: frozen at the frame of tick %Xh\n", shown.tick);
      } else if (options.show_tick) {
        window.set_title(tick_title(shown.tick, false));
      }
    } else if (event.type == wakeup.ended_type()) {
      break;
    } else if (event.type == SDL_QUIT ||
               (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      closed = true;
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      // The remainder keeps the index inside the bitset, whose test() and set() throw when out of
      // range.
      const auto scancode = static_cast<std::size_t>(event.key.keysym.scancode) % SDL_NUM_SCANCODES;
      // The window's own keys stay out of the emulated keyboard, releases too.
      if (event.type == SDL_KEYDOWN && is_fullscreen_key(event.key)) {
        // Holding the key down toggles once; its repeats are still swallowed here.
        if (!event.key.repeat) window.toggle_fullscreen();
        held_for_window.set(scancode);
        continue;
      }
      // Matched by key alone, not by modifier: after Alt+Enter, Alt may be let go first, and the
      // release of Enter must still not reach the program.
      if (event.type == SDL_KEYUP && held_for_window.test(scancode)) {
        held_for_window.reset(scancode);
        continue;
      }
      // SDL's scancodes are the HID usages; a held key repeats its make code as a keyboard does.
      keys.key(static_cast<std::uint16_t>(event.key.keysym.scancode), event.type == SDL_KEYDOWN, frames_now());
    } else if (event.type == SDL_WINDOWEVENT) {
      window.redraw();
    }
  }
  // After a close this makes the emulation thread throw StopRun at its next check; if the program
  // has already ended it changes nothing.
  stop = true;
  emulation.join();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("the program failed: ") + e.what());
    }
  }
  // Only a program that ended by itself gets its last sound played; after a close the rest is
  // dropped. The time limit covers a device that has stopped taking samples.
  if (audio && !closed) {
    const Clock::time_point drain_end = Clock::now() + LONGEST_DRAIN;
    while (ring.frames_buffered() != 0 && Clock::now() < drain_end) SDL_Delay(2);
  }
  // Must come before recorded() is read below, as the callback may still be appending to it.
  if (audio) audio->close();

  if (options.mix_path && audio) render::write_wav(*options.mix_path, audio->recorded());
  if (options.mix_path && !audio) std::fprintf(stderr, "intro-play: no audio device: %s not written\n", options.mix_path->c_str());
  if (options.keys_path) write_keys(*options.keys_path, keys.sent());
  if (options.stats) {
    // Counted from the start of run_play, so it includes opening the window and the final drain.
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = cpu_seconds();
    std::fprintf(stderr, "intro-play: %llu frames drawn, %llu of %llu retraces shown, %.2f s emulated, %.2f s wall\n",
                 static_cast<unsigned long long>(frames_drawn), static_cast<unsigned long long>(retraces_shown),
                 static_cast<unsigned long long>(retraces),
                 static_cast<double>(run.machine().now()) / pc::INPUT_CLOCK_HZ, wall);
    if (audio) {
      // The worst wait of a sample is the fullest ring plus one device buffer: 2048 + 1024 frames
      // at 44.1 kHz are about 69.7 ms.
      const std::uint32_t device = audio->buffer_frames();
      std::fprintf(stderr,
                   "intro-play: audio driver %s: %llu sample frames played, %llu underruns "
                   "(%llu sample frames of silence), "
                   "latency at most %.1f ms (ring at most %zu frames, device buffer %u)\n",
                   audio->driver().c_str(), static_cast<unsigned long long>(ring.frames_played()),
                   static_cast<unsigned long long>(ring.underruns()),
                   static_cast<unsigned long long>(ring.frames_missed()),
                   1000.0 * static_cast<double>(realtime_run.largest_buffered() + device) / realtime::MIX_RATE_HZ,
                   realtime_run.largest_buffered(), device);
    }
    std::fprintf(stderr, "intro-play: CPU %.2f s over %.2f s wall: %.1f %% of one core\n", cpu, wall,
                 100.0 * cpu / wall);
  }
  // A close counts as success, whatever the interrupted run left in result.
  if (closed) {
    std::fprintf(stderr, "intro-play: window closed\n");
    return 0;
  }
  return result.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  play::Options options;
  try {
    options = play::parse_options(argc, argv);
  } catch (const core::UsageError& e) {
    std::fprintf(stderr, "intro-play: %s\n", e.what());
    return EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(play::USAGE.c_str(), stdout);
    return 0;
  }
  int status;
  try {
    status = run_play(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro-play: %s\n", e.what());
    status = EXIT_FAILED;
  }
  // By now run_play has returned or unwound, so its window and audio device are destroyed before
  // SDL shuts down.
  SDL_Quit();
  return status;
}
