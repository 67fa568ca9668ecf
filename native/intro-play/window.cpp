/*
 * Draws the emulated screen into an SDL window's surface. show() keeps a copy of the frame and
 * redraw() converts its palette to the surface's pixel format, scales the picture in and presents
 * it, so a resize or expose can repeat the last frame without the emulation. Failures leave as
 * std::runtime_error.
 */
#include "window.h"

#include <stdexcept>

#include "picture_scaler.h"

namespace play {

namespace {
// Reads SDL's last error when called, so no other SDL call should come between the failure and
// this.
std::runtime_error sdl_error(const char* what) { return std::runtime_error(std::string(what) + ": " + SDL_GetError()); }
}  // namespace

Window::Window(const std::string& title, int scale, Aspect aspect, bool fullscreen) : aspect_(aspect) {
  // The window's own pixels, shown by the display server (shared memory on
  // X11), rather than a 3D renderer that SDL would put behind the surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw sdl_error("cannot start SDL's video");
  const int width = core::SCREEN_WIDTH;
  // For 4:3 the 320 columns get 320 * 3 / 4 = 240 rows instead of 200; at scale 3 the window is
  // 960 x 720 rather than 960 x 600.
  const int height = aspect == Aspect::four_by_three ? width * 3 / 4 : core::SCREEN_HEIGHT;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                             height * scale, SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) throw sdl_error("cannot open a window");
  SDL_SetWindowMinimumSize(window_, width / 2, height / 2);
  redraw();
}

Window::~Window() {
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::show(const realtime::ShownFrame& frame) {
  frame_ = frame;
  redraw();
}

void Window::redraw() {
  // The surface is made again after every resize; SDL hands out the current one.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) throw sdl_error("cannot draw in the window");
  // The picture is written as 32-bit words, which would overrun the rows of a narrower format.
  if (surface->format->BytesPerPixel != 4) throw std::runtime_error("the window's pixels are not 32-bit");
  realtime::OutputColours colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const pc::DacEntry& e = frame_.palette[i];
    colours[i] = SDL_MapRGB(surface->format, core::eight_bits(e.red), core::eight_bits(e.green),
                            core::eight_bits(e.blue));
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  realtime::draw_picture(frame_, colours,
                         {static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                          static_cast<std::size_t>(surface->pitch)},
                         realtime::picture_rect(surface->w, surface->h, aspect_), SDL_MapRGB(surface->format, 0, 0, 0));
  // SDL wants the surface unlocked before it is copied to the window.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void Window::toggle_fullscreen() {
  // The desktop flag contains the plain fullscreen bit too, so the whole mask is compared, not
  // just tested for nonzero.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace play
