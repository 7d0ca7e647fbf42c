// The keyboard of the SDL back end: virtual keys and which text counts as typing.
#pragma once

#include <SDL.h>

#include <string_view>

#include "platform/Windows.h"

namespace kx::display {

// The virtual key of a key (0: none). Letters and digits come from the key's place (the
// scancode), as on Windows, so that Ctrl+C is Ctrl+C on every layout; the keypad's digit
// keys follow NumLock (`serverNumLock` 0 or 1 as the display server saw it, -1 unknown:
// SDL's own flag); the rest comes from the key's symbol.
UINT VirtualKey(const SDL_Keysym& key, int serverNumLock);

// Whether `text`, given by the key `lastKey` pressed with the modifiers `mod`, is typing.
// Text with Ctrl, Alt or Super held is a shortcut, not text. AltGr (the right Alt key) is
// held for the layout's third level ("@", "€"), which is text, unless the key gave just
// its own character (right Alt as plain Alt on layouts without AltGr).
bool TextAllowedWith(Uint16 mod, SDL_Keycode lastKey, std::u16string_view text);

}  // namespace kx::display
