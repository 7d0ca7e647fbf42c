/*
 * Maps SDL key events to Windows virtual-key codes and decides whether text that SDL reports
 * counts as typing or as a shortcut. VirtualKey reads letters, top-row digits, the keypad digits
 * and the keypad operators from the scancode, which is the key's physical place. It reads
 * everything else from the keycode, which is the key's symbol. The keypad digits are the only keys
 * whose code depends on state, the NumLock flag. TextAllowedWith uses only the modifiers, the last
 * key and the text, so it keeps no state between calls.
 */
#include "platform/display/sdl/SdlKeys.h"

#include <cctype>

namespace kx::display {

namespace {

// The keypad's digits and point: with NumLock, digits; without, the navigation keys
// printed beside them (7 Home, 8 Up, 9 Page Up, 4 Left, 5 Clear, 6 Right, 1 End, 2 Down,
// 3 Page Down, 0 Insert, point Delete).
UINT KeypadKey(SDL_Scancode sc, bool numLock) {
  static const UINT kDigits[] = {VK_NUMPAD0 + 1, VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 4,
                                 VK_NUMPAD0 + 5, VK_NUMPAD0 + 6, VK_NUMPAD0 + 7, VK_NUMPAD0 + 8,
                                 VK_NUMPAD0 + 9, VK_NUMPAD0,     VK_DECIMAL};
  // Both tables are indexed by the scancode's offset from KP_1, so they follow SDL's order of KP_1
  // to KP_9, then KP_0, then KP_PERIOD; entry 9 is the 0/Insert key and entry 10 is the
  // point/Delete key.
  static const UINT kNavigation[] = {VK_END,  VK_DOWN, VK_NEXT,  VK_LEFT,   VK_CLEAR, VK_RIGHT,
                                     VK_HOME, VK_UP,   VK_PRIOR, VK_INSERT, VK_DELETE};
  const int i = int(sc) - int(SDL_SCANCODE_KP_1);  // KP_1 .. KP_9, KP_0, KP_PERIOD
  return numLock ? kDigits[i] : kNavigation[i];
}

}  // namespace

UINT VirtualKey(const SDL_Keysym& key, int serverNumLock) {
  const SDL_Scancode sc = key.scancode;
  // The letters A to Z are contiguous scancodes and map onto the ASCII capitals, which are also
  // the Windows virtual keys for letters: SDL_SCANCODE_C gives 'A' + 2 = 'C' on any layout.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return UINT('A' + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return UINT('1' + (sc - SDL_SCANCODE_1));
  // The scancode of 0 follows 9 rather than coming before 1, so it needs its own case.
  if (sc == SDL_SCANCODE_0) return UINT('0');
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD)
    return KeypadKey(sc, serverNumLock >= 0 ? serverNumLock != 0 : (key.mod & KMOD_NUM) != 0);
  switch (sc) {
    case SDL_SCANCODE_KP_DIVIDE:
      return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
      return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
      return VK_ADD;
    default:
      break;
  }
  // From here on the symbol decides, so keys that a layout moves, such as Return or the arrows,
  // keep their meaning.
  const SDL_Keycode k = key.sym;
  // SDL's F1 to F12 keycodes are contiguous, as are VK_F1 to VK_F12: SDLK_F5 gives VK_F1 + 4.
  if (k >= SDLK_F1 && k <= SDLK_F12) return UINT(VK_F1 + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_APPLICATION:
    case SDLK_MENU:
      return VK_APPS;
    default:
      // Any key not listed has no virtual key, and the result is 0.
      return 0;
  }
}

bool TextAllowedWith(Uint16 mod, SDL_Keycode lastKey, std::u16string_view text) {
  // Any text typed with the GUI (Super) modifier held is refused.
  if (mod & KMOD_GUI) return false;
  if (mod & (KMOD_RALT | KMOD_MODE)) {
    // The text is the key's own character when it is one UTF-16 unit equal to the key's symbol, or
    // an ASCII letter whose lower case equals the symbol. For example, with the key q, "q" and "Q"
    // are its own characters, but "@" is not. Only symbols below 0x10000 can match.
    const bool own =
        text.size() == 1 && lastKey > 0 && lastKey < 0x10000 &&
        (text[0] == char16_t(lastKey) || (text[0] < 0x80 && std::tolower(text[0]) == lastKey));
    // Right Alt or Mode that yields something other than the key's own character is a third-level
    // character, so it counts as text; a right Alt that yields the key's own character counts as a
    // plain Alt shortcut.
    return !own;
  }
  // Without right Alt or Mode held, either Ctrl or the left Alt makes the text a shortcut.
  return !(mod & (KMOD_CTRL | KMOD_LALT));
}

}  // namespace kx::display
