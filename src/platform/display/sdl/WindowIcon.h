// The application's icon on a window (_NET_WM_ICON on X11), from the PNG compiled into the
// program.
#pragma once

#include <SDL.h>

namespace kx::display {

// Sets the icon on `window`; false when it could not be decoded or set.
bool SetWindowIcon(SDL_Window* window);

}  // namespace kx::display
