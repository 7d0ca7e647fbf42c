// The headless display: for tests and tools. The top-level window's client area is an
// offscreen back buffer, time is the kernel's virtual clock, input is injected here, shell
// requests are recorded instead of carried out, and message boxes are recorded and shown
// as their dialog windows, which a scripted user answers.
//
// Input coordinates are client coordinates of the top-level window. Each injection is
// queued as display input and then every available message is processed on the calling
// thread (which must be the thread owning the windows), as Tick(0) does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Windows.h"
#include "platform/display/Display.h"

namespace kx::headless {

// InitDisplay(DisplayKind::Headless): the virtual clock on, headless back end active.
bool Start();
// The scale windows are drawn at, as a HiDPI desktop's: 1 to 4 in quarters (1.5 as a
// 144 dpi desktop); others are rounded to the nearest quarter and clamped. Applies to back
// buffers made afterwards: set it before the window is shown. Input and window coordinates
// stay logical; screenshots are `scale` times larger, rounded to whole pixels.
void SetScale(double scale);
double Scale();

enum class Button { Left, Right, Middle };
// Modifier keys held during an injected key; the state GetKeyState reports for
// VK_SHIFT / VK_CONTROL / VK_MENU while the key is processed.
enum : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

void MouseMove(int x, int y);
void MouseDown(int x, int y, Button button = Button::Left);
void MouseUp(int x, int y, Button button = Button::Left);
void Click(int x, int y, Button button = Button::Left);  // move, down, up
void MouseWheel(int x, int y, int delta);                // delta in WHEEL_DELTA units
void MouseOut();                                         // the mouse leaves the display window
// Text input is on only while the focused window takes text (see TextInputOn); while it is
// off, KeyDown, TypeText and Compose give no text and no composition, as on a real display.
void KeyDown(UINT vk, unsigned shift = 0);
void KeyUp(UINT vk, unsigned shift = 0);
void PressKey(UINT vk, unsigned shift = 0);  // down, up, and the modifiers released
void TypeText(std::u16string_view text);     // text input: one WM_CHAR per UTF-16 unit
// The input method's pre-edit text with its cursor; empty text cancels it. A commit is
// TypeText.
void Compose(std::u16string_view text, int cursor);
// Whether text input (and with it the input method) is on now.
bool TextInputOn();
// A click in a dialog window (client coordinates of that window).
void ClickIn(HWND dialog, int x, int y, Button button = Button::Left);
// The window manager gives the top-level window the keyboard focus (true) or takes it
// away, as when the user switches to another program.
void Activate(bool active);

// The user of the message boxes: called once for each box, when the box is on screen and
// its loop has nothing left to do. It may look at the box (ScreenshotOf), press keys,
// click (ClickIn) or tick the clock. A box it leaves open, and every box while no user is
// set, takes its default button's answer.
using MessageBoxUser = std::function<void(HWND box)>;
void SetMessageBoxUser(MessageBoxUser user);
// A dialog window's client area after processing paints; empty for any other window.
Image ScreenshotOf(HWND dialog);

// Advances the virtual clock by `ms`, stepping to every timer and caret blink that comes
// due on the way and processing all messages at each step; Tick(0) only processes. Stops
// early, leaving the request in the queue, at a quit request.
void Tick(uint32_t ms);

// The top-level client area after processing paints (see CaptureTopLevel).
Image Screenshot();
bool SavePng(const std::string& path);
int CurrentCursorId();  // IDC_* of the cursor shown now, 0 for none

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
};
struct ShellRecord {
  HWND owner = nullptr;
  std::string verb;  // UTF-8 (ShellExecuteW converts)
  std::string file;
  std::string parameters;
  std::string directory;
  int show = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
const std::vector<ShellRecord>& ShellRequests();
void ClearRecords();

}  // namespace kx::headless
