/*
 * Runs a TTimer through WM_TIMER on a hidden popup window of its own. The constructor creates the
 * window and passes it `this`; TimerWndProc hands WM_TIMER to the timer's WndProc, which raises
 * OnTimer through Timer(). Each setter calls UpdateTimer, which stops and re-arms the window's
 * single timer (id 1).
 */
#include "framework/core/Timer.h"

#include "platform/user/User.h"

namespace {

constexpr UINT_PTR kTimerId = 1;

LRESULT TimerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    // The destructor clears the user data before destroying the window, so a WM_TIMER that arrives
    // later falls through to DefWindowProcW.
    if (auto* timer = static_cast<TTimer*>(GetWindowUserData(hwnd))) {
      timer->WndProc(msg, wParam, lParam);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

const TClassInfo* TTimer::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TTimer>("TTimer", TComponent::StaticClass())
          .Factory()
          .Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true)
          .Integer("Interval", &TTimer::Interval, &TTimer::SetInterval, 1000)
          .Event<TNotifyEvent>("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer)
          .Build();
  return info;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  window_ = CreateWindowExW(0, WS_POPUP, 0, 0, 0, 0, nullptr, TimerWndProc, this);
}

TTimer::~TTimer() {
  // Marks the component as destroying, so the UpdateTimer below cannot re-arm the timer.
  Destroying();
  enabled_ = false;
  UpdateTimer();
  if (window_) {
    SetWindowUserData(window_, nullptr);
    DestroyWindow(window_);
  }
}

void TTimer::SetEnabled(bool value) {
  // Setting the same value again leaves the running period alone, whereas SetOnTimer always
  // restarts it.
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(UINT value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent event) {
  onTimer_ = std::move(event);
  UpdateTimer();
}

// Restarts the period from now whenever a setting changes, as SetTimer does.
void TTimer::UpdateTimer() {
  if (!window_) return;
  if (running_) KillTimer(window_, kTimerId);
  running_ = false;
  // With Interval 0 or no OnTimer handler, running_ stays false. A failed SetTimer (returns 0)
  // also leaves it false.
  if (interval_ != 0 && enabled_ && onTimer_ && !IsDestroying())
    running_ = SetTimer(window_, kTimerId, interval_, nullptr) != 0;
}

void TTimer::WndProc(UINT msg, WPARAM wParam, LPARAM) {
  // The running_ test drops a WM_TIMER that was already queued before KillTimer ran.
  if (msg == WM_TIMER && wParam == kTimerId && running_) Timer();
}

void TTimer::Timer() {
  if (onTimer_) onTimer_(this);
}
