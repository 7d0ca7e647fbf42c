// Presents a back buffer of device pixels on a window whose size SDL gives in points: a
// Wayland window on a scaled output, whose buffer has the output's scale. SDL's own window
// surface there has the size in points and would be stretched by the compositor, blurring
// what was drawn at the full resolution; this goes through a renderer and a texture of the
// window's size in pixels instead, copied one to one.
#pragma once

#include <SDL.h>
#include <cairo.h>

namespace kx::display {

class PixelPresenter {
 public:
  PixelPresenter() = default;
  PixelPresenter(const PixelPresenter&) = delete;
  PixelPresenter& operator=(const PixelPresenter&) = delete;
  ~PixelPresenter() { Reset(); }

  // Copies `area` (device pixels of `image`; the whole image when empty) to the window's
  // texture and presents the texture. False when the window can have no renderer.
  bool Present(SDL_Window* window, cairo_surface_t* image, SDL_Rect area);
  // Forgets the window's renderer (before the window is destroyed or reused).
  void Reset();

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;  // of the texture
};

// The device pixels per point of windows on this Wayland display: the largest output
// scale, as SDL gives a new window (1 where it cannot tell).
int WaylandOutputScale();

}  // namespace kx::display
