/*
 * Shows a cairo image surface on an SDL window through a renderer and a streaming ARGB8888
 * texture, both kept across calls. A call for another window first frees the old renderer and
 * texture through Reset. A new image size recreates the texture and sends the whole image once.
 * WaylandOutputScale opens a hidden probe window and divides its width in pixels by its width in
 * points.
 */
#include "platform/display/sdl/PixelPresenter.h"

#include <algorithm>

namespace kx::display {

bool PixelPresenter::Present(SDL_Window* window, cairo_surface_t* image, SDL_Rect area) {
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (window != window_) {
    Reset();
    window_ = window;
  }
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) return false;
  }
  // A zero or negative width or height in the area means the whole image.
  bool whole = area.w <= 0 || area.h <= 0;
  if (!texture_ || width_ != w || height_ != h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) return false;
    width_ = w;
    height_ = h;
    whole = true;
  }
  SDL_Rect r = whole ? SDL_Rect{0, 0, w, h} : area;
  const SDL_Rect bounds{0, 0, w, h};
  // The area is clipped to the image: {1900,0,100,50} on a 1920-wide image becomes {1900,0,20,50}.
  // An area wholly outside presents nothing and still returns true.
  if (!SDL_IntersectRect(&r, &bounds, &r)) return true;
  cairo_surface_flush(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data =
      cairo_image_surface_get_data(image) + size_t(r.y) * size_t(stride) + size_t(r.x) * 4;
  SDL_UpdateTexture(texture_, &r, data, stride);
  // The renderer's output is the window's size in pixels, as large as the texture: a copy
  // of one to one.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  return true;
}

void PixelPresenter::Reset() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  width_ = height_ = 0;
}

int WaylandOutputScale() {
  SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!probe) return 1;
  int points = 0, pixels = 0, h = 0;
  SDL_GetWindowSize(probe, &points, &h);
  SDL_GetWindowSizeInPixels(probe, &pixels, &h);
  SDL_DestroyWindow(probe);
  // A 16-point probe 32 pixels wide gives 2. Zero points, or a ratio below 1, gives 1.
  return points > 0 ? std::max(1, pixels / points) : 1;
}

}  // namespace kx::display
