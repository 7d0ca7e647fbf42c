#include "platform/user/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler (async-signal-safe), read by the watcher.
int gPipe[2] = {-1, -1};
// A signal has come whose handler has not run yet.
std::atomic<bool> gPending{false};
std::atomic<bool> gEnding{false};
std::atomic<DWORD> gThread{0};

// Set once, never destroyed: the watcher may still read it while the process exits.
struct Handler {
  std::mutex mutex;
  std::function<void()> onEnd;
};
Handler& TheHandler() {
  static Handler* handler = new Handler;
  return *handler;
}

extern "C" void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost.
  (void)!::write(gPipe[1], &byte, 1);
  errno = saved;
}

void Watch() {
  for (;;) {
    char buffer[64];
    const ssize_t n = ::read(gPipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    gEnding.store(true);
    gPending.store(true);
    if (DWORD thread = gThread.load()) kx::WakeMessageQueue(thread);
  }
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gPipe, O_CLOEXEC) != 0) return;
    ::fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(Watch).detach();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
      ::sigaction(signal, &action, nullptr);
  });
}

}  // namespace

namespace kx {

void EndSessionOnSignals(std::function<void()> onEnd) {
  {
    Handler& h = TheHandler();
    std::lock_guard lock(h.mutex);
    h.onEnd = std::move(onEnd);
  }
  gThread.store(GetCurrentThreadId());
  InstallOnce();
}

void RunSessionEndIfSignalled() {
  if (!gPending.load(std::memory_order_relaxed)) return;
  if (gThread.load() != GetCurrentThreadId() || !gPending.exchange(false)) return;
  std::function<void()> onEnd;
  {
    Handler& h = TheHandler();
    std::lock_guard lock(h.mutex);
    onEnd = h.onEnd;
  }
  if (onEnd) onEnd();
}

bool SessionEnding() {
  return gEnding.load();
}

}  // namespace kx
