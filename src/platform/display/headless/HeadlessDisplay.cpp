// The headless back end: no window, an offscreen back buffer (the top-level window's own),
// input injected by tests and tools, message boxes recorded and answered by a scripted
// user, shell requests recorded.
#include <algorithm>

#include "platform/display/DisplayBackend.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"

namespace kx::display {
namespace {

// Message boxes in the order NoteMessageBox saw them. MessageBoxes reads them and ClearRecords
// empties them.
std::vector<kx::headless::MessageBoxRecord> gBoxes;
std::vector<kx::headless::ShellRecord> gShell;
int gCursorId = 0;
kx::headless::MessageBoxUser gBoxUser;
// NoteMessageBox sets this and AnswerMessageBox clears it, so the scripted user meets each box at
// most once. A second AnswerMessageBox before the next box returns false.
bool gBoxUserDue = false;  // the newest box has not met its user yet
bool gTextInput = false;   // as the window system last set it

class HeadlessBackend : public Backend {
 public:
  DisplayKind Kind() const override { return DisplayKind::Headless; }
  // A fixed screen size, whatever the scale.
  SIZE ScreenSize() override { return SIZE{1920, 1080}; }
  // The factor SetScale stored, already snapped to the scale grid.
  gdi::ScaleGrid Scale() override { return gdi::ScaleGrid::FromFactor(kx::headless::Scale()); }
  bool OpenWindow(int, int, std::u16string_view) override { return true; }
  void CloseWindow() override {}
  void ShowWindow(bool) override {}
  void ResizeWindow(int, int) override {}
  void SetTitle(std::u16string_view) override {}
  POINT WindowPosition(POINT centred) override { return centred; }
  void Present(cairo_surface_t*, RECT) override {}
  void Pump() override {}
  bool Wait(int) override { return false; }
  void Wake() override {}
  void SetCursorShape(int idc) override { gCursorId = idc; }
  void SetTextInput(bool on) override { gTextInput = on; }
  void SetTextInputRect(RECT) override {}
  void WarpMouse(int x, int y) override {
    // The move goes straight to the window system, without processing; that happens on the
    // caller's next Process.
    if (auto* ws = WindowSystem()) ws->MouseMove(x, y);
  }
  bool SetClipboardText(const std::string&) override { return false; }
  bool GetClipboardText(std::string*) override { return false; }
  bool HasClipboardText() override { return false; }
  bool OpenDialogWindow(HWND, RECT, std::u16string_view, bool) override { return true; }
  void CloseDialogWindow(HWND) override {}
  void ShowDialogWindow(HWND, bool, bool) override {}
  void PlaceDialogWindow(HWND, RECT) override {}
  void SetDialogTitle(HWND, std::u16string_view) override {}
  POINT DialogWindowPosition(HWND, POINT placed) override { return placed; }
  void PresentDialogWindow(HWND, cairo_surface_t*) override {}
  void NoteMessageBox(std::u16string_view text, std::u16string_view caption, UINT type,
                      HWND owner) override {
    gBoxes.push_back(
        kx::headless::MessageBoxRecord{owner, std::u16string(text), std::u16string(caption), type});
    gBoxUserDue = true;
  }
  bool AnswerMessageBox(HWND box) override {
    // False when no user is set or no box awaits one, so the caller goes on without an answer.
    if (!gBoxUser || !gBoxUserDue) return false;
    gBoxUserDue = false;
    // A copy: the user may replace itself.
    kx::headless::MessageBoxUser user = gBoxUser;
    user(box);
    return true;
  }
  bool RecordShellRequest(HWND owner, const std::string& verb, const std::string& file,
                          const std::string& params, const std::string& dir, int show) override {
    gShell.push_back(kx::headless::ShellRecord{owner, verb, file, params, dir, show});
    return true;
  }
};

}  // namespace

// The caller owns the returned back end.
Backend* CreateHeadlessBackend() {
  return new HeadlessBackend;
}

}  // namespace kx::display

namespace kx::headless {
namespace {

// Every button other than Right and Middle maps to Left.
display::MouseButton ToWs(Button b) {
  switch (b) {
    case Button::Right:
      return display::MouseButton::Right;
    case Button::Middle:
      return display::MouseButton::Middle;
    default:
      return display::MouseButton::Left;
  }
}

// Absorbs input sent before the window system exists. ProcessPending returns true and NextTimerDue
// returns 0, so Tick on this sink steps straight to its target.
class NullSink : public display::WindowSystemSink {
 public:
  void MouseMove(int, int, HWND) override {}
  void MouseButtonEvent(int, int, display::MouseButton, bool, HWND) override {}
  void MouseWheel(int, int, int, HWND) override {}
  void MouseOutside() override {}
  void Key(UINT, bool, unsigned) override {}
  void Text(std::u16string_view) override {}
  void Composition(std::u16string_view, int) override {}
  void SetModifierState(unsigned) override {}
  void Close() override {}
  void CloseWindow(HWND) override {}
  void Exposed() override {}
  void Activate(bool, HWND) override {}
  bool ProcessPending() override { return true; }
  uint64_t NextTimerDue() override { return 0; }
  cairo_surface_t* ComposeTopLevel() override { return nullptr; }
  cairo_surface_t* ComposeDialog(HWND) override { return nullptr; }
  void DestroyAllWindows() override {}
  int CurrentCursorId() override { return 0; }
};

// Input and processing need the window system; before it first ran there is no window to
// receive anything.
display::WindowSystemSink* Ws() {
  static NullSink none;
  auto* ws = display::WindowSystem();
  return ws ? ws : &none;
}

bool Process() {
  return Ws()->ProcessPending();
}

// The character a key gives as text input with a US layout (letters, digits, space);
// keys with Ctrl or Alt give none.
char16_t TextOfKey(UINT vk, unsigned shift) {
  // 'A' with no modifier gives u'a', with kShift u'A'; '1' gives u'1', but kShift+'1' gives 0,
  // since shifted digits are not mapped.
  if (shift & (kCtrl | kAlt)) return 0;
  if (vk >= 'A' && vk <= 'Z') return char16_t((shift & kShift) ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9' && !(shift & kShift)) return char16_t(vk);
  if (vk == VK_SPACE) return u' ';
  return 0;
}

}  // namespace

bool Start() {
  return InitDisplay(DisplayKind::Headless);
}

namespace {
double gScale = 1;
}  // namespace

void SetScale(double scale) {
  // Snapped to the grid, so Scale returns the factor the back end really uses, not the one asked
  // for.
  gScale = gdi::ScaleGrid::FromFactor(scale).Factor();
}
double Scale() {
  return gScale;
}

void MouseMove(int x, int y) {
  Ws()->MouseMove(x, y);
  Process();
}

void MouseDown(int x, int y, Button button) {
  Ws()->MouseButtonEvent(x, y, ToWs(button), true);
  Process();
}

void MouseUp(int x, int y, Button button) {
  Ws()->MouseButtonEvent(x, y, ToWs(button), false);
  Process();
}

// As on a real display, nothing of an input method and no text arrives while text input
// is off: the keys stay keys.
void Compose(std::u16string_view text, int cursor) {
  if (display::gTextInput) Ws()->Composition(text, cursor);
  Process();
}

bool TextInputOn() {
  return display::gTextInput;
}

// Move, press and release, each processed before the next, all addressed to the dialog's window
// rather than the top-level one.
void ClickIn(HWND dialog, int x, int y, Button button) {
  Ws()->MouseMove(x, y, dialog);
  Process();
  Ws()->MouseButtonEvent(x, y, ToWs(button), true, dialog);
  Process();
  Ws()->MouseButtonEvent(x, y, ToWs(button), false, dialog);
  Process();
}

void Activate(bool active) {
  Ws()->Activate(active, nullptr);
  Process();
}

void SetMessageBoxUser(MessageBoxUser user) {
  display::gBoxUser = std::move(user);
}

Image ScreenshotOf(HWND dialog) {
  return CaptureDialog(dialog);
}

// Three processing rounds, one each after the move, the press and the release, as a real pointer
// would give.
void Click(int x, int y, Button button) {
  MouseMove(x, y);
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}

void MouseWheel(int x, int y, int delta) {
  // Delta counts wheel notches: 1 sends WHEEL_DELTA, -2 sends -2*WHEEL_DELTA.
  Ws()->MouseWheel(x, y, delta * WHEEL_DELTA);
  Process();
}

void MouseOut() {
  Ws()->MouseOutside();
  Process();
}

void KeyDown(UINT vk, unsigned shift) {
  Ws()->Key(vk, true, shift);
  // The key is always reported; text follows only while text input is on and the key maps to a
  // character. Ctrl+A gives a key but no text.
  if (char16_t ch = display::gTextInput ? TextOfKey(vk, shift) : 0) {
    // The terminating zero makes the array convert to a one-unit string view.
    char16_t s[2] = {ch, 0};
    Ws()->Text(s);
  }
  Process();
}

void KeyUp(UINT vk, unsigned shift) {
  Ws()->Key(vk, false, shift);
  Process();
}

void PressKey(UINT vk, unsigned shift) {
  KeyDown(vk, shift);
  KeyUp(vk, shift);
  // After the release the modifier state is reset to none, so no modifier lingers into the next
  // injected event.
  Ws()->SetModifierState(0);
}

void TypeText(std::u16string_view text) {
  if (display::gTextInput) Ws()->Text(text);
  Process();
}

void Tick(uint32_t ms) {
  // Timers already due run first; a false from processing stops the tick at once.
  if (!Process()) return;
  const uint64_t target = GetTickCount64() + ms;
  while (GetTickCount64() < target) {
    uint64_t now = GetTickCount64();
    uint64_t next = Ws()->NextTimerDue();
    // The step goes to the next timer when it falls before the target, else to the target. With
    // now=1000 and ms=100, the target is 1100: a timer due at 1030 gives a step of 30, and no
    // timer (0) gives a step of 100.
    uint64_t step = (next > now && next < target) ? next - now : target - now;
    // A timer already due gives no step: it only gets processed.
    if (next != 0 && next <= now) step = 0;
    // Clamped to the 32 bits the clock takes.
    if (step > 0) kx::AdvanceVirtualClock(uint32_t(std::min<uint64_t>(step, 0xFFFFFFFFu)));
    if (!Process()) return;
    if (uint64_t again = Ws()->NextTimerDue();
        step == 0 && again != 0 && again <= GetTickCount64()) {
      // A timer that stays due after processing (its procedure re-armed it to now) would
      // stall the clock; move on.
      kx::AdvanceVirtualClock(1);
    }
  }
}

Image Screenshot() {
  return CaptureTopLevel();
}

bool SavePng(const std::string& path) {
  // Takes a fresh capture of the top-level window on each call.
  return kx::SavePng(Screenshot(), path);
}

int CurrentCursorId() {
  return Ws()->CurrentCursorId();
}

const std::vector<MessageBoxRecord>& MessageBoxes() {
  return display::gBoxes;
}
const std::vector<ShellRecord>& ShellRequests() {
  return display::gShell;
}
void ClearRecords() {
  // The scripted user and its pending flag stay as they are.
  display::gBoxes.clear();
  display::gShell.clear();
}

}  // namespace kx::headless
