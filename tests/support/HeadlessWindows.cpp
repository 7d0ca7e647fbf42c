/*
 * Supplies the probe window for headless tests. Its procedure finds its ProbeWindow through the
 * window's user data, logs every message and lets a per-message handler take over. Without a
 * handler, WM_PAINT fills the client area in one colour and is counted. CreateProbe passes the
 * probe as the last creation argument, which Proc expects back from GetWindowUserData.
 * HeadlessTest starts the display in SetUp and, in TearDown, destroys what a test left and empties
 * the queue.
 */
#include "support/HeadlessWindows.h"

#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "support/Artifacts.h"

namespace kx::test {

LRESULT ProbeWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* p = static_cast<ProbeWindow*>(GetWindowUserData(hwnd));
  // While the window has no probe, messages go straight to the default procedure and are not
  // logged.
  if (!p) return DefWindowProcW(hwnd, msg, wParam, lParam);
  p->log.push_back(Received{msg, wParam, lParam});
  auto it = p->handlers.find(msg);
  // A registered handler replaces everything below, including the fill, the paint count and the
  // recorded paint rectangle.
  if (it != p->handlers.end()) return it->second(hwnd, msg, wParam, lParam);
  // A fill of 0xFFFFFFFF means no fill; WM_PAINT is then only counted and left to the default
  // procedure, with no rectangle recorded.
  if (msg == WM_PAINT && p->fill != 0xFFFFFFFF) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH b = CreateSolidBrush(p->fill);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    p->paints++;
    p->paintRects.push_back(ps.rcPaint);
    return 0;
  }
  if (msg == WM_PAINT) p->paints++;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateProbe(ProbeWindow* probe, HWND parent, RECT b, DWORD style, DWORD exStyle) {
  // The bounds become a position and a size; {10, 20, 110, 70} gives a 100 x 50 window at (10,
  // 20).
  probe->hwnd = CreateWindowExW(exStyle, style, b.left, b.top, b.right - b.left, b.bottom - b.top,
                                parent, &ProbeWindow::Proc, probe);
  return probe->hwnd;
}

void HeadlessTest::SetUp() {
  ASSERT_TRUE(kx::headless::Start());
  kx::headless::ClearRecords();
}

void HeadlessTest::TearDown() {
  // Destroys one top-level window at a time until GetTopLevelWindow returns none, so each
  // DestroyWindow must take its window out of that answer.
  while (HWND top = kx::GetTopLevelWindow())
    DestroyWindow(top);
  // Leftover queue contents (posted messages, a quit request) must not leak into the next
  // test.
  MSG m;
  for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i)
    if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
}

HWND HeadlessTest::MakeTopLevel(ProbeWindow* probe, int width, int height) {
  return CreateProbe(probe, nullptr, RECT{0, 0, width, height},
                     WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
}

void WriteArtifact(const kx::Image& image, const std::string& name) {
  SaveTestImage(image, name);
}

}  // namespace kx::test
