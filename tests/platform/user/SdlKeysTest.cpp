// The SDL back end's keyboard rules: virtual keys from the key's place on every layout,
// the keypad by NumLock, and no text while Ctrl, Alt or Super is held, AltGr excepted.
#include <gtest/gtest.h>

#include "platform/display/sdl/SdlKeys.h"

namespace {

using kx::display::TextAllowedWith;
using kx::display::VirtualKey;

// Table-driven tests of the SDL back end's keyboard conversion. VirtualKey takes an SDL key record
// and a NumLock state and must give the virtual key for the key's position. Letters and digit-row
// keys follow the scancode whatever symbol the layout produces, and keypad keys give digits or
// navigation keys according to NumLock. TextAllowedWith decides from the modifier mask, the key
// and the produced text whether that text is typed. Each case carries a name that gtest uses as
// the instance name.
struct KeyCase {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode sym;  // what the layout makes of the key
  Uint16 mod;
  // -1 leaves NumLock to the KMOD_NUM bit in mod; 0 or 1 overrides it, as the cases with NumLock
  // set on one side and not the other show.
  int serverNumLock;
  // The expected virtual key.
  UINT vk;
};

class SdlVirtualKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlVirtualKeyTest, ComesFromThePlaceForLettersAndDigitsAndFromNumLockOnTheKeypad) {
  const KeyCase& c = GetParam();
  SDL_Keysym key{};
  key.scancode = c.scancode;
  key.sym = c.sym;
  key.mod = c.mod;
  // Only scancode, sym and mod are set; the rest of the key record stays zeroed.
  EXPECT_EQ(VirtualKey(key, c.serverNumLock), c.vk);
}

constexpr SDL_Keycode kCyrillicEf = 0x0444;  // what the A key gives on a Russian layout

// The cases cover letters and digits by place, the keypad with and without NumLock, the server's
// NumLock overriding the mod bit, and fixed keys whose Ctrl or Shift must not change the result.
INSTANTIATE_TEST_SUITE_P(
    Keys, SdlVirtualKeyTest,
    ::testing::Values(
        KeyCase{"LatinA", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, -1, 'A'},
        KeyCase{"CyrillicOnTheAKeyIsA", SDL_SCANCODE_A, kCyrillicEf, KMOD_LCTRL, -1, 'A'},
        KeyCase{"AzertyAOnTheQKeyIsQ", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, -1, 'Q'},
        KeyCase{"DigitRowOne", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, -1, '1'},
        KeyCase{"DigitRowZero", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, -1, '0'},
        KeyCase{"KeypadSevenWithNumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, -1, 0x67},
        KeyCase{"KeypadSevenWithoutNumLockIsHome", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, -1,
                VK_HOME},
        KeyCase{"KeypadZeroWithoutNumLockIsInsert", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, -1,
                VK_INSERT},
        KeyCase{"KeypadPointWithoutNumLockIsDelete", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD,
                KMOD_NONE, -1, VK_DELETE},
        KeyCase{"KeypadFiveWithoutNumLockIsClear", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, -1,
                VK_CLEAR},
        KeyCase{"TheServersNumLockWinsOverSdls", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, 1, 0x64},
        KeyCase{"TheServersNumLockOff", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, 0, VK_LEFT},
        KeyCase{"KeypadEnterIsReturn", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, -1,
                VK_RETURN},
        KeyCase{"MenuKey", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, KMOD_NONE, -1, VK_APPS},
        KeyCase{"FunctionKey", SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT, -1, VK_F10}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
  const char* name;
  Uint16 mod;
  SDL_Keycode key;
  // What the key produced, which the right-Alt cases compare with the key.
  std::u16string text;
  // Whether that text should be typed.
  bool allowed;
};

class SdlTextTest : public ::testing::TestWithParam<TextCase> {};

// The right-Alt cases show that right Alt counts as AltGr only when the text differs from the
// key's own letter. q giving @ and e giving the euro sign are typed; f giving f or F is refused as
// plain Alt. NumLock alone never blocks text, while Ctrl blocks it even for a non-Latin character.
TEST_P(SdlTextTest, NoTextWithCtrlAltOrSuperButAltGrTypes) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TextAllowedWith(c.mod, c.key, c.text), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Text, SdlTextTest,
    ::testing::Values(TextCase{"Plain", KMOD_NONE, SDLK_f, u"f", true},
                      TextCase{"Shifted", KMOD_LSHIFT, SDLK_f, u"F", true},
                      TextCase{"CtrlPeriod", KMOD_LCTRL, SDLK_PERIOD, u".", false},
                      TextCase{"AltF", KMOD_LALT, SDLK_f, u"f", false},
                      TextCase{"SuperA", KMOD_LGUI, SDLK_a, u"a", false},
                      TextCase{"CtrlCyrillic", KMOD_RCTRL, 0x0444, u"\u0444", false},
                      TextCase{"AltGrQGivesAt", KMOD_RALT, SDLK_q, u"@", true},
                      TextCase{"AltGrEGivesEuro", KMOD_RALT, SDLK_e, u"\u20AC", true},
                      TextCase{"RightAltAsPlainAlt", KMOD_RALT, SDLK_f, u"f", false},
                      TextCase{"RightAltAsPlainAltShifted", KMOD_RALT | KMOD_LSHIFT, SDLK_f, u"F",
                               false},
                      TextCase{"NumLockDoesNotCount", KMOD_NUM, SDLK_KP_1, u"1", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
