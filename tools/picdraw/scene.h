// The background picture: a view through an arched window onto the sea,
// drawn in sepia ink. The caption's boxes cover rows 6..33 from column 20;
// the blob spiral shows through the white paper of columns 85..266,
// rows 25..199, so that part holds only the window's lines and a sparse view.
#pragma once

#include "layer.h"

namespace picdraw {

// Each part of the scene draws into the canvas on its own.
void draw_window(InkCanvas& ink);
void draw_view(InkCanvas& ink);
void draw_palm(InkCanvas& ink);
void draw_curtain(InkCanvas& ink);
void draw_floor(InkCanvas& ink);
void draw_border(InkCanvas& ink);

inline void draw_scene(InkCanvas& ink) {
  draw_floor(ink);
  draw_view(ink);
  draw_window(ink);
  draw_curtain(ink);
  draw_palm(ink);
  draw_border(ink);
}

}  // namespace picdraw
