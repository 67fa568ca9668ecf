// The window showing the emulated screen (scaled as realtime::draw_picture
// does). The picture is drawn straight into the window's surface: one pass
// over the output pixels a frame, and no graphics driver on the way, which
// matters most on a display without one (a virtual X server).
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "frame_handoff.h"
#include "options.h"

namespace play {

class Window {
 public:
  // Throws std::runtime_error with SDL's reason.
  Window(const std::string& title, int scale, Aspect aspect, bool fullscreen);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void show(const realtime::ShownFrame& frame);
  void redraw();  // the last frame again, after a resize or an expose
  void toggle_fullscreen();
  void set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

 private:
  Aspect aspect_;
  SDL_Window* window_ = nullptr;
  realtime::ShownFrame frame_;  // what is on screen
};

}  // namespace play
