// System colours and metrics, the clipboard and the message box.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/display/DisplayBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"
#include "platform/user/WindowSystem.h"

// The system colour and its brush both come from the shared colour table, so GetSysColor and
// GetSysColorBrush always agree for the same index.
DWORD GetSysColor(int index) {
  return kx::SysColor(index);
}
HBRUSH GetSysColorBrush(int index) {
  return kx::SysColorBrush(index);
}

// The screen size is asked of the active display backend on every call. The other listed metrics
// are fixed pixel values, and any index not listed returns 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kx::display::Active().ScreenSize().cx;
    case SM_CYSCREEN:
      return kx::display::Active().ScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Clipboard
namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;

// One mutex guards every field. Each public entry point takes the lock before calling the helpers
// below, which do not lock. The headless fields stand in for the system clipboard and primary
// selection whenever the display is not SDL.
struct ClipboardState {
  std::mutex m;
  // The name at index i is format 0xC000 + i. For example, the third distinct name registered gets
  // 0xC002.
  std::vector<std::u16string> formatNames;  // index + 0xC000
  std::map<UINT, std::string> privateData;
  // The text on the clipboard when the private data was put there: when the text changes
  // (another program copied something), the private data no longer belongs to it.
  std::string textStamp;
  std::string headlessText;
  bool headlessHasText = false;
  std::string headlessPrimary;
  bool headlessHasPrimary = false;
};

ClipboardState& Clip() {
  static ClipboardState s;
  return s;
}

// Only ASCII A–Z are folded, so other letters must match exactly for two format names to be the
// same.
char16_t Lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

bool SameName(const std::u16string& a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

bool UseSdl() {
  auto* b = kx::display::ActiveOrNull();
  return b && b->Kind() == kx::DisplayKind::Sdl;
}

// Under SDL the real clipboard is read. Otherwise the headless copy is read, and false means
// nothing has been put there.
bool ReadText(std::string* out) {
  if (UseSdl()) return kx::display::Active().GetClipboardText(out);
  ClipboardState& c = Clip();
  if (!c.headlessHasText) return false;
  *out = c.headlessText;
  return true;
}

// `present` matters only in headless mode: false marks the clipboard empty. Under SDL the text,
// even an empty one, is simply written.
bool WriteText(const std::string& utf8, bool present) {
  if (UseSdl()) return kx::display::Active().SetClipboardText(utf8);
  ClipboardState& c = Clip();
  c.headlessText = utf8;
  c.headlessHasText = present;
  return true;
}

// Private data counts only while the clipboard text equals the stamp taken when it was stored. A
// failed read compares as empty text. For example, data stored while the text was "abc" is dropped
// once the text reads "xyz".
bool PrivateDataCurrent() {
  ClipboardState& c = Clip();
  if (c.privateData.empty()) return false;
  std::string now;
  if (!ReadText(&now)) now.clear();
  if (now != c.textStamp) {
    c.privateData.clear();
    return false;
  }
  return true;
}

}  // namespace

// No ownership is tracked, so opening and closing always succeed.
BOOL OpenClipboard(HWND) {
  return TRUE;
}
BOOL CloseClipboard() {
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  c.privateData.clear();
  WriteText("", false);
  c.textStamp.clear();
  return TRUE;
}

// A name registered again in any ASCII case returns its first id. A null or empty name returns 0.
UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) return 0;
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  std::u16string_view n(name);
  for (size_t i = 0; i < c.formatNames.size(); ++i)
    if (SameName(c.formatNames[i], n)) return kFirstRegisteredFormat + UINT(i);
  c.formatNames.emplace_back(n);
  return kFirstRegisteredFormat + UINT(c.formatNames.size() - 1);
}

// Text formats count as available only when the text is non-empty. Registered formats also need
// the private data to still match the current text.
BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  if (format == CF_TEXT || format == CF_UNICODETEXT) {
    std::string t;
    return ReadText(&t) && !t.empty() ? TRUE : FALSE;
  }
  return PrivateDataCurrent() && c.privateData.count(format) ? TRUE : FALSE;
}

namespace kx {

// New text makes the private data stale, so it is dropped here and not left to the stamp check.
bool SetClipboardText(std::u16string_view text) {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  c.privateData.clear();
  return WriteText(kx::Utf16ToUtf8(text), true);
}

std::optional<std::u16string> GetClipboardText() {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  std::string t;
  if (!ReadText(&t)) return std::nullopt;
  return kx::Utf8ToUtf16(t);
}

// Only ids handed out by RegisterClipboardFormatW are accepted. Stale data is cleared before
// re-stamping, so several formats stored under the same text coexist.
bool SetClipboardBytes(UINT format, std::string_view bytes) {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  if (format < kFirstRegisteredFormat ||
      format - kFirstRegisteredFormat >= UINT(c.formatNames.size()))
    return false;
  if (!PrivateDataCurrent()) c.privateData.clear();
  std::string stamp;
  if (!ReadText(&stamp)) stamp.clear();
  c.textStamp = stamp;
  c.privateData[format] = std::string(bytes);
  return true;
}

std::optional<std::string> GetClipboardBytes(UINT format) {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  if (!PrivateDataCurrent()) return std::nullopt;
  auto it = c.privateData.find(format);
  if (it == c.privateData.end()) return std::nullopt;
  return it->second;
}

// Under SDL the selection goes to the display. Headless, it is kept here and reads back until
// replaced.
bool SetPrimarySelectionText(std::u16string_view text) {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  const std::string utf8 = kx::Utf16ToUtf8(text);
  if (UseSdl()) return kx::display::Active().SetPrimarySelectionText(utf8);
  c.headlessPrimary = utf8;
  c.headlessHasPrimary = true;
  return true;
}

std::optional<std::u16string> GetPrimarySelectionText() {
  ClipboardState& c = Clip();
  std::lock_guard<std::mutex> lock(c.m);
  std::string t;
  if (UseSdl()) {
    if (!kx::display::Active().GetPrimarySelectionText(&t)) return std::nullopt;
  } else {
    if (!c.headlessHasPrimary) return std::nullopt;
    t = c.headlessPrimary;
  }
  return kx::Utf8ToUtf16(t);
}

}  // namespace kx

// ---------------------------------------------------------------------------------------
// Message box
namespace {
// Null until SetMessageBoxProvider is called; MessageBoxW then falls back to stderr.
kx::MessageBoxProvider gMessageBoxProvider = nullptr;
}

namespace kx {

void SetMessageBoxProvider(MessageBoxProvider provider) {
  gMessageBoxProvider = provider;
}

// The low four bits of `type` select the button set. A yes/no box answers IDYES, and every other
// set answers IDOK.
int DefaultMessageBoxAnswer(UINT type) {
  return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

// A headless backend answers the box itself and returns its result. Otherwise the call blocks
// until a message arrives and then reports true.
bool MessageBoxIdle(HWND box) {
  kx::display::Backend& b = kx::display::Active();
  if (b.Kind() == DisplayKind::Headless) return b.AnswerMessageBox(box);
  WaitMessage();
  return true;
}

}  // namespace kx

// The backend is told of every box, even when a provider shows it. A null caption reads "Error"
// and null text reads as empty.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  std::u16string_view c = caption ? std::u16string_view(caption) : std::u16string_view(u"Error");
  // A capture would otherwise keep routing the mouse to a window behind the box.
  if (GetCapture()) ReleaseCapture();
  kx::display::Backend& b = kx::display::Active();
  b.NoteMessageBox(t, c, type, owner);
  if (gMessageBoxProvider) return gMessageBoxProvider(owner, t, c, type);
  // Nothing can show a box: the message still reaches the user's terminal.
  std::fprintf(stderr, "%s: %s\n", kx::Utf16ToUtf8(c).c_str(), kx::Utf16ToUtf8(t).c_str());
  return kx::DefaultMessageBoxAnswer(type);
}
